/*
 * Checks the stored numbers that time the ads: the key and default of each, and how the coarse
 * values in TavGARemoteCfgs feed the finer ones in TavRemoteCfgs that the ad handler follows. The
 * values live in the current preference store, so a setter, a remote service and a direct write
 * under the same key have the same effect. Services are lent to the classes through static
 * pointers, which a test must clear again before its own objects end.
 */
#include "services/AdsRig.h"
#include "services/RemoteConfigService.h"
#include "services/TavAdsHandler.h"
#include "services/TavGARemoteCfgs.h"
#include "services/TavRemoteCfgs.h"

#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

using Tav::TavAdsHandler;
using Tav::TavGARemoteCfgs;
using Tav::TavRemoteCfgs;

namespace {

using RemoteCfgsTest = adstest::AdsTest;

// A service that stores a value of its own when asked to update.
class FakeService : public Tav::RemoteConfigService {
public:
    void AddDefaults() override { ++defaultsAdded; }
    // Writes through the public setter, so the stored 12 proves that the hook reached this
    // service; AddDefaults just counts its calls.
    void Update() override { TavRemoteCfgs::SetFirstAdSeconds(12); }
    int defaultsAdded = 0;
};

}  // namespace

TEST_F(RemoteCfgsTest, EachValueLivesUnderItsOwnKeyWithItsDefault) {
    struct Case {
        // Written out because it is the name in the store: under a changed key, values saved
        // earlier would no longer be found.
        const char* key;
        std::function<int()> get;
        std::function<void(int)> set;
        int defaultValue;
    };
    const Case cases[] = {
        {"defaulf_ad", TavRemoteCfgs::GetDefaultAd, TavRemoteCfgs::SetDefaultAd, 0},
        {"first_ad_seconds", TavRemoteCfgs::GetFirstAdSeconds, TavRemoteCfgs::SetFirstAdSeconds, 40},
        {"ad_frequency_seconds", TavRemoteCfgs::GetAdFequencySeconds, TavRemoteCfgs::SetAdFequencySeconds,
         40},
        {"first_ad_level", TavRemoteCfgs::GetFirstAdLevel, TavRemoteCfgs::SetFirstAdLevel, 1},
        {"ad_frequency_levels", TavRemoteCfgs::GetAdFequencyLevels, TavRemoteCfgs::SetAdFequencyLevels, 1},
        {"rating_pop_up", TavRemoteCfgs::GetRatingPopUp, TavRemoteCfgs::SetRatingPopUp, 2},
        {"please_rate_pop_up", TavRemoteCfgs::GetPleaseRatePopUp, TavRemoteCfgs::SetPleaseRatePopUp, 5},
        {"first_ad", TavGARemoteCfgs::GetFirstAd, TavGARemoteCfgs::SetFirstAd, 90},
        {"freq_ad", TavGARemoteCfgs::GetFreqAd, TavGARemoteCfgs::SetFreqAd, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.get(), c.defaultValue);
    }
    EXPECT_FALSE(TavGARemoteCfgs::IsAdOn());
    EXPECT_TRUE(engine::Prefs::Current()->Entries().empty());  // reading stores nothing

    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        engine::Prefs::SetInt(c.key, 77);  // stored by an earlier run or by a remote service
        EXPECT_EQ(c.get(), 77);
        // A negative number is stored as it is; the setters do not clamp or refuse it.
        c.set(-3);
        EXPECT_EQ(engine::Prefs::GetInt(c.key), -3);
    }
}

