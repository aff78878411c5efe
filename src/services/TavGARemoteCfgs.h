#pragma once
// A coarser set of remote ad values (master switch, first ad, ad frequency) whose setters mirror into
// the interstitial timer's values and the ad facade's bars. The game does not call Init.

namespace Tav {

class RemoteConfigService;

class TavGARemoteCfgs {
public:
    static constexpr const char* remote_ad_on = "ad_on";        // stored key
    static constexpr const char* remote_first_ad = "first_ad";  // stored key
    static constexpr const char* remote_freq_ad = "freq_ad";    // stored key

    static constexpr int ad_on = 0;      // master switch: off
    static constexpr int first_ad = 90;  // seconds before the first interstitial
    static constexpr int freq_ad = 60;   // seconds between interstitials

    static constexpr int LEVELS_OUT_OF_REACH = 1000000;  // pushes the level-based schedule away

    static int GetFirstAd();         // seconds before the first interstitial
    static void SetFirstAd(int v);   // also becomes the timer's first-ad seconds
    static int GetFreqAd();          // seconds between interstitials
    static void SetFreqAd(int v);    // also becomes the timer's frequency seconds
    static bool IsAdOn();            // true only when the stored value is exactly 1
    static void SetAdOn(bool isOn);  // stores 1 or 0 and bars or allows banners and interstitials

    static void Init();           // applies these values to the timer and the facade
    static void UpdateConfigs();  // lets the remote service store its values; nothing without one
    static void SetService(RemoteConfigService* service);  // not owned; nullptr removes it
    static RemoteConfigService* Service();                 // the service in use, or nullptr
};

}  // namespace Tav
