/*
 * Plays through the win, lose, bonus and unlock pages with simulated frames and taps, and checks
 * what is shown, what is paid and when a level starts. EndPages builds the pages over a temporary
 * preference store; the tests change the stored progress or coins, open a page and advance frames
 * until its animation has reached the point of interest. The win page needs a fixed order: set it
 * up with the old level count, book the win, then show the progress. Signals connected by a test
 * answer for the offer, the video and, in one test, the unlock page.
 */
#include "data/UserData.h"
#include "gameplay/LevelLoader.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Randomizer.h"
#include "gameplay/ResourcesManager.h"
#include "scenes/EndPagesBuild.h"
#include "scenes/HomePagesBuild.h"
#include "scenes/InterfaceBuild.h"
#include "support/EngineFixture.h"
#include "support/RunProgram.h"
#include "text/LocalizerTags.h"
#include "text/TavLocalizer.h"
#include "ui/CoinText.h"
#include "ui/UIBonus.h"
#include "ui/UIGiveCoinHandler.h"
#include "ui/UIHandler.h"
#include "ui/UIResultPages.h"
#include "ui/UIShowUnlockTool.h"
#include "ui/UITournamentProgressNew.h"
#include "ui/UIWinNew.h"

#include <engine/core/Random.h>
#include <engine/core/Scene.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Signal.h>
#include <engine/device/Haptics.h>
#include <engine/storage/PreferenceStore.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/RichLabel.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Tool = ToolEntity::Tool;

// The interface root with every end-of-level page, over a real preference store, with haptics recorded and
// the in-game scene registered so that a button that starts a level can be seen doing it.
class EndPages : public testsupport::EngineTest {
protected:
    // The order matters: the store is installed before UserData starts on it, and both are ready
    // before the pages are built, because a page may read progress while it is being built.
    EndPages() {
        engine::Screen::SetSize(540, 960);
        // A fixed seed makes random choices repeat from run to run.
        engine::Random::Seed(11);
        m_store = engine::PreferenceStore::Open(m_folder.Path() / "prefs.db").store;
        engine::Prefs::Install(m_store.get());
        UserData::Init();
        engine::Haptics::SetBackend(&m_haptics);
        engine::Haptics::SetEnabled(true);
        engine::Haptics::ResetCounts();
        // The flag is static and outlives a test, so it is cleared here and again in the
        // destructor.
        LevelManager::_replay = false;
        engine::SceneManager::Register(LevelLoader::INGAME_SCENE, [this](engine::Scene&) { ++levelLoads; });

        InterfaceBuild::BuildInterfaceRoot({BuildWinNewPage, BuildLosePage, BuildBonusPage, BuildWinPage,
                                            BuildWinBonusPage, BuildShowUnlockToolPage});
        handler = UIHandler::I();
        win = handler->GetMenu<UIWinNew>();
        lose = handler->GetMenu<UILose>();
        bonus = handler->GetMenu<UIBonus>();
    }
    // The haptic backend and the store are members, destroyed after this body, so the global
    // pointers to them are cleared first. The cache is dropped so that the next test does not see
    // this one's coins or levels.
    ~EndPages() override {
        LevelManager::_replay = false;
        engine::Haptics::SetBackend(nullptr);
        engine::Prefs::Install(nullptr);
        UserData::ResetCache();
    }

    // An unlock table whose second tool needs eight levels, so that every eighth of the meter is reachable.
    ResourcesManager* MakeUnlockTable(int secondToolLevel = 8) {
        auto* manager = engine::CreateObject("Resources")->AddComponent<ResourcesManager>();
        manager->m_toolUnlocks = {
            {"Thin Pin", Tool::ThinSpin, 0, "ToolOutline_ThinSpin", "ToolIcon_ThinSpin", 1},
            {"Pore Strips", Tool::Strips, secondToolLevel, "ToolOutline_Strips", "ToolIcon_Strips", 1}};
        return manager;
    }

    // The win page at level start with that many levels won.
    void SetUpWin(int levelsWon) {
        UserData::SetLastLevel(levelsWon);
        win->m_rsManager = MakeUnlockTable()->RefAs<ResourcesManager>();
        win->SetUp();
    }

