/*
 * Drives a rewarded-video request from ShowVideoAds to the caller's callback, frame by frame, on a
 * fake ad adapter. A test asks the manager for a video, plays the network's part by calling
 * OnTavVideoResult on the handler, then runs frames until the manager has read the outcome and
 * nothing is pending. Manager and handler share the finish flag, the result and the static video
 * name, so the order of request, report and frames decides what a test sees. The remaining tests
 * cover the notice for a video that cannot play and the static pointers to the live manager.
 */
#include "services/AdsRig.h"
#include "services/OrvGameManager.h"
#include "services/TavAdsHandler.h"

#include <engine/core/Engine.h>
#include <engine/core/Signal.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using adstest::FakeAds;
using Tav::TavAdsHandler;
using Tav::TavGameManager;

namespace {

// The game manager on its own object, with the popup notices it asks for recorded.
class GameManagerTest : public adstest::AdsTest {
protected:
    GameManagerTest() {
        manager = engine::CreateObject("GameManager")->AddComponent<OrvGameManager>();
        m_notices =
            manager->m_noVideoNotice.Connect([this](const std::string& text, const std::string& button) {
                notices.emplace_back(text, button);
            });
    }

    // An adapter with a video ready, in place before the handler's first frame.
    FakeAds& VideoAds() {
        // The video must be there before this frame runs: a missing one would be requested on the
        // handler's first frame and spoil the requestRV count in the failed-video test.
        FakeAds& ads = AddAds();
        ads.videoLoaded = true;
        Frames(1);
        return ads;
    }

    // A callback that records what it was told.
    TavGameManager::OnRewaredCallBack Record(std::vector<bool>& told) {
        // Holds told by reference, so the vector must outlive the request. One entry per call lets
        // a test tell silence from a false answer and from a repeated one.
        return [&told](bool success) { told.push_back(success); };
    }

    static constexpr int COINS = static_cast<int>(OrvGameManager::VideoPlace::Earnedx3Coins);

    OrvGameManager* manager = nullptr;
    std::vector<std::pair<std::string, std::string>> notices;
    // Declared after notices, so it is destroyed before the vector that the connected lambda
    // writes to.
    engine::Connection m_notices;
};

}  // namespace

// A request with no adapter is refused at once: false, one notice, nothing pending. The 60 frames
// then show that a refused request does not call back later, not even with false.
TEST_F(GameManagerTest, WithNoAdapterNoVideoIsOfferedAndThePlayerIsTold) {
    Frames(1);
    std::vector<bool> told;
    EXPECT_FALSE(Handler().IsRewardBasedVideoLoaded());
    EXPECT_FALSE(manager->ShowVideoAds(COINS, 3, Record(told)));
    EXPECT_EQ(notices, (std::vector<std::pair<std::string, std::string>>{{"ADS NOT AVAILABLE!", "OK"}}));
    EXPECT_FALSE(manager->IsShowingAds());
    Frames(60);
    EXPECT_TRUE(told.empty());
}

