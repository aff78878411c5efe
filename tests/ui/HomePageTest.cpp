/*
 * Drives the home page as a player would: the interface is built for a small screen, the page is
 * opened, a scripted pointer taps it, and the widgets are read back after some frames. HomePage
 * gives each test its own preference file and starts UserData with a reset cache. LevelDots builds
 * on that fixture: it opens the page, sets up the row of level markers and reads their state as a
 * short string. Taps and growing markers need frames to take effect, so the checks depend on how
 * many have run.
 */
#include "data/UserData.h"
#include "gameplay/Randomizer.h"
#include "scenes/HomePagesBuild.h"
#include "scenes/InterfaceBuild.h"
#include "support/EngineFixture.h"
#include "support/RunProgram.h"
#include "ui/UIHandler.h"
#include "ui/UIHome.h"
#include "ui/UILevelProgress.h"
#include "ui/UITournamentProgressNew.h"

#include <engine/core/SceneObject.h>
#include <engine/device/Haptics.h>
#include <engine/storage/PreferenceStore.h>
#include <engine/ui/RectTransform.h>

#include <memory>
#include <string>

namespace {

// Reference units (1080 × 1920, from the centre) to pixels of the 540 × 960 test screen.
engine::Vector2 OnScreen(engine::Vector2 reference) {
    return {270 + reference.x * 0.5f, 480 + reference.y * 0.5f};
}

// In pixels this is 270 + 200 = 470 and 480 + 400 = 880; the skin button mirrors it at 70, 880.
const engine::Vector2 VIBRATE_BUTTON = OnScreen({400, 800});
const engine::Vector2 SKIN_BUTTON = OnScreen({-400, 800});

class HomePage : public testsupport::EngineTest {
protected:
    // The order matters: the screen size and the preference store are in place before the
    // interface is built, so whatever the build reads comes from this test's setup.
    HomePage() {
        engine::Screen::SetSize(540, 960);
        m_store = engine::PreferenceStore::Open(m_folder.Path() / "prefs.db").store;
        engine::Prefs::Install(m_store.get());
        UserData::ResetCache();
        InterfaceBuild::BuildInterfaceRoot({BuildHomePage});
        handler = UIHandler::I();
        home = handler->GetMenu<UIHome>();
    }
    // The destructor body runs before the members are destroyed, so the global preference pointer
    // is cleared while m_store still exists.
    ~HomePage() override {
        engine::Prefs::Install(nullptr);
        UserData::ResetCache();
    }

    void Open() {
        handler->GotoMenu<UIHome>();
        Frames(30);
    }
    bool OffMarkShows() const { return home->m_vibrateOff->ActiveInHierarchy(); }
    // The result of Find is used unchecked, so the page must have a child named LevelProgress.
    UILevelProgress* Dots() const {
        return home->GetTransform().Find("LevelProgress")->Object().GetComponent<UILevelProgress>();
    }