    // Taps the middle of an element's rectangle on screen.
    void Tap(engine::SceneObject* object) {
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_NE(object, nullptr);
        // Layout is brought up to date first, since a button that has just been shown may not have
        // its final rectangle yet.
        engine::Canvas::ForceUpdateCanvases();
        const auto corners = object->GetComponent<engine::RectTransform>()->WorldCorners();
        const engine::Vector3 middle = (corners[0] + corners[2]) * 0.5f;
        pointer.Tap({middle.x, middle.y});
        // A few frames let the tap be handled, so callers can check its effect directly.
        Frames(3);
    }

    // Searches the page and everything below it with a stack of its own, taking the last child
    // first, so among equal names a later sibling is found before an earlier one. Returns null
    // when nothing matches, which Tap reports.
    static engine::SceneObject* Named(UIPage* page, const char* name) {
        std::vector<engine::Transform*> open{&page->GetTransform()};
        while (!open.empty()) {
            engine::Transform* t = open.back();
            open.pop_back();
            if (t->Object().Name() == name) return &t->Object();
            for (engine::Transform* child : t->Children()) open.push_back(child);
        }
        return nullptr;
    }

    float Fill() const { return win->m_meter->FillAmount(); }
    std::string Percentage() const { return win->m_percentageText->GetText(); }
    bool ContinueShown() const { return win->m_continueButton->ActiveSelf(); }

    // The folder is declared before the store, so the store is closed before the folder that holds
    // its database is removed.
    testsupport::TempDir m_folder;
    std::unique_ptr<engine::PreferenceStore> m_store;
    engine::RecordingHapticBackend m_haptics;
    int levelLoads = 0;
    UIHandler* handler = nullptr;
    UIWinNew* win = nullptr;
    UILose* lose = nullptr;
    UIBonus* bonus = nullptr;
};

TEST(UIWinNewPercentage, RoundsTheMeterToWholePercentsWithHalvesToTheEvenNeighbour) {
    struct Case {
        float fill;
        const char* text;
    };
    // 0.125 is 12.5 percent and goes down to 12, while 0.375 is 37.5 and goes up to 38: a half
    // always goes to the even side. That is also why 0.005 still reads 0%.
    const Case cases[] = {{0, "0%"},       {0.125f, "12%"}, {0.375f, "38%"},  {0.5f, "50%"}, {0.625f, "62%"},
                          {0.875f, "88%"}, {0.994f, "99%"}, {0.996f, "100%"}, {1, "100%"},   {0.005f, "0%"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fill);
        EXPECT_EQ(UIWinNew::GetPercentageText(c.fill), c.text);
    }
}

TEST_F(EndPages, LevelStartShowsTheLevelNumberAndTheProgressTowardTheNextTool) {
    struct Case {
        int levelsWon;
        const char* day;
        float fill;
        const char* percentage;
    };
    // The day is one more than the levels won, and the fill is the levels won divided by 8.
    const Case cases[] = {{0, "Day 1", 0, "0%"},
                          {1, "Day 2", 0.125f, "12%"},
                          {3, "Day 4", 0.375f, "38%"},
                          {4, "Day 5", 0.5f, "50%"}};
    theLocalizer::I()->AddText(LocalizerTags::DAY_FORMAT, "Day {0}");  // the day label is the table's format
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levelsWon);
        SetUpWin(c.levelsWon);
        EXPECT_EQ(win->m_dayText->GetText(), c.day);
        EXPECT_FLOAT_EQ(Fill(), c.fill);
        EXPECT_EQ(Percentage(), c.percentage);
        ASSERT_TRUE(win->m_toolUnlock.has_value());
        EXPECT_EQ(win->m_toolUnlock->m_tool, Tool::Strips);
        ASSERT_TRUE(win->m_iconImage->GetSprite());
        EXPECT_EQ(win->m_iconImage->GetSprite()->Name(), "ToolIcon_Strips");
        EXPECT_EQ(win->m_outLineImage->GetSprite()->Name(), "ToolOutline_Strips");
    }
}

