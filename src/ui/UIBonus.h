#pragma once
// The coin bonus page: shows the coins earned in the level and offers three times as many for a rewarded
// video. YouEarnedText is its earned-coins block; BuyButtonBehavior wobbles the video button when no video
// is ready.

#include "ui/UIPage.h"

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/core/Sequence.h>
#include <engine/core/Signal.h>

#include <functional>

namespace engine {
class RichLabel;
class SceneObject;
}  // namespace engine
class UIGiveCoinHandler;

// A short wobble of a button about its facing axis, with the failure haptic.
class BuyButtonBehavior : public engine::Component {
public:
    static constexpr float SWING_DEGREES = 17.5f;  // widest swing
    static constexpr float SWING_COUNT = 4.5f;     // swings within the wobble

    void StartBehaviour();  // enables the wobble from its start

    float m_timer = 10;  // seconds since the wobble started; past its end until started

protected:
    void Update() override;  // one frame of the wobble; switches itself off at the end
};

// The earned-coins block: the earned amount, the claim-with-video button and the no-thanks button.
class YouEarnedText : public engine::Component {
public:
    void SetEarnedCoins(int coins);  // stores and writes the amount, replaying the label's pop
    int GetEarnedCoins() const { return m_earnedCoins; }  // the amount shown
    // Multiplies the earned coins by n (n of 2 or more), paying the extra coins; gives the extra paid.
    int MoreCoins(int n);
    // True when a rewarded video is ready (videoLoaded): the two buttons hide. Otherwise the video button
    // wobbles.
    bool OnClaimButtonClicked(bool videoLoaded);

    engine::Ref<engine::RichLabel> m_earnedCoinsText;      // the earned amount
    engine::Ref<BuyButtonBehavior> m_videoButtonBehavior;  // wobble of the video button
    engine::Ref<engine::SceneObject> m_claimX3Button;      // "ClaimWithAdButton"
    engine::Ref<engine::SceneObject> m_noThanksButton;     // "NoThanksButton"
    int m_earnedCoins = 0;                                 // coins shown as earned

protected:
    void OnEnable() override;  // both buttons show
};

class UIBonus : public UIPage {
public:
    static constexpr int VIDEO_REWARD_FACTOR = 3;  // the video triples the level's coins
    static constexpr float EXIT_WAIT = 0.5f;       // after the last coin has landed, before the next level

    enum class VideoPlace { FreeSkin = 0, Earnedx3Coins = 1 };  // rewarded video placements

    // A rewarded video asked of the ads: OrvGameManager.ShowVideoAds(place, extraData, callback). The
    // listener sets started when a video started; the callback then tells whether it was watched.
    struct VideoRequest {
        int place = 0;
        int extraData = -1;
        std::function<void(bool success)> callback;
        bool started = false;
    };
    // The page's questions to the ad facade, which the interface's builder connects; unconnected, no video
    // can be had.
    struct Ads {
        engine::Signal<bool&> isRewardedVideoLoaded;  // set it when TavAdsHandler.IsRewardBasedVideoLoaded()
        engine::Signal<VideoRequest&> showVideoAds;
    };

    void SetUp(bool editor) override;  // the page's own references, then the earned block's
    void OnButtonClicked(engine::Button* button) override;
    void OnRewared(bool success);  // the video's outcome: tripled coins and close, or a way out
    engine::Sequence OnExit();     // waits for the coin flight, then closes and loads the next level

    engine::Ref<YouEarnedText> m_youEarnedText;         // the earned-coins block
    engine::Ref<UIGiveCoinHandler> m_coinHandler;       // the coin flight
    engine::Ref<engine::SceneObject> m_continueButton;  // "ContinueButton"
    Ads m_ads;

protected:
    void OnEnable() override;  // the block or the continue button, from the coins of the level
};