    // Declared before m_store, so it is destroyed after it and the database is closed before its
    // folder goes.
    testsupport::TempDir m_folder;
    std::unique_ptr<engine::PreferenceStore> m_store;
    UIHandler* handler = nullptr;
    UIHome* home = nullptr;
};

// Finished, current or locked, as the map shows a node.
std::string NodeLooks(const UITournamentProgressNew& map) {
    std::string looks;
    for (const engine::Ref<UITournamentNode>& node : map.m_nodes) {
        if (!node) {
            looks += '?';
        } else if (node.Get() == map.GetCurrNode()) {
            looks += 'C';
        } else {
            looks += node->IsFinished() ? 'F' : 'L';
        }
    }
    return looks;
}

TEST_F(HomePage, OpeningTheHomePageRebuildsTheMapFromTheCurrentProgress) {
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(home->m_levelProgression);
    const int levels = Randomizer::GetLevelNumber(Randomizer::CURRENT);
    // With fewer than two levels, levels - 2 below could turn negative and become a huge size_t.
    ASSERT_GE(levels, 2);

    UserData::SetLevelIndex(1);
    Open();
    const UITournamentProgressNew& map = *home->m_levelProgression;
    EXPECT_EQ(NodeLooks(map), std::string("FC").append(static_cast<size_t>(levels - 2), 'L'));

    handler->HideAllMenus();
    UserData::SetLevelIndex(0);
    Open();
    EXPECT_EQ(NodeLooks(map), std::string("C").append(static_cast<size_t>(levels - 1), 'L'))
        << "a second opening rebuilds the map, with no node left over from the first";
    // Counting the children also catches old nodes that left m_nodes but stayed in the scene.
    EXPECT_EQ(map.m_nodeHolder->GetTransform().ChildCount(), levels);
}

TEST_F(HomePage, TheOffMarkFollowsTheHapticSwitchWhereverItWasChanged) {
    engine::Haptics::SetEnabled(true);
    Open();
    EXPECT_FALSE(OffMarkShows());

    pointer.Tap(VIBRATE_BUTTON);
    Frames(3);
    EXPECT_FALSE(engine::Haptics::IsEnabled()) << "the button switches the haptic pulses";
    EXPECT_TRUE(OffMarkShows());
    // The default of -1 comes back only if nothing is stored, or -1 itself, so a 0 or 1 written by
    // the tap would show here.
    EXPECT_EQ(engine::Prefs::GetInt(UserData::TAV_VIBRATE, -1), -1)
        << "the device vibration is another switch";

    pointer.Tap(SKIN_BUTTON);
    Frames(3);
    EXPECT_FALSE(engine::Haptics::IsEnabled()) << "the skin button only clicks";

    handler->HideAllMenus();
    engine::Haptics::SetEnabled(true);  // switched back on elsewhere while the page was hidden
    Open();
    EXPECT_FALSE(OffMarkShows());

    pointer.Tap(VIBRATE_BUTTON);
    Frames(3);
    pointer.Tap(VIBRATE_BUTTON);
    Frames(3);
    EXPECT_TRUE(engine::Haptics::IsEnabled());
    EXPECT_FALSE(OffMarkShows());
}

class LevelDots : public HomePage {
protected:
    LevelDots() {
        Open();
        dots = Dots();
        dots->SetUp(nullptr);
    }
    // Only x is read, which is enough as long as the disc is scaled evenly.
    static float DiscScale(const UILevelDot* dot) { return dot->m_finishDot->GetTransform().LocalScale().x; }
    // Hidden, current, finished or failed, as the marker shows now.
    static char Look(const UILevelDot* dot) {
        // The failure mark wins over the disc. A finished disc still growing towards FINISH_SCALE
        // reads c, so tests call SettleAnimations before they expect F.
        const bool disc = dot->m_finishDot->ActiveSelf();
        if (dot->m_failDot->ActiveSelf()) return 'X';
        if (!disc) return '-';
        return DiscScale(dot) < UILevelDot::FINISH_SCALE ? 'c' : 'F';
    }
    std::string Looks() const {
        std::string looks;
        for (int i = 0; i < UILevelProgress::DOT_COUNT; ++i) looks += Look(dots->GetDot(i));
        return looks;
    }
    void SettleAnimations() {
        // The limit keeps an endless animation from hanging the test. FAIL leaves only this
        // helper, so the calling test goes on to its own checks.
        for (int frame = 0; frame < 600; ++frame) {
            bool running = false;
            for (int i = 0; i < UILevelProgress::DOT_COUNT; ++i)
                running = running || dots->GetDot(i)->IsAnimating();
            if (!running) return;
            Frames(1);
        }
        FAIL() << "a marker kept growing";
    }