// The meter goes from 1 / 8 to 2 / 8. At half a bar per second that takes 0.25 s, or 15 frames,
// after a wait of about 60 frames and before another 30 for the button.
TEST_F(EndPages, AfterAWinTheMeterWaitsThenFillsAtHalfABarPerSecondAndTheContinueButtonFollows) {
    SetUpWin(1);
    // SetUp has already put the meter at the old count. Had the win been stored before it, the
    // meter would start at its target and nothing would rise.
    UserData::SetLastLevel(2);  // the win is booked before the page opens
    win->ShowUnlockProgress();
    EXPECT_TRUE(win->IsEnabled());
    EXPECT_TRUE(win->m_unlockHolder->ActiveSelf());
    EXPECT_FALSE(ContinueShown());
    EXPECT_EQ(Percentage(), "12%");

    int firstRise = -1, reached = -1, shown = -1;
    float previous = Fill();
    // The expected total is about 105 frames; the limit of 180 keeps a button that does not come
    // from hanging the test.
    for (int frame = 1; frame <= 180 && shown < 0; ++frame) {
        Frames(1);
        const float fill = Fill();
        ASSERT_GE(fill, previous) << "frame " << frame;
        ASSERT_LE(fill, 0.25f) << "the fill never passes the target";
        if (fill > previous) {
            if (firstRise < 0) firstRise = frame;
            // The way of 0.125 is 15 whole steps of 1 / 120, so even the last step, which stops at
            // the target, has full size within the tolerance.
            EXPECT_NEAR(fill - previous, testsupport::FRAME * UIWinNew::FILL_SPEED, 1e-4f);
        }
        // Exact comparison works because the fill stops on the target itself and 2 / 8 has an
        // exact float value.
        if (fill == 0.25f && reached < 0) reached = frame;
        if (ContinueShown()) shown = frame;
        previous = fill;
    }
    EXPECT_GE(firstRise, 60) << "one second passes before the meter moves";
    EXPECT_LE(firstRise, 63);
    EXPECT_NEAR(reached - firstRise, 15, 1) << "an eighth of the bar takes a quarter of a second";
    EXPECT_NEAR(shown - reached, 30, 2) << "the continue button follows half a second after the pop";
    EXPECT_EQ(Percentage(), "25%");
    EXPECT_TRUE(win->m_unlockHolder->ActiveSelf()) << "no tool was completed";
}

TEST_F(EndPages, AWinThatCompletesAToolHandsOverToTheUnlockPageBeforeTheContinueButton) {
    // The test plays the part of the unlock page: being told that an unlock is due opens it, and
    // the second signal answers whether it is still open.
    std::vector<Tool> shownTools;
    bool unlockOpen = false;
    const engine::Connection shown = win->m_unlockFlow.unlockDue.Connect([&](Tool tool) {
        shownTools.push_back(tool);
        unlockOpen = true;
    });
    const engine::Connection asked =
        win->m_unlockFlow.isUnlockPageEnabled.Connect([&](bool& enabled) { enabled = unlockOpen; });
    // The meter starts at 7 / 8 and the eighth win fills it, which completes the tool.
    SetUpWin(7);
    UserData::SetLastLevel(8);
    win->ShowUnlockProgress();

    for (int frame = 0; frame < 240 && shownTools.empty(); ++frame) Frames(1);
    ASSERT_EQ(shownTools, std::vector<Tool>{Tool::Strips});
    EXPECT_FLOAT_EQ(Fill(), 1);
    EXPECT_EQ(Percentage(), "100%");
    EXPECT_FALSE(win->m_unlockHolder->ActiveSelf());

    // Sixty frames are twice the usual half second before the button, so its absence shows that it
    // is being held back.
    Frames(60);
    EXPECT_FALSE(ContinueShown()) << "the continue button waits for the unlock page";
    EXPECT_TRUE(win->IsEnabled());
    // The win page stays enabled and is only made transparent, so it can go on asking whether the
    // unlock page has closed.
    EXPECT_FLOAT_EQ(win->m_canvasGroup->Alpha(), 0) << "only the unlock page is seen";

    unlockOpen = false;
    Frames(30);
    EXPECT_TRUE(ContinueShown());
    EXPECT_GT(win->m_canvasGroup->Alpha(), 0.9f);
    EXPECT_EQ(shownTools.size(), 1u);
}

