#pragma once
// The two pages that offer the maker's other games from the cross-promotion catalogue: the full-screen
// offer (at most every fifth request, never for an installed game) and the small banner in a corner that
// loops a game's video and moves on to the next game when tapped or closed. TavCPVideoMarker lets a scene
// place the banner's video where a marker stands.

#include "services/TavCrossPromotionHandler.h"
#include "ui/UIPage.h"

#include <engine/core/Ref.h>
#include <engine/math/Math.h>

#include <array>
#include <optional>
#include <string>

namespace engine {
class Label;
class RectTransform;
class Canvas;
}  // namespace engine

namespace Tav {
class TavStreamVideo;
}

class UITavCrossPromotion : public UIPage {
public:
    static inline UITavCrossPromotion* instance = nullptr;

    std::optional<Tav::AppInfo> m_showingApp;  // the game on offer
    int m_nAppCounter = 0;                     // next catalogue position to offer
    int m_nRemainning = 10;                    // show requests left before the page may show

    engine::Ref<Tav::TavStreamVideo> m_videoPlayer;  // the game's video, large (scene content)
    engine::Ref<engine::Label> m_nameText;           // the game's short name (scene content)

    static bool IsHaveCrossPromotion();
    bool ShowCrossPromotion();  // true when the page now shows a game
    void OnButtonClicked(engine::Button* button) override;
    static bool IsAppInstalled(const std::string& bundleID);

protected:
    void Awake() override;
    void OnDestroy() override;
};

class UITavCrossPromotionBanner : public UIPage {
public:
    enum class POS { TL = 0, BL = 1, BR = 2, TR = 3, COUNT = 4 };

    static inline UITavCrossPromotionBanner* instance = nullptr;

    std::optional<Tav::AppInfo> m_showingApp;  // the game whose video plays
    int m_nAppCounter = 0;                     // next catalogue position to try
    POS m_plusBTPos = POS::TL;                 // the corner in use
    std::array<engine::Ref<engine::RectTransform>, 4> m_plusMarkers;  // corner anchors, by POS
    engine::Ref<engine::RectTransform> m_videoHolder;                 // carries the video picture
    engine::Ref<Tav::TavStreamVideo> m_videoPlayer;                   // draws into the holder's picture

    using UIPage::SetUp;
    void SetUp(bool editor) override;  // the four corner anchors, found by name when missing
    static bool ShowCrossPromotion(POS pos, engine::Vector3 offset);
    static bool ShowCrossPromotion(engine::Vector3 ppos);
    static void HideCrossPromotion();
    void NextApp();
    void UpdatePlusBTPos();
    static engine::Transform* GetVideoTransform();
    static bool IsHaveCrossPromotion();
    bool IsShowing() const { return IsEnabled(); }
    void OnButtonClicked(engine::Button* button) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void ShowPicture(bool on);  // the video picture on (playing the game's video, looping) or off
};

// Keeps the banner's video where this marker stands, converted by the canvas camera when there is one.
class TavCPVideoMarker : public engine::Component {
public:
    engine::Ref<engine::Canvas> m_canvas;

protected:
    void Update() override;
};
