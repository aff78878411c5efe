#pragma once
// Remotely tunable values read by the interstitial timer and the rating prompts. Each lives in the
// preference store as an int; a getter gives the stored value or the default, a setter stores at once.

namespace Tav {

class RemoteConfigService;

class TavRemoteCfgs {
public:
    static constexpr const char* remoteDefault_ad = "defaulf_ad";                      // stored key
    static constexpr const char* remoteFirst_ad_seconds = "first_ad_seconds";          // stored key
    static constexpr const char* remoteAd_frequency_seconds = "ad_frequency_seconds";  // stored key
    static constexpr const char* remoteFirst_ad_level = "first_ad_level";              // stored key
    static constexpr const char* remoteAd_frequency_levels = "ad_frequency_levels";    // stored key
    static constexpr const char* remote_rating_pop_up = "rating_pop_up";               // stored key
    static constexpr const char* remote_please_rate_pop_up = "please_rate_pop_up";     // stored key

    static constexpr int default_ad = 0;             // default-ad setting
    static constexpr int first_ad_seconds = 40;      // seconds before the first interstitial of a run
    static constexpr int ad_frequency_seconds = 40;  // seconds between later interstitials
    static constexpr int first_ad_level = 1;         // level before the first interstitial (level schedule)
    static constexpr int ad_frequency_levels = 1;    // levels between interstitials (level schedule)
    static constexpr int rating_pop_up = 2;          // prompt chances before asking if the player likes it
    static constexpr int please_rate_pop_up = 5;     // further chances before the request to rate

    // Getters give the stored value or the default above; setters store at once.
    static int GetDefaultAd();  // the default-ad setting (nothing reads it yet)
    static void SetDefaultAd(int v);
    static int GetFirstAdSeconds();  // wait before the first interstitial of a run, s
    static void SetFirstAdSeconds(int v);
    static int GetAdFequencySeconds();  // wait between later interstitials, s
    static void SetAdFequencySeconds(int v);
    static int GetFirstAdLevel();  // level-based schedule, stored but not consulted
    static void SetFirstAdLevel(int v);
    static int GetAdFequencyLevels();  // level-based schedule, stored but not consulted
    static void SetAdFequencyLevels(int v);
    static int GetRatingPopUp();  // rating prompt chances before asking if the player likes the game
    static void SetRatingPopUp(int v);
    static int GetPleaseRatePopUp();  // further chances before the request to rate
    static void SetPleaseRatePopUp(int v);

    static void AddToFirebase();       // hands the defaults to the remote service; nothing without one
    static void UpdateFromFirebase();  // lets the remote service store its values; nothing without one
    static void SetService(RemoteConfigService* service);  // not owned; nullptr removes it
    static RemoteConfigService* Service();                 // the service in use, or nullptr
};

}  // namespace Tav