// The switch compares with exactly 1, so 2 and -1 are off just like 0 and a missing value.
TEST_F(RemoteCfgsTest, TheMasterSwitchIsOnOnlyForAStoredOne) {
    struct Case {
        std::optional<int> stored;
        bool on;
    };
    const Case cases[] = {{std::nullopt, false}, {0, false}, {1, true}, {2, false}, {-1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        // Each case starts from an empty store, so nothing stored really means nothing.
        engine::Prefs::DeleteAll();
        if (c.stored) engine::Prefs::SetInt("ad_on", *c.stored);
        EXPECT_EQ(TavGARemoteCfgs::IsAdOn(), c.on);
    }
}

TEST_F(RemoteCfgsTest, TheCoarseAdValuesCarryOverToTheInterstitialTimer) {
    // Each coarse setter writes two keys, its own and the one the interstitial timer reads.
    TavGARemoteCfgs::SetFreqAd(30);
    TavGARemoteCfgs::SetFirstAd(70);
    EXPECT_EQ(engine::Prefs::GetInt("freq_ad"), 30);
    EXPECT_EQ(engine::Prefs::GetInt("ad_frequency_seconds"), 30);
    EXPECT_EQ(engine::Prefs::GetInt("first_ad"), 70);
    EXPECT_EQ(engine::Prefs::GetInt("first_ad_seconds"), 70);

    // The stored first-ad time of 70 s plus the extra 5 s gives 75: refused at 74.75, allowed at
    // 75.
    TavAdsHandler::Initialize();
    Frames(1);  // the handler starts with its 5 s extra delay
    RunUntil(74.75);
    EXPECT_FALSE(Handler().ShouldShowInsterstitial());
    RunUntil(75);
    EXPECT_TRUE(Handler().ShouldShowInsterstitial());
}

TEST_F(RemoteCfgsTest, InitOnAFreshStoreBarsBannersAndInterstitialsAndPushesTheLevelScheduleAway) {
    adstest::FakeAds& ads = AddAds();
    ads.interstitialLoaded = true;
    ads.videoLoaded = true;
    Frames(1);
    // Drops what the first frame called, so the hideBanner seen below can only come from Init.
    ads.calls.clear();

    TavGARemoteCfgs::Init();
    // With nothing stored, Init copies the coarse defaults 90 and 60 to the timer's keys, stores
    // the switch as 0 and raises both level keys to 1000000, which keeps the level schedule out of
    // the way.
    const std::pair<const char*, int> stored[] = {{"first_ad_level", 1000000},
                                                  {"ad_frequency_levels", 1000000},
                                                  {"first_ad_seconds", 90},
                                                  {"ad_frequency_seconds", 60},
                                                  {"ad_on", 0}};
    for (auto [key, value] : stored) {
        SCOPED_TRACE(key);
        // The fallback -999 is not an expected value, so a key that was never written fails here;
        // a fallback of 0 would let a missing ad_on pass.
        EXPECT_EQ(engine::Prefs::GetInt(key, -999), value);
    }
    EXPECT_TRUE(Handler().NoBanner);
    EXPECT_TRUE(Handler().NoInterstitial);
    EXPECT_FALSE(Handler().NoVideo);
    EXPECT_EQ(ads.calls, std::vector<std::string>{"hideBanner"});
    // The adapter still has an interstitial loaded; the bar alone makes the handler say no.
    EXPECT_FALSE(Handler().IsInterstitialLoaded());
    EXPECT_TRUE(Handler().IsRewardBasedVideoLoaded());  // rewarded videos are not behind the switch
}

TEST_F(RemoteCfgsTest, InitWithTheSwitchStoredOnLiftsTheBarsAndKeepsTheBanner) {
    adstest::FakeAds& ads = AddAds();
    // Both bars start raised, so Init has to lower them and cannot pass by leaving them alone.
    Handler().NoBanner = true;
    Handler().NoInterstitial = true;
    engine::Prefs::SetInt("ad_on", 1);
    engine::Prefs::SetInt("first_ad", 120);
    Frames(1);
    ads.calls.clear();

    TavGARemoteCfgs::Init();
    EXPECT_FALSE(Handler().NoBanner);
    EXPECT_FALSE(Handler().NoInterstitial);
    EXPECT_EQ(ads.Count("hideBanner"), 0);
    // The stored 120 is carried over, while freq_ad has nothing stored and gives its default of
    // 60.
    EXPECT_EQ(TavRemoteCfgs::GetFirstAdSeconds(), 120);
    EXPECT_EQ(TavRemoteCfgs::GetAdFequencySeconds(), 60);
}

TEST_F(RemoteCfgsTest, RemoteHooksDoNothingWithoutAServiceAndDelegateToOne) {
    TavRemoteCfgs::AddToFirebase();
    TavRemoteCfgs::UpdateFromFirebase();
    TavGARemoteCfgs::UpdateConfigs();
    EXPECT_TRUE(engine::Prefs::Current()->Entries().empty());

    // Two services, because each class keeps its own pointer; with one shared object a hook that
    // reached the wrong service would go unnoticed.
    FakeService remote, coarse;
    TavRemoteCfgs::SetService(&remote);
    TavGARemoteCfgs::SetService(&coarse);
    TavRemoteCfgs::AddToFirebase();
    EXPECT_EQ(remote.defaultsAdded, 1);
    TavRemoteCfgs::UpdateFromFirebase();
    EXPECT_EQ(TavRemoteCfgs::GetFirstAdSeconds(), 12);
    // Removes the 12 that the first service wrote, so the next one can only come from the second.
    engine::Prefs::DeleteAll();
    TavGARemoteCfgs::UpdateConfigs();
    EXPECT_EQ(TavRemoteCfgs::GetFirstAdSeconds(), 12);
    EXPECT_EQ(coarse.defaultsAdded, 0);
    // The services are locals of this test, so the static pointers are cleared before they go out
    // of scope.
    TavRemoteCfgs::SetService(nullptr);
    TavGARemoteCfgs::SetService(nullptr);
}