    UILevelProgress* dots = nullptr;
};

TEST_F(LevelDots, SetUpMakesTheFirstMarkerCurrentAtOnceAndHidesTheOthers) {
    // No frame has run since SetUp in the constructor, so the first marker must have its scale
    // without any animation.
    EXPECT_EQ(Looks(), "c--");
    EXPECT_FLOAT_EQ(DiscScale(dots->GetDot(0)), UILevelDot::CURRENT_SCALE);
    EXPECT_FALSE(dots->GetDot(0)->IsAnimating());
    EXPECT_EQ(dots->m_currDot.Get(), dots->GetDot(0));
    EXPECT_EQ(dots->m_lastDot, 0);
    EXPECT_EQ(dots->GetDot(-1), nullptr);
    EXPECT_EQ(dots->GetDot(UILevelProgress::DOT_COUNT), nullptr);
    EXPECT_FALSE(dots->m_levelDotPrefab->Object().ActiveSelf()) << "the template is never shown";

    const float x0 = dots->GetDot(0)->GetTransform().Position().x;
    const float x1 = dots->GetDot(1)->GetTransform().Position().x;
    const float x2 = dots->GetDot(2)->GetTransform().Position().x;
    EXPECT_NEAR(x1 - x0, x2 - x1, 1e-3f) << "evenly spaced";
    EXPECT_NEAR(x1, dots->GetTransform().Position().x, 1e-3f) << "the row is centred on the widget";

    dots->SetUp(nullptr);
    Frames(1);
    EXPECT_EQ(dots->m_holder->GetTransform().ChildCount(), UILevelProgress::DOT_COUNT)
        << "a second set-up replaces the markers of the first";
    EXPECT_EQ(Looks(), "c--");
}

TEST_F(LevelDots, FinishingTheCurrentMarkerGrowsItsDiscThenSnapsToTheFinalScale) {
    UILevelDot* first = dots->GetDot(0);
    UILevelDot* second = dots->GetDot(1);
    ASSERT_EQ(dots->SetCurrFinished(), second);
    Frames(2);
    EXPECT_TRUE(second->IsAnimating());
    EXPECT_GT(DiscScale(second), 0);
    EXPECT_LT(DiscScale(second), UILevelDot::CURRENT_SCALE / 2) << "the new current marker grows over time";
    // The first disc starts from CURRENT_SCALE, so after two frames it is already larger, while
    // the second has started near zero.
    EXPECT_GT(DiscScale(first), UILevelDot::CURRENT_SCALE);

    SettleAnimations();
    // The comparison is exact, so a scale that merely came close to its target would fail.
    EXPECT_EQ(first->m_finishDot->GetTransform().LocalScale(), engine::Vector3(1));
    EXPECT_EQ(second->m_finishDot->GetTransform().LocalScale(), engine::Vector3(UILevelDot::CURRENT_SCALE));
    EXPECT_EQ(Looks(), "Fc-");
}

TEST_F(LevelDots, ThreeFinishesLeaveNoCurrentMarkerAndAFourthDoesNothing) {
    // The three calls come without frames between them, so each marker is finished while the
    // earlier ones may still be growing.
    EXPECT_EQ(dots->SetCurrFinished(), dots->GetDot(1));
    EXPECT_EQ(dots->SetCurrFinished(), dots->GetDot(2));
    EXPECT_EQ(dots->SetCurrFinished(), nullptr);
    EXPECT_EQ(dots->m_currDot.Get(), nullptr);
    EXPECT_EQ(dots->SetCurrFinished(), nullptr);
    SettleAnimations();
    EXPECT_EQ(Looks(), "FFF");
}

TEST_F(LevelDots, AFailedLevelMarksTheCurrentMarkerAndMovesOn) {
    EXPECT_EQ(dots->SetCurrStatus(false), dots->GetDot(1));
    EXPECT_EQ(dots->SetCurrStatus(true), dots->GetDot(2));
    SettleAnimations();
    EXPECT_EQ(Looks(), "XFc");
}

TEST_F(LevelDots, LevelFinishedAlwaysFinishesTheFirstMarker) {
    // Unlike SetCurrFinished, repeated calls do not walk along the row: the result is Fc- after
    // each of the three calls, not FFF.
    for (int call = 0; call < 3; ++call) {
        SCOPED_TRACE(call);
        dots->LevelFinished();
        SettleAnimations();
        EXPECT_EQ(Looks(), "Fc-");
    }
}

}  // namespace
