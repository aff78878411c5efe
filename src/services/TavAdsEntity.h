#pragma once
// One ad network behind the ad facade. A port wraps the network's own library in a subclass and puts it in
// the handler's adapter list; this build ships none, so no ad is ever available.

namespace Tav {

class TavAdsEntity {
public:
    // The ad network an adapter serves.
    enum class Ads {
        Invalid = -1,
        Google = 0,
        OtherVideo = 1,
        Chartboost = 2,
        IronSource = 3,
        Superera = 4,
        SimpleSDK = 5
    };

    virtual ~TavAdsEntity() = default;

    virtual void RequestInterstitial() = 0;                   // starts loading an interstitial
    virtual void RequestRewardBasedVideo() = 0;               // starts loading a rewarded video
    virtual bool ShowInterstitial(bool bRequestNew) = 0;      // true when a loaded one started
    virtual void OnInterstitialEnd();                         // call when an interstitial closes
    virtual bool ShowRewardBasedVideo(bool bRequestNew) = 0;  // true when a loaded one started
    virtual bool IsInterstitialLoaded() const = 0;            // an interstitial is ready
    virtual bool IsInterstitialShowing() const = 0;           // an interstitial is on screen
    virtual bool IsRewardedVideoLoaded() const = 0;           // a rewarded video is ready
    virtual void OnApplicationPause(bool isPaused) = 0;       // the app was paused or resumed
    virtual bool ShowBanner() = 0;                            // true when this adapter took the banner
    virtual void HideBanner() = 0;                            // hides the banner
    virtual void Start() = 0;                                 // one-time start at the handler's first frame

    Ads m_adsType = Ads::Invalid;  // the network of this adapter
};

}  // namespace Tav