TEST_F(GameManagerTest, AFailedVideoIsReportedAfterATenthOfASecondAndTheNextOneIsLoaded) {
    FakeAds& ads = VideoAds();
    std::vector<bool> told;
    ASSERT_TRUE(manager->ShowVideoAds(COINS, 3, Record(told)));
    EXPECT_TRUE(manager->IsShowingAds());
    EXPECT_EQ(ads.Count("showRV"), 1);
    ads.videoLoaded = false;  // the network played the one it had
    Frames(5);
    EXPECT_TRUE(told.empty());  // nothing is told before the video finished

    Handler().OnTavVideoResult(false, true);
    Frames(6);  // the first frame that sees the finish and 5 more: less than 0.1 s gathered
    EXPECT_TRUE(told.empty());
    // The wait counts from the frame after the finish was noticed; these two frames take it past
    // the tenth of a second.
    Frames(2);
    EXPECT_EQ(told, std::vector<bool>{false});
    EXPECT_FALSE(manager->IsShowingAds());
    // Flag and result are put back once the caller is told. Left set, they would answer the next
    // request before its video had ended.
    EXPECT_FALSE(Handler().IsRewaredVideoFinished());
    EXPECT_EQ(Handler().m_videoResult, Tav::VIDEO_AD_STATUS::INVALID);
    EXPECT_EQ(ads.Count("requestRV"), 1);  // the next one; none was missing at the first frame
    Frames(30);
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(GameManagerTest, TheResultIsNeverReadOnTheFrameThatSeesTheFinish) {
    VideoAds();
    std::vector<bool> told;
    ASSERT_TRUE(manager->ShowVideoAds(COINS, -1, Record(told)));
    Handler().OnTavVideoResult(true, true);
    engine.RunFrame(0.25f);  // long enough on its own, yet the finish is only noticed here
    EXPECT_TRUE(told.empty());
    // This is the first frame whose time counts toward the wait, and it is longer than 0.1 s by
    // itself, so the result is read here.
    engine.RunFrame(0.25f);
    EXPECT_EQ(told, std::vector<bool>{true});
}

// One success among the reports of a request is enough, whatever comes before or after it, and the
// result is read only when the wait ends. The cases share one manager, so each also needs the
// result of the case before to have been reset.
TEST_F(GameManagerTest, TheCallerEarnsTheRewardWhenAnyReportWasASuccess) {
    struct Case {
        const char* name;
        std::vector<std::pair<bool, bool>> before;  // reports before the first frame that sees them
        std::optional<bool> between;                // a success report just after the finish was seen
        bool earned;
    };
    const Case cases[] = {
        {"a failed finish", {{false, true}}, std::nullopt, false},
        {"a success, then a failed finish", {{true, false}, {false, true}}, std::nullopt, true},
        {"a success that arrives after the finish", {{false, true}}, true, true},
        {"a failure that arrives after the finish", {{false, true}}, false, false},
    };
    VideoAds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<bool> told;
        ASSERT_TRUE(manager->ShowVideoAds(COINS, -1, Record(told)));
        for (auto [success, finished] : c.before) Handler().OnTavVideoResult(success, finished);
        Frames(1);
        // Sent with finished false because the finish was already seen; the report falls inside
        // the wait, before the result is read.
        if (c.between) Handler().OnTavVideoResult(*c.between, false);
        Frames(10);
        EXPECT_EQ(told, std::vector<bool>{c.earned});
    }
}

// With the default frequency of 40 s, a video that ends in second 50 bars interstitials until
// second 90: still refused at 89.75, allowed at 90. Second 50 is already past the first-ad time of
// 40 s plus the handler's 5 s, so the bar seen here comes from the video alone.
TEST_F(GameManagerTest, AnEndedVideoHoldsBackInterstitialsForTheFrequencyTime) {
    VideoAds();
    RunUntil(50);
    ASSERT_TRUE(Handler().ShouldShowInsterstitial());
    // A null callback is accepted; the end of the video is still processed and still restarts the
    // interstitial timer.
    ASSERT_TRUE(manager->ShowVideoAds(COINS, -1, nullptr));
    Handler().OnTavVideoResult(true, true);
    engine.RunFrame(0.25f);
    engine.RunFrame(0.25f);  // the video is over in second 50
    ASSERT_FALSE(manager->IsShowingAds());
    EXPECT_FALSE(Handler().ShouldShowInsterstitial());
    RunUntil(89.75);
    EXPECT_FALSE(Handler().ShouldShowInsterstitial());
    RunUntil(90);
    EXPECT_TRUE(Handler().ShouldShowInsterstitial());
}

// The second request replaces the stored callback, so the first caller hears nothing, not even a
// failure, and the single report completes the second.
TEST_F(GameManagerTest, ANewRequestWhileAVideoIsPendingTellsOnlyTheNewestCaller) {
    VideoAds();  // the network keeps a video preloaded
    std::vector<bool> first, second;
    ASSERT_TRUE(manager->ShowVideoAds(COINS, -1, Record(first)));
    ASSERT_TRUE(manager->ShowVideoAds(COINS, -1, Record(second)));
    Handler().OnTavVideoResult(true, true);
    Frames(20);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, std::vector<bool>{true});
}