TEST_F(EndPages, WithTheRealUnlockPageTheContinueButtonWaitsForTheTapThatClosesIt) {
    UIShowUnlockTool* unlock = handler->GetMenu<UIShowUnlockTool>();
    ASSERT_NE(unlock, nullptr);
    // Joins the two pages through the real wiring, in place of the handlers that the previous test
    // supplied itself.
    ConnectWinToUnlockPage(*win, *unlock, *handler);
    SetUpWin(7);
    UserData::SetLastLevel(8);
    win->ShowUnlockProgress();
    for (int frame = 0; frame < 240 && !unlock->IsEnabled(); ++frame) Frames(1);
    ASSERT_TRUE(unlock->IsEnabled());
    Frames(120);  // past the moment the tap hint shows
    EXPECT_FLOAT_EQ(win->m_canvasGroup->Alpha(), 0);
    EXPECT_FALSE(ContinueShown());

    // The middle of the 540 by 960 screen.
    pointer.Tap({270, 480});
    Frames(5);
    EXPECT_FALSE(unlock->IsEnabled());
    // The button is active within these five frames, while the page's opacity needs more time and
    // is checked after thirty more.
    EXPECT_TRUE(ContinueShown());
    Frames(30);
    EXPECT_GT(win->m_canvasGroup->Alpha(), 0.9f) << "the ordinary fade brings the win page back";
}

// Eight wins reach the last tool in the table, so SetUp finds no next tool. No frame is run before
// the checks, which is what proves that the button does not wait.
TEST_F(EndPages, WithEveryToolUnlockedTheWinPageShowsOnlyTheContinueButtonAtOnce) {
    UserData::SetLastLevel(8);
    win->m_rsManager = MakeUnlockTable()->RefAs<ResourcesManager>();
    win->SetUp();
    EXPECT_FALSE(win->m_toolUnlock.has_value());
    win->ShowUnlockProgress();
    EXPECT_TRUE(ContinueShown());
    EXPECT_FALSE(win->m_unlockHolder->ActiveSelf());
}

TEST_F(EndPages, TheContinueButtonStartsTheNextLevelAndTheWinPageFadesOut) {
    SetUpWin(8);
    win->ShowUnlockProgress();
    Frames(30);
    Tap(win->m_continueButton.Get());
    // The level is requested and the page disabled right after the tap, but its object stays
    // active until the fade has ended.
    EXPECT_EQ(levelLoads, 1);
    EXPECT_FALSE(win->IsEnabled());
    Frames(60);
    EXPECT_FALSE(win->Object().ActiveSelf()) << "faded out and hidden";
}

TEST_F(EndPages, AnOfferShownAtContinueHoldsTheNextLevelUntilItIsClosed) {
    bool offerShowing = false;
    int asked = 0;
    // The handler answers through its reference argument. Only the first question sets
    // offerShowing, which the second signal then reports until the test clears it.
    const engine::Connection due = win->m_offerFlow.offerDue.Connect([&](bool& shows) {
        ++asked;
        shows = offerShowing = asked == 1;  // the first continue brings an offer, the second none
    });
    const engine::Connection showing =
        win->m_offerFlow.isOfferShowing.Connect([&](bool& answer) { answer = offerShowing; });
    SetUpWin(8);
    win->ShowUnlockProgress();
    Frames(30);
    Tap(win->m_continueButton.Get());
    Frames(10);
    EXPECT_EQ(asked, 1);
    // Thirteen frames have passed since the tap, counting the three inside Tap, and the level is
    // still held.
    EXPECT_EQ(levelLoads, 0) << "the offer is on the screen";
    offerShowing = false;
    // The page notices by asking again while it waits, so a couple of frames are enough.
    Frames(2);
    EXPECT_EQ(levelLoads, 1) << "closed: the next level starts";
    EXPECT_FALSE(win->IsEnabled());

    SetUpWin(8);
    win->ShowUnlockProgress();
    Frames(30);
    Tap(win->m_continueButton.Get());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(levelLoads, 2) << "no offer: at once";
}

// A level map of that level index on the first map of four levels.
int MapOfFourLevels() {
    for (int map = 0; map < 100; ++map) {
        if (Randomizer::GetLevelNumber(map) == 4) return map;
    }
    return -1;
}

