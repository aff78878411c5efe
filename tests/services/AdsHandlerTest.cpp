/*
 * Drives the ads handler through fake adapters and checks which of them it calls, in what order,
 * and when its timer allows an interstitial. A typical test adds adapters, runs one frame so that
 * the handler does its start-up loading, clears the recorded calls, and then calls the handler.
 * The journal holds the calls of all adapters in one sequence, while a fake's own calls show what
 * reached that adapter. RunUntil takes a moment on the test's clock, not a duration, so an
 * expected moment is the second of the last restart plus the waits.
 */
#include "services/AdsRig.h"
#include "services/TavAdsHandler.h"
#include "services/TavRemoteCfgs.h"
#include "support/Checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using adstest::AdsTest;
using adstest::FakeAds;
using Ads = Tav::TavAdsEntity::Ads;
using Tav::TavAdsHandler;
using Tav::VIDEO_AD_STATUS;

namespace {

using AdsHandlerTest = AdsTest;

}  // namespace

TEST_F(AdsHandlerTest, TheFirstFrameLoadsWhatIsMissingThenStartsEveryAdapterOnce) {
    AddAds(Ads::Google).interstitialLoaded = true;
    AddAds(Ads::IronSource);
    Frames(3);
    // The number stands for the network: 0 is Google, 3 is IronSource. Google has its
    // interstitial, so only IronSource is asked for one; both lack a video. The starts come last,
    // and the second and third frames add nothing.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"3:requestI", "0:requestRV", "3:requestRV", "0:start", "3:start"}));
}

TEST_F(AdsHandlerTest, BarsPresetOnTheHandlerKeepTheFirstFrameFromLoading) {
    AddAds(Ads::Google);
    Handler().NoInterstitial = true;
    Handler().NoVideo = true;
    Frames(3);
    EXPECT_EQ(journal, std::vector<std::string>{"0:start"});
}

TEST_F(AdsHandlerTest, TheFirstInterstitialIsAllowed45SecondsAfterTheHandlerStarts) {
    testsupport::LogCapture log(engine::LogLevel::Debug);
    AddAds().interstitialLoaded = true;
    Frames(1);
    // The log prints the two numbers with nothing between them, so 405 is 40 followed by 5.
    EXPECT_EQ(log.Count(std::nullopt, "ResetICount 405"), 1);  // frequency 40, extra delay 5

    RunUntil(44.75);
    EXPECT_FALSE(Handler().ShouldShowInsterstitial());
    EXPECT_FALSE(Handler().CanShowInterstitial());
    // The first argument lets the handler ask for a new ad when none is loaded, the second forces
    // the request past the timer. This one is not forced, so the loaded ad has to wait.
    EXPECT_FALSE(Handler().ShowInterstitial(true, false));
    RunUntil(45);
    EXPECT_TRUE(Handler().ShouldShowInsterstitial());
    EXPECT_TRUE(Handler().CanShowInterstitial());
}

TEST_F(AdsHandlerTest, AfterAShownInterstitialTheFrequencyReplacesTheFirstAdWait) {
    // The first-ad wait is made far longer than the frequency: if it were still in force, the
    // check at second 15 would fail.
    Tav::TavRemoteCfgs::SetFirstAdSeconds(100);
    Tav::TavRemoteCfgs::SetAdFequencySeconds(10);
    FakeAds& ads = AddAds();
    ads.interstitialLoaded = true;
    Frames(1);

    ASSERT_TRUE(Handler().ShowInterstitial(false, true));  // forced before the timer allows it
    EXPECT_EQ(ads.Count("showI"), 1);
    RunUntil(14.75);  // shown in second 0: 5 s extra delay, then 10 s
    EXPECT_FALSE(Handler().ShouldShowInsterstitial());
    RunUntil(15);
    EXPECT_TRUE(Handler().ShouldShowInsterstitial());
}