// The request made inside the callback must survive it. The manager therefore has to clear its
// pending state before calling back; cleared afterwards, the chained request would be wiped out
// and IsShowingAds would be false below.
TEST_F(GameManagerTest, ACallbackMayAskForTheNextVideo) {
    VideoAds();
    std::vector<bool> second;
    bool chained = false;
    ASSERT_TRUE(manager->ShowVideoAds(
        COINS, -1, [&](bool) { chained = manager->ShowVideoAds(COINS, -1, Record(second)); }));
    Handler().OnTavVideoResult(true, true);
    Frames(20);
    ASSERT_TRUE(chained);
    EXPECT_TRUE(manager->IsShowingAds());
    Handler().OnTavVideoResult(false, true);
    Frames(20);
    EXPECT_EQ(second, std::vector<bool>{false});
}

// The adapter is asked once but does not start, and the request then ends like one without a
// video: false, a notice and no pending state.
TEST_F(GameManagerTest, AVideoThatDoesNotStartLeavesNothingPending) {
    FakeAds& ads = VideoAds();
    ads.videoStarts = false;
    std::vector<bool> told;
    EXPECT_FALSE(manager->ShowVideoAds(COINS, -1, Record(told)));
    EXPECT_EQ(ads.Count("showRV"), 1);
    EXPECT_FALSE(manager->IsShowingAds());
    EXPECT_EQ(notices.size(), 1u);

    ads.videoStarts = true;  // the next request works normally
    ASSERT_TRUE(manager->ShowVideoAds(COINS, -1, Record(told)));
    Handler().OnTavVideoResult(true, true);
    Frames(20);
    // One entry for two requests: the callback of the video that did not start was dropped, not
    // kept for later.
    EXPECT_EQ(told, std::vector<bool>{true});
}

// The name is set even when no video can play, as in all the calls here. Placements 0 and 1 have
// names, 7 and -2 become their number as text, and -1 leaves the name alone.
TEST_F(GameManagerTest, ThePlacementNamesTheVideoForTheNetworks) {
    struct Case {
        int placement;
        const char* name;
    };
    const Case cases[] = {{0, "FreeSkin"}, {1, "Earnedx3Coins"}, {7, "7"}, {-2, "-2"}};
    Frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placement);
        // A marker value, so a call that fails to set the name cannot pass on what an earlier case
        // left.
        TavAdsHandler::RewardedVideoName = "before";
        manager->ShowVideoAds(c.placement, -1, nullptr);
        EXPECT_EQ(TavAdsHandler::RewardedVideoName, c.name);
    }

    TavAdsHandler::RewardedVideoName = "before";
    manager->ShowVideoAds(-1, -1, nullptr);  // no placement keeps the name
    EXPECT_EQ(TavAdsHandler::RewardedVideoName, "before");
    EXPECT_FALSE(manager->ShowPPVideoAds("wheel_spin", nullptr));
    EXPECT_EQ(TavAdsHandler::RewardedVideoName, "wheel_spin");
    // Four cases, the -1 call and ShowPPVideoAds give one notice each.
    EXPECT_EQ(notices.size(), 6u);  // every request above found no video
}

// A new manager takes over both static pointers, and a destroyed one clears them only if they
// still point at it. Without that check, destroying the older manager would leave the game without
// its live one. The frame after each Destroy lets the removal take place.
TEST_F(GameManagerTest, TheLiveManagerIsPublishedUntilItIsDestroyed) {
    EXPECT_EQ(TavGameManager::I, manager);
    EXPECT_EQ(OrvGameManager::I, manager);

    OrvGameManager* newer = engine::CreateObject("Newer")->AddComponent<OrvGameManager>();
    EXPECT_EQ(OrvGameManager::I, newer);
    engine::Destroy(&manager->Object());  // no longer the live one: leaves it alone
    Frames(1);
    EXPECT_EQ(TavGameManager::I, newer);
    EXPECT_EQ(OrvGameManager::I, newer);

    engine::Destroy(&newer->Object());
    Frames(1);
    EXPECT_EQ(TavGameManager::I, nullptr);
    EXPECT_EQ(OrvGameManager::I, nullptr);
}
