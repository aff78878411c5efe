#pragma once
// The game's own manager of rewarded videos: names the placement for the ad networks and tells the player
// when no video is available.

#include "services/TavGameManager.h"

#include <engine/core/Ref.h>
#include <engine/core/Signal.h>

#include <string>

class ResourcesManager;

class OrvGameManager : public Tav::TavGameManager {
public:
    enum class VideoPlace { FreeSkin = 0, Earnedx3Coins = 1 };  // rewarded video placements

    static constexpr const char* ADS_NOT_AVAILABLE_TEXT = "ADS NOT AVAILABLE!";  // notice without a video
    static constexpr const char* OK_TEXT = "OK";                                 // its button

    static inline OrvGameManager* I = nullptr;  // the live game manager; null when none

    // The notice that no video is available, with its button's text: UITextPopupMenu.ShowText(text, button,
    // none), connected by the interface's builder.
    engine::Signal<const std::string&, const std::string&> m_noVideoNotice;

    // Names the placement, then starts the video; shows the notice when none is available.
    bool ShowVideoAds(int p, int extraData, OnRewaredCallBack callBack) override;
    // Starts a video under a free placement name.
    bool ShowPPVideoAds(const std::string& eventName, OnRewaredCallBack callBack);
    // "FreeSkin", "Earnedx3Coins", or the decimal number for any other value.
    static std::string VideoPlaceName(int p);

    engine::Ref<ResourcesManager> m_rsManager;  // the level resources manager (scene-set; not used here)

protected:
    void Awake() override;
    void OnDestroy() override;
};