TEST_F(AdsHandlerTest, AClosedAdAndTheFirstPlayRestartTheTimerWithoutDelay) {
    FakeAds& ads = AddAds();
    Frames(1);

    RunUntil(20);
    // Restarts the wait at second 20 with the same 40 seconds but no extra delay, which moves the
    // first ad from second 45 to 60. The close at second 61 does likewise and gives 101.
    Handler().OnFirstPlay();
    RunUntil(59.75);
    EXPECT_FALSE(Handler().ShouldShowInsterstitial());
    RunUntil(60);
    EXPECT_TRUE(Handler().ShouldShowInsterstitial());

    Handler().OnFirstPlay();  // only the first call counts
    EXPECT_TRUE(Handler().ShouldShowInsterstitial());

    RunUntil(61);
    ads.OnInterstitialEnd();
    RunUntil(100.75);
    EXPECT_FALSE(Handler().ShouldShowInsterstitial());
    RunUntil(101);
    EXPECT_TRUE(Handler().ShouldShowInsterstitial());
}

TEST_F(AdsHandlerTest, AnInterstitialShownElsewhereCountsAsTheFirstAd) {
    Tav::TavRemoteCfgs::SetFirstAdSeconds(100);
    Tav::TavRemoteCfgs::SetAdFequencySeconds(10);
    Frames(1);
    RunUntil(30);
    // The wait becomes 5 + 10 seconds from second 30, hence 45; the first-ad wait of 100 would
    // still be running then.
    Handler().OnShowAd();
    RunUntil(44.75);
    EXPECT_FALSE(Handler().ShouldShowInsterstitial());
    RunUntil(45);
    EXPECT_TRUE(Handler().ShouldShowInsterstitial());
}

TEST_F(AdsHandlerTest, IgnoreInterstitialSkipsExactlyOneRequestEvenAForcedOne) {
    FakeAds& ads = AddAds();
    ads.interstitialLoaded = true;
    Frames(1);
    Handler().IgnoreInterstitial = true;

    // The ad is loaded and the request forced, so the flag alone can refuse it; the refusal clears
    // the flag.
    EXPECT_FALSE(Handler().ShowInterstitial(true, true));
    EXPECT_FALSE(Handler().IgnoreInterstitial);
    EXPECT_EQ(ads.Count("showI"), 0);
    EXPECT_TRUE(Handler().ShowInterstitial(true, true));
    EXPECT_EQ(ads.Count("showI"), 1);
}

TEST_F(AdsHandlerTest, AnInterstitialThatCannotShowLoadsOnlyWhenTheTimerOrTheCallerAllows) {
    FakeAds& ads = AddAds();
    Frames(1);
    // The first frame already asked this empty adapter for an interstitial, which would spoil the
    // counts below.
    ads.calls.clear();

    EXPECT_FALSE(Handler().ShowInterstitial(true, false));  // too early: nothing is loaded either
    EXPECT_EQ(ads.Count("requestI"), 0);
    EXPECT_FALSE(Handler().ShowInterstitial(false, true));  // allowed, none loaded, no new one asked for
    EXPECT_EQ(ads.Count("requestI"), 0);
    EXPECT_FALSE(Handler().ShowInterstitial(true, true));
    EXPECT_EQ(ads.Count("requestI"), 1);

    ads.interstitialLoaded = true;
    Handler().NoInterstitial = true;  // a forced request still respects the bar
    EXPECT_FALSE(Handler().ShowInterstitial(true, true));
    EXPECT_EQ(ads.Count("showI"), 0);
    EXPECT_EQ(ads.Count("requestI"), 1);
}

TEST_F(AdsHandlerTest, AnAdapterThatFailsToShowLeavesTheTimerAlone) {
    Tav::TavRemoteCfgs::SetAdFequencySeconds(1);
    FakeAds& ads = AddAds();
    ads.interstitialLoaded = true;
    // The fake has an ad but reports that it did not start: the call is recorded, yet the handler
    // returns false.
    ads.interstitialStarts = false;
    Frames(1);
    RunUntil(45);

    EXPECT_FALSE(Handler().ShowInterstitial(true, false));
    EXPECT_EQ(ads.Count("showI"), 1);
    EXPECT_TRUE(Handler().ShouldShowInsterstitial());  // not restarted, and still on the first-ad wait
    EXPECT_FALSE(Handler().m_firstAdShown);
}