TEST_F(EndPages, TheLosePageMarksTheCurrentLevelOfTheMapAsLostOnceTheMapHasSlidIn) {
    const int map = MapOfFourLevels();
    ASSERT_GE(map, 0);
    UserData::SetLastMapID(map);
    // With the index at 2, nodes 0 and 1 are finished, node 2 is the current one and node 3 lies
    // ahead.
    UserData::SetLevelIndex(2);  // progress made after the page was built at start
    handler->GotoMenu<UILose>();
    UITournamentProgressNew* progress = lose->m_levelProgression.Get();
    ASSERT_EQ(progress->m_nodes.size(), 4u);
    UITournamentNode* current = progress->GetCurrNode();
    ASSERT_EQ(current, progress->m_nodes[2].Get()) << "the map is rebuilt from the progress of now";

    Frames(2);
    EXPECT_FALSE(current->m_loseHolder->ActiveSelf()) << "the map is still sliding in";
    EXPECT_TRUE(current->m_currHolder->ActiveSelf());
    // Long enough for the slide to end; only then does the current node swap its normal marker for
    // the lost one.
    Frames(240);
    EXPECT_TRUE(current->m_loseHolder->ActiveSelf());
    EXPECT_FALSE(current->m_currHolder->ActiveSelf());
    EXPECT_TRUE(progress->m_nodes[0]->IsFinished());
    EXPECT_TRUE(progress->m_nodes[1]->IsFinished());
    EXPECT_FALSE(progress->m_nodes[3]->m_loseHolder->ActiveSelf());
}

TEST_F(EndPages, ReplayMarksTheReplayAndReloadsTheLevel) {
    handler->GotoMenu<UILose>();
    Frames(30);
    Tap(Named(lose, "ReplayButton"));
    // The flag has to be set as well as the scene loaded, since the load alone looks the same as
    // starting the next level.
    EXPECT_TRUE(LevelManager::_replay);
    EXPECT_EQ(levelLoads, 1);
    EXPECT_FALSE(lose->IsEnabled());
}

TEST_F(EndPages, MoreCoinsMultipliesTheEarnedCoinsAndPaysOnlyTheExtra) {
    struct Case {
        int n;
        int earned;
        int extra;
        int shown;
    };
    // The extra is earned × (n - 1): 40 × 2 = 80, shown as 120. For n = 0 nothing is paid and the
    // 40 stays, instead of a negative extra being taken away. With nothing earned the extra is 0,
    // but a multiplier of 2 or more still gives the success haptic.
    const Case cases[] = {{3, 40, 80, 120}, {2, 40, 40, 80}, {1, 40, 0, 40}, {0, 40, 0, 40}, {3, 0, 0, 0}};
    YouEarnedText* block = bonus->m_youEarnedText.Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // Each case starts from the same balance with the counts cleared, so no case sees the
        // effect of the one before.
        UserData::SetCoins(500);
        engine::Haptics::ResetCounts();
        block->SetEarnedCoins(c.earned);
        EXPECT_EQ(block->MoreCoins(c.n), c.extra);
        EXPECT_EQ(block->GetEarnedCoins(), c.shown);
        EXPECT_EQ(UserData::GetCoins(), 500 + c.extra);
        EXPECT_EQ(block->m_earnedCoinsText->GetText(), CoinText::GetPriceText(c.shown));
        EXPECT_EQ(engine::Haptics::Count(engine::HapticType::Success), c.n >= 2 ? 1 : 0);
    }
    EXPECT_EQ(CoinText::GetPriceText(120), "<color=#F8F68C>120<sprite=0></color>");
}

// The bonus page opened after a level whose controller saw the balance go from 100 to balance.
class BonusPage : public EndPages {
protected:
    // The page counts as earned the balance minus the old coins: 150 gives 50, 100 gives 0 and 90
    // gives -10. The level object is made once, but its old coins are set again on each call,
    // before the page opens and reads them.
    void Open(int balance) {
        UserData::SetCoins(balance);
        if (!m_level) m_level = engine::CreateObject("Level")->AddComponent<LevelManager>(m_levelEvents);
        m_level->m_oldCoins = 100;
        handler->GotoMenu<UIBonus>();
        Frames(30);
    }
    engine::SceneObject* Block() const { return &bonus->m_youEarnedText->Object(); }
    engine::SceneObject* Claim() const { return bonus->m_youEarnedText->m_claimX3Button.Get(); }
    engine::SceneObject* NoThanks() const { return bonus->m_youEarnedText->m_noThanksButton.Get(); }
    engine::SceneObject* Continue() const { return bonus->m_continueButton.Get(); }

