#pragma once
// The ad facade: decides when an interstitial may show, picks the adapter that has an ad ready, runs the
// banner and keeps the state of the current rewarded video. Adapters report video results to it.

#include "framework/Singleton.h"
#include "services/TavAdsEntity.h"

#include <memory>
#include <string>
#include <vector>

namespace Tav {

// Result of the current rewarded video; only SUCCESS earns the reward.
enum class VIDEO_AD_STATUS { INVALID = -1, WAITTING = 0, FAILED = 1, SUCCESS = 2 };

class TavAdsHandler : public Singleton<TavAdsHandler> {
public:
    using Ads = TavAdsEntity::Ads;

    static constexpr int AD_EXTRA_DELAY = 5;  // seconds added to the timer at start and after an interstitial

    static inline Ads SHOW_I_TYPE = Ads::Google;              // network preferred for interstitials
    static inline Ads SHOW_RV_TYPE = Ads::Google;             // network preferred for rewarded videos
    static inline std::string InterstitialName = "default";   // placement name for the adapters
    static inline std::string RewardedVideoName = "default";  // placement name, set before each video

    void InitAd();       // one-time set-up when the handler is created
    void OnFirstPlay();  // the first call restarts the interstitial timer
    void ShowBanner();   // the first adapter that takes the banner shows it
    void HideBanner();   // every adapter hides its banner
    bool ShowInterstitial(bool bRequestNew, bool mustShow);  // true when an interstitial started
    bool ShouldShowInsterstitial() const;                    // the timer allows an interstitial now
    bool CanShowInterstitial() const;                        // the timer allows one and one is loaded
    void ResetTimer(int extraDelay);                         // restarts the timer from now plus extraDelay s
    void OnShowAd();                                     // an interstitial was shown outside ShowInterstitial
    bool IsInterstitialLoaded() const;                   // some adapter has an interstitial ready
    bool IsInterstitialShowing() const;                  // some adapter has one on screen
    void RequestInterstitial();                          // adapters without one loaded start loading
    TavAdsEntity* GetAds(Ads adsType) const;             // the first adapter of that network, or null
    TavAdsEntity* GetIAvailable() const;                 // the adapter to show an interstitial, or null
    TavAdsEntity* GetRVAvailable() const;                // the adapter to show a rewarded video, or null
    bool ShowRewardBasedVideo(bool bRequestNew);         // true when an adapter started a video
    bool IsRewardBasedVideoLoaded() const;               // some adapter has a rewarded video ready
    void RequestRewaredVideo();                          // adapters without one loaded start loading
    void OnTavVideoResult(bool success, bool finished);  // an adapter's report on the current video
    bool IsRewaredVideoShown() const;                    // the current video earned its reward
    bool IsRewaredVideoFinished() const;                 // the current video started and has finished
    void ResetRewardedVideoFlags();                      // back to no current video
    Ads GetIShowType() const { return SHOW_I_TYPE; }     // network preferred for interstitials
    static Ads GetIShow() { return SHOW_I_TYPE; }        // network preferred for interstitials
    static Ads GetRewardedVideoShow() { return SHOW_RV_TYPE; }  // network preferred for rewarded videos
    void OnApplicationPause(bool isPaused);                     // passed to every adapter in list order

    bool NoBanner = false;            // banners barred
    bool NoVideo = false;             // rewarded videos barred
    bool NoInterstitial = false;      // interstitials barred
    bool IgnoreInterstitial = false;  // the next interstitial request is skipped once

    bool m_showVideoAddFinished = false;                       // the current rewarded video has finished
    bool m_showingVideoAdd = false;                            // a rewarded video was started
    VIDEO_AD_STATUS m_videoResult = VIDEO_AD_STATUS::INVALID;  // result of the current rewarded video
    std::vector<std::unique_ptr<TavAdsEntity>> m_adsList;      // the adapters in priority order (port-filled)
    bool m_firstAdShown = false;                               // an interstitial has been shown in this run
    bool m_isFirstPlay = true;                                 // OnFirstPlay has not run yet
    int m_lastAdsTime = 0;  // whole game seconds at the last reset, plus delay

protected:
    void Awake() override;
    void Start() override;

private:
    bool IsSetUp() const { return InitializedData(); }
    static int ClockSeconds();  // whole seconds of the game clock, truncated toward zero
};

}  // namespace Tav