TEST_F(AdsHandlerTest, ThePreferredNetworkServesFirstThenTheListOrder) {
    struct Slot {
        Ads type;
        bool loaded;
    };
    struct Case {
        const char* name;
        Ads preferred;
        std::vector<Slot> slots;
        int expected;  // index in the list, -1 for none
    };
    // In the third row the preferred IronSource stands first but is empty. Its second entry is
    // loaded, yet it gets no preference: the search falls back to the list order and takes Google
    // at index 1.
    const Case cases[] = {
        {"preferred one later in the list",
         Ads::IronSource,
         {{Ads::Google, true}, {Ads::IronSource, true}},
         1},
        {"preferred one not loaded",
         Ads::IronSource,
         {{Ads::Google, false}, {Ads::IronSource, false}, {Ads::Chartboost, true}},
         2},
        {"only the first of a network is preferred",
         Ads::IronSource,
         {{Ads::IronSource, false}, {Ads::Google, true}, {Ads::IronSource, true}},
         1},
        {"preferred network absent", Ads::Superera, {{Ads::Google, false}, {Ads::SimpleSDK, true}}, 1},
        {"nothing loaded", Ads::Google, {{Ads::Google, false}}, -1},
        {"empty list", Ads::Google, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool video : {false, true}) {
            SCOPED_TRACE(video ? "rewarded video" : "interstitial");
            // The same handler serves every round, so the adapters of the round before must go or
            // the expected indexes would not fit.
            Handler().m_adsList.clear();
            std::vector<FakeAds*> added;
            for (const Slot& slot : c.slots) {
                FakeAds& ads = AddAds(slot.type);
                (video ? ads.videoLoaded : ads.interstitialLoaded) = slot.loaded;
                added.push_back(&ads);
            }
            (video ? TavAdsHandler::SHOW_RV_TYPE : TavAdsHandler::SHOW_I_TYPE) = c.preferred;
            Tav::TavAdsEntity* expected = c.expected < 0 ? nullptr : added[c.expected];
            EXPECT_EQ(video ? Handler().GetRVAvailable() : Handler().GetIAvailable(), expected);
        }
    }
}

TEST_F(AdsHandlerTest, TheBannerGoesToTheFirstAdapterThatTakesItAndNoBannerBarsBoth) {
    AddAds(Ads::Google).takesBanner = false;
    AddAds(Ads::IronSource);
    AddAds(Ads::Chartboost);
    Frames(1);
    journal.clear();

    Handler().ShowBanner();
    Handler().HideBanner();
    // Google is asked first and declines, IronSource takes the banner, and Chartboost, numbered 2,
    // is not asked. Hiding goes to all three, whichever of them shows it.
    EXPECT_EQ(journal, (std::vector<std::string>{"0:showBanner", "3:showBanner", "0:hideBanner",
                                                 "3:hideBanner", "2:hideBanner"}));

    journal.clear();
    Handler().NoBanner = true;
    Handler().ShowBanner();
    Handler().HideBanner();
    EXPECT_TRUE(journal.empty());
}

TEST_F(AdsHandlerTest, LoadRequestsGoOnlyToAdaptersWithoutAnAdAndRespectTheBars) {
    FakeAds& ready = AddAds(Ads::Google);
    AddAds(Ads::IronSource);
    ready.interstitialLoaded = true;
    ready.videoLoaded = true;
    Frames(1);
    journal.clear();

    Handler().RequestInterstitial();
    Handler().RequestRewaredVideo();
    EXPECT_EQ(journal, (std::vector<std::string>{"3:requestI", "3:requestRV"}));
    EXPECT_TRUE(Handler().IsInterstitialLoaded());
    EXPECT_TRUE(Handler().IsRewardBasedVideoLoaded());

    journal.clear();
    Handler().NoInterstitial = true;
    Handler().NoVideo = true;
    Handler().RequestInterstitial();
    Handler().RequestRewaredVideo();
    EXPECT_TRUE(journal.empty());
    // Google still has both ads; the bars alone turn the answers to no.
    EXPECT_FALSE(Handler().IsInterstitialLoaded());
    EXPECT_FALSE(Handler().IsRewardBasedVideoLoaded());
}