    // A rewarded video that is ready and plays as play says, recording each request's place.
    void ConnectVideo(std::function<bool(UIBonus::VideoRequest&)> play) {
        m_video.clear();
        m_video.push_back(bonus->m_ads.isRewardedVideoLoaded.Connect([](bool& loaded) { loaded = true; }));
        m_video.push_back(bonus->m_ads.showVideoAds.Connect([this, play](UIBonus::VideoRequest& request) {
            places.push_back(request.place);
            // The answer goes back inside the request, which is passed by reference.
            request.started = play(request);
        }));
    }

    LevelEvents m_levelEvents;  // what the level of the page publishes; nothing listens
    LevelManager* m_level = nullptr;
    std::vector<engine::Connection> m_video;
    std::vector<int> places;
};

TEST_F(BonusPage, OffersTheVideoOnlyWhenTheLevelEarnedCoins) {
    struct Case {
        int balance;
        bool offered;
    };
    // The case with an offer comes last, so the block has to come back after two openings that
    // left it hidden.
    for (const Case& c : {Case{100, false}, Case{90, false}, Case{150, true}}) {
        SCOPED_TRACE(c.balance);
        Open(c.balance);
        EXPECT_EQ(Block()->ActiveSelf(), c.offered);
        EXPECT_EQ(Continue()->ActiveSelf(), !c.offered);
        if (!c.offered) continue;
        EXPECT_EQ(bonus->m_youEarnedText->GetEarnedCoins(), 50);
        EXPECT_EQ(bonus->m_youEarnedText->m_earnedCoinsText->GetText(), CoinText::GetPriceText(50));
        EXPECT_TRUE(Claim()->ActiveSelf());
        EXPECT_TRUE(NoThanks()->ActiveSelf());
    }
}

// No video is connected here, so nobody answers that one is loaded and the claim is turned down.
TEST_F(BonusPage, ClaimingWithoutAVideoWobblesTheButtonForOneSecondAndChangesNothingElse) {
    Open(150);
    auto* wobble = Claim()->GetComponent<BuyButtonBehavior>();
    Tap(Claim());
    EXPECT_TRUE(wobble->IsEnabled());
    EXPECT_EQ(engine::Haptics::Count(engine::HapticType::Failure), 1);
    EXPECT_TRUE(Claim()->ActiveSelf());
    EXPECT_TRUE(NoThanks()->ActiveSelf());

    float widest = 0;
    // Seventy frames run past the 60 that make up one second, so the loop sees the whole wobble
    // and its end.
    for (int frame = 0; frame < 70; ++frame) {
        Frames(1);
        const float z = Claim()->GetTransform().LocalEulerAngles().z;
        // Angles are read from 0 to 360, so a swing of -10 reads as 350; the smaller of z and 360
        // - z gives its size in either direction.
        widest = std::max(widest, std::min(z, 360 - z));
    }
    EXPECT_GT(widest, 5.0f);
    EXPECT_LE(widest, BuyButtonBehavior::SWING_DEGREES);
    EXPECT_FALSE(wobble->IsEnabled()) << "the wobble ends after a second";
    // The button must be put back upright, not left at the angle of the last swing.
    EXPECT_NEAR(Claim()->GetTransform().LocalEulerAngles().z, 0, 1e-3f);
    EXPECT_EQ(UserData::GetCoins(), 150);
    EXPECT_TRUE(bonus->IsEnabled());
}

TEST_F(BonusPage, AWatchedVideoTriplesTheLevelsCoinsAndClosesThePage) {
    ConnectVideo([](UIBonus::VideoRequest& request) {
        EXPECT_EQ(request.extraData, -1);
        // The result arrives inside the request, before the page learns that the video started, so
        // the page has to cope with being closed from within its own call.
        request.callback(true);
        return true;
    });
    Open(150);
    Tap(Claim());
    // Exactly one request, for the tripled coins.
    EXPECT_EQ(places, std::vector<int>{static_cast<int>(UIBonus::VideoPlace::Earnedx3Coins)});
    EXPECT_EQ(UserData::GetCoins(), 250) << "100 + 3 × 50";
    EXPECT_FALSE(bonus->IsEnabled());
    EXPECT_FALSE(bonus->Object().ActiveSelf()) << "closed at once";
}