TEST_F(AdsHandlerTest, AHandlerThatIsNotSetUpOffersAndAsksNothing) {
    FakeAds& ads = AddAds();
    ads.interstitialLoaded = true;
    ads.videoLoaded = true;
    TavAdsHandler::SetInitializedData(false);
    Frames(1);
    // Past second 45 the timer would allow an ad, so it is not what causes the refusals below.
    RunUntil(50);
    ads.calls.clear();

    EXPECT_FALSE(Handler().IsInterstitialLoaded());
    EXPECT_FALSE(Handler().IsRewardBasedVideoLoaded());
    EXPECT_FALSE(Handler().ShouldShowInsterstitial());
    EXPECT_FALSE(Handler().ShowInterstitial(true, true));
    EXPECT_FALSE(Handler().ShowRewardBasedVideo(false));
    Handler().ShowBanner();
    Handler().HideBanner();
    Handler().RequestInterstitial();
    Handler().RequestRewaredVideo();
    EXPECT_EQ(ads.calls, std::vector<std::string>{});
    EXPECT_FALSE(Handler().m_showingVideoAdd);
}

TEST_F(AdsHandlerTest, VideoReportsNeverLoseASuccessOrAFinish) {
    struct Report {
        bool success;
        bool finished;
    };
    struct Case {
        const char* name;
        bool started;
        std::vector<Report> reports;
        VIDEO_AD_STATUS result;
        bool finished;
    };
    // A success stays once reported, and so does a finish: in the second row the first report sets
    // SUCCESS and the failed one after it adds only the finish. In the last row no video was
    // started, so the success is kept but the finish is not.
    const Case cases[] = {
        {"one failed finish", true, {{false, true}}, VIDEO_AD_STATUS::FAILED, true},
        {"success, then a failed finish",
         true,
         {{true, false}, {false, true}},
         VIDEO_AD_STATUS::SUCCESS,
         true},
        {"finish, then a late success", true, {{false, true}, {true, false}}, VIDEO_AD_STATUS::SUCCESS, true},
        {"progress reports only", true, {{false, false}, {true, false}}, VIDEO_AD_STATUS::SUCCESS, false},
        {"no report yet", true, {}, VIDEO_AD_STATUS::WAITTING, false},
        {"a report without a started video", false, {{true, true}}, VIDEO_AD_STATUS::SUCCESS, false},
    };
    FakeAds& ads = AddAds();
    ads.videoLoaded = true;
    Frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One handler serves all rows; without the reset a success or a finish would carry over
        // into the next.
        Handler().ResetRewardedVideoFlags();
        if (c.started) {
            ASSERT_TRUE(Handler().ShowRewardBasedVideo(false));
        }
        for (const Report& r : c.reports) Handler().OnTavVideoResult(r.success, r.finished);
        EXPECT_EQ(Handler().m_videoResult, c.result);
        // Despite its name this is true only for a success: in the first row a video started and
        // finished, and it is still false.
        EXPECT_EQ(Handler().IsRewaredVideoShown(), c.result == VIDEO_AD_STATUS::SUCCESS);
        EXPECT_EQ(Handler().IsRewaredVideoFinished(), c.finished);
    }
}

TEST_F(AdsHandlerTest, PauseAndShowingStateReachEveryAdapter) {
    AddAds(Ads::Google);
    FakeAds& second = AddAds(Ads::IronSource);
    Frames(1);
    journal.clear();

    Handler().OnApplicationPause(true);
    Handler().OnApplicationPause(false);
    EXPECT_EQ(journal, (std::vector<std::string>{"0:pause", "3:pause", "0:resume", "3:resume"}));
    EXPECT_FALSE(Handler().IsInterstitialShowing());
    // Set on the second adapter, so an answer taken from the first alone would stay false.
    second.interstitialShowing = true;
    EXPECT_TRUE(Handler().IsInterstitialShowing());
}