TEST_F(BonusPage, AVideoThatFailsOrCannotStartLeavesTheCoinsAndOffersTheWayOut) {
    // A started video reports failure through the callback; one that cannot start makes no
    // callback at all and only returns false. Both must hide the two offer buttons and leave the
    // continue button as the way out.
    for (const bool starts : {true, false}) {
        SCOPED_TRACE(starts);
        ConnectVideo([starts](UIBonus::VideoRequest& request) {
            if (starts) request.callback(false);
            return starts;
        });
        Open(150);
        Tap(Claim());
        EXPECT_FALSE(Claim()->ActiveSelf());
        EXPECT_FALSE(NoThanks()->ActiveSelf());
        EXPECT_TRUE(Continue()->ActiveSelf());
        EXPECT_EQ(UserData::GetCoins(), 150);
        EXPECT_TRUE(bonus->IsEnabled());
        Tap(Continue());
        EXPECT_FALSE(bonus->Object().ActiveSelf());
    }
}

TEST_F(BonusPage, NoThanksClosesThePageAtOnce) {
    Open(150);
    Tap(NoThanks());
    EXPECT_FALSE(bonus->IsEnabled());
    EXPECT_FALSE(bonus->Object().ActiveSelf());
    // The 50 coins of the level were already in the balance, so declining loses nothing.
    EXPECT_EQ(UserData::GetCoins(), 150);
}

// The coin flight of the bonus page, with the page showing so that it runs.
class CoinFlight : public EndPages {
protected:
    CoinFlight() {
        handler->GotoMenu<UIBonus>();
        flight = bonus->m_coinHandler.Get();
        // The first frame also lets the page's balance label write itself, which the last test
        // relies on.
        Frames(1);
    }
    // Left of and well below the marker that the icons fly to, so they have a real distance to
    // cover.
    engine::Vector3 Start() const {
        return flight->m_diamondWorldMarker->GetTransform().Position() + engine::Vector3{-150, -600, 0};
    }
    // Returns the frames used. The limit stops a flight that does not end, so a caller that needs
    // the landing for certain also checks IsDone.
    int FramesUntilDone(int limit = 600) {
        int frames = 0;
        while (!flight->IsDone() && frames < limit) {
            Frames(1);
            ++frames;
        }
        return frames;
    }
    // Inactive icons are counted too, so those resting in the pool are included.
    size_t IconObjects() const {
        return flight->m_diamondWorldMarker->GetComponentsInChildren<UIDiamond>(true).size();
    }

    UIGiveCoinHandler* flight = nullptr;
};

TEST_F(CoinFlight, SplitsTheCoinsAmongAtMostTwoHundredIconsAndPaysExactlyTheTotal) {
    struct Case {
        int number;
        size_t icons;
        int each;
        int last;
    };
    // The number of icons is the smaller of the coins and 200, each carries the whole-number
    // quotient, and the last one takes the remainder as well. For 1001 that is 199 × 5 + 6, and
    // for 250 it is 199 × 1 + 51.
    const Case cases[] = {
        {1000, 200, 5, 5}, {1001, 200, 5, 6}, {7, 7, 1, 1}, {250, 200, 1, 51}, {200, 200, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        UserData::SetCoins(20);
        flight->GiveCoins(Start(), c.number, false);
        // This has to hold before the loop indexes the list. It also shows that icons of an
        // earlier flight do not stay in it.
        ASSERT_EQ(flight->m_collectedDiamonds.size(), c.icons);
        int total = 0;
        for (size_t i = 0; i < c.icons; ++i) {
            const int coins = flight->m_collectedDiamonds[i]->m_coins;
            EXPECT_EQ(coins, i + 1 == c.icons ? c.last : c.each) << "icon " << i;
            total += coins;
        }
        EXPECT_EQ(total, c.number);
        // No frame has run since GiveCoins, so payment must come from the flight and not from the
        // call.
        EXPECT_EQ(UserData::GetCoins(), 20) << "nothing is paid before an icon arrives";

        const int frames = FramesUntilDone();
        ASSERT_TRUE(flight->IsDone());
        EXPECT_GT(frames, 30) << "icons burst out before they home in";
        EXPECT_EQ(UserData::GetCoins(), 20 + c.number);
    }
}

TEST_F(CoinFlight, TheBalanceRisesIconByIconWithHapticTapsAtMostEveryFewFrames) {
    UserData::SetCoins(0);
    flight->GiveCoins(Start(), 100, false);
    std::vector<int> balances;
    int frames = 0;
    while (!flight->IsDone() && frames < 600) {
        Frames(1);
        ++frames;
        // Read after every frame, so the list is the balance's history and must not drop anywhere.
        balances.push_back(UserData::GetCoins());
    }
    ASSERT_TRUE(flight->IsDone());
    EXPECT_TRUE(std::is_sorted(balances.begin(), balances.end()));
    // std::unique removes only neighbouring repeats; since the list is sorted, what remains is the
    // number of different balances.
    const auto distinct = std::unique(balances.begin(), balances.end()) - balances.begin();
    EXPECT_GT(distinct, 5) << "the coins arrive over many frames, not at once";
    const int taps = engine::Haptics::Count(engine::HapticType::Light);
    EXPECT_GE(taps, 1) << "the first arrival taps at once";
    // The flight's length in seconds divided by the tap interval gives the most taps that fit,
    // plus one for the tap at the very start.
    EXPECT_LE(taps, frames * testsupport::FRAME / UIGiveCoinHandler::TAP_INTERVAL + 1);
}

TEST_F(CoinFlight, AFlightThatTakesCoinsAwayNeverLeavesANegativeBalance) {
    UserData::SetCoins(30);
    // The last argument makes the icons take coins. Fifty icons carry one coin each, so the
    // balance runs out after thirty and the rest must leave it at 0.
    flight->GiveCoins(Start(), 50, true);
    FramesUntilDone();
    ASSERT_TRUE(flight->IsDone());
    EXPECT_EQ(UserData::GetCoins(), 0);
}

TEST_F(CoinFlight, LandedIconsWaitInThePoolAndFlyAgain) {
    flight->GiveCoins(Start(), 7, false);
    FramesUntilDone();
    ASSERT_EQ(IconObjects(), 7u);
    // Landed icons are switched off and kept, not destroyed, so the object count stays at seven.
    EXPECT_EQ(flight->m_diamondPool.size(), 7u);
    for (const auto& icon : flight->m_diamondPool) EXPECT_FALSE(icon->Object().ActiveSelf());

    // Resets what the first flight paid, so that the final 10 belongs to the second one alone.
    UserData::SetCoins(0);
    flight->GiveCoins(Start(), 10, false);
    EXPECT_EQ(IconObjects(), 10u) << "seven reused, three new";
    EXPECT_TRUE(flight->m_diamondPool.empty());
    FramesUntilDone();
    EXPECT_EQ(UserData::GetCoins(), 10);
}

TEST_F(CoinFlight, TheBalanceLabelWritesOnItsFirstFrameAndBumpsOncePerChange) {
    CoinText* label = bonus->Object().GetComponentInChildren<CoinText>();
    ASSERT_NE(label, nullptr);
    engine::RectTransform* holder = label->m_holder->GetComponent<engine::RectTransform>();
    // The page opened with the balance at 0: the first frame wrote it and started a bump.
    EXPECT_EQ(label->m_text->GetText(), "0 <sprite=0>");

    // Follows one bump to its end; the timer is below 0 when none is running. If no bump had
    // started, the loop would not run and the height check would fail, so calling this also proves
    // that a bump began.
    auto bump = [&] {
        float highest = 0;
        int frames = 0;
        while (label->m_timer >= 0 && frames < 60) {
            Frames(1);
            ++frames;
            highest = std::max(highest, holder->AnchoredPosition().y);
        }
        // A fifth of a second is 12 frames, with one more allowed for the frame that ends it.
        EXPECT_LE(frames, 13) << "a bump lasts a fifth of a second";
        EXPECT_GT(highest, 10.0f);
        EXPECT_LE(highest, CoinText::BUMP_HEIGHT);
        EXPECT_FLOAT_EQ(holder->AnchoredPosition().y, 0) << "the holder rests at height 0";
    };
    bump();
    // With the balance unchanged, ten more frames must not start another bump.
    Frames(10);
    EXPECT_FLOAT_EQ(holder->AnchoredPosition().y, 0);

    UserData::SetCoins(42);
    // One frame is enough for the label to notice the new balance, write it and start the next
    // bump.
    Frames(1);
    EXPECT_EQ(label->m_text->GetText(), "42 <sprite=0>");
    bump();
}

}  // namespace
