/*
 * Checks two pages about tools: one presents a tool just unlocked, the other fills a meter towards
 * the next unlock. Both ignore input until their tap-to-continue hint shows and then close on the
 * next tap. The tests build the real pages, step frames and compare the page's state before and
 * after the hint. The progress tests also need an unlock table and a number of levels won, both
 * set before SetUp; the difference between that number and a later one is what the meter plays.
 */
#include "data/UserData.h"
#include "gameplay/ResourcesManager.h"
#include "scenes/HomePagesBuild.h"
#include "scenes/InterfaceBuild.h"
#include "support/EngineFixture.h"
#include "support/RunProgram.h"
#include "ui/UIHandler.h"
#include "ui/UIShowUnlockTool.h"
#include "ui/UIUnlockTools.h"

#include <engine/core/SceneObject.h>
#include <engine/storage/PreferenceStore.h>
#include <engine/ui/Image.h>
#include <engine/ui/RichLabel.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Tool = ToolEntity::Tool;

constexpr engine::Vector2 ANYWHERE{100, 700};

class UnlockPages : public testsupport::EngineTest {
protected:
    // The store is installed and the cache emptied before the pages are built, so that they start
    // from this test's empty preferences. The two page pointers can only be fetched once
    // BuildInterfaceRoot has created the pages.
    UnlockPages() {
        engine::Screen::SetSize(540, 960);
        m_store = engine::PreferenceStore::Open(m_folder.Path() / "prefs.db").store;
        engine::Prefs::Install(m_store.get());
        UserData::ResetCache();
        InterfaceBuild::BuildInterfaceRoot({BuildShowUnlockToolPage, BuildUnlockToolsPage});
        show = UIShowUnlockTool::I();
        progress = UIUnlockTools::I();
    }
    // The store is a member and outlives this body, so it is taken out of the engine before it is
    // destroyed.
    ~UnlockPages() override {
        engine::Prefs::Install(nullptr);
        UserData::ResetCache();
    }

    // The level's unlock table: a tool at each of these numbers of levels won.
    void MakeUnlockTable(const std::vector<std::pair<Tool, int>>& rows) {
        // The progress page measures between rows of this table, so it has to exist before SetUp
        // is called. The tests of the unlock page do without it.
        auto* resources = engine::CreateObject("Resources")->AddComponent<ResourcesManager>();
        for (const auto& [tool, level] : rows) {
            ResourcesManager::ToolUnlock row;
            row.m_tool = tool;
            row.m_unlockLevel = level;
            resources->m_toolUnlocks.push_back(row);
        }
    }
    void Tap() {
        pointer.Tap(ANYWHERE);
        // A frame has to pass before the page can react to the tap.
        Frames(1);
    }
    // Frames until the page's clock has passed t seconds since it was enabled.
    void RunUntilPageTime(const UIPage* page, float t) {
        while (page->m_timer <= t) Frames(1);
    }
    std::string Percentage() const { return progress->m_percentageText->GetText(); }

    testsupport::TempDir m_folder;
    std::unique_ptr<engine::PreferenceStore> m_store;
    UIShowUnlockTool* show = nullptr;
    UIUnlockTools* progress = nullptr;
};

TEST_F(UnlockPages, ShowUnlockPresentsOnlyTheNodesOfThatTool) {
    ASSERT_NE(show, nullptr);
    ASSERT_EQ(show->m_nodes.size(), static_cast<size_t>(Tool::Count));
    // The page is not closed between the cases, so each call also has to hide the node of the tool
    // before. None matches no node and leaves the holder empty, but the page opens all the same.
    const Tool cases[] = {Tool::ThinSpin, Tool::Strips,  Tool::Vacuum,
                          Tool::Tweezers, Tool::Shavers, Tool::None};
    for (Tool tool : cases) {
        SCOPED_TRACE(ToolEntity::ToolName(tool));
        show->ShowUnlock(tool);
        Frames(1);
        EXPECT_TRUE(show->IsEnabled());
        EXPECT_FALSE(show->m_tapToContinueText->ActiveSelf());
        int showing = 0;
        for (const engine::Ref<UIToolNode>& node : show->m_nodes) {
            if (!node->Object().ActiveSelf()) continue;
            ++showing;
            EXPECT_EQ(node->m_tool, tool);
        }
        EXPECT_EQ(showing, tool == Tool::None ? 0 : 1);
    }
}

TEST_F(UnlockPages, ATapClosesTheUnlockPageOnlyOnceTheHintShows) {
    const Tool cases[] = {Tool::Vacuum, Tool::None};  // an empty holder closes the same way
    for (Tool tool : cases) {
        SCOPED_TRACE(ToolEntity::ToolName(tool));
        // The second round reopens a page that was closed with its hint showing. The call has to
        // restart the clock and hide the hint, or the early tap below would close the page.
        show->ShowUnlock(tool);
        Frames(20);
        Tap();
        EXPECT_TRUE(show->IsEnabled()) << "too early: the hint is not showing yet";

        RunUntilPageTime(show, 1.2f);
        EXPECT_FALSE(show->m_tapToContinueText->ActiveSelf());
        // The margin of 0.02 s is a little more than one frame (about 0.017 s), so the frame that
        // switches the hint on has surely run. The check at 1.2 s makes sure it did not come
        // early.
        RunUntilPageTime(show, UIShowUnlockTool::HINT_DELAY + 0.02f);
        EXPECT_TRUE(show->m_tapToContinueText->ActiveSelf()) << "the hint shows after 1.25 s";
        EXPECT_TRUE(show->IsEnabled());

        Tap();
        EXPECT_FALSE(show->IsEnabled());
        EXPECT_FALSE(show->Object().ActiveSelf()) << "the first tap after the hint closes the page at once";
    }
}

TEST_F(UnlockPages, TheBackKeyClosesTheUnlockPageAsATapDoes) {
    show->ShowUnlock(Tool::Vacuum);
    Frames(30);
    pointer.PressBack();
    Frames(1);
    EXPECT_TRUE(show->IsEnabled()) << "too early: the hint is not showing yet";
    RunUntilPageTime(show, UIShowUnlockTool::HINT_DELAY + 0.02f);
    ASSERT_TRUE(show->m_tapToContinueText->ActiveSelf());
    pointer.PressBack();
    Frames(1);
    EXPECT_FALSE(show->IsEnabled());
    EXPECT_FALSE(show->Object().ActiveSelf());
}

TEST_F(UnlockPages, TheToolBobsAlongDepthOnly) {
    show->ShowUnlock(Tool::Strips);
    Frames(1);
    engine::Transform& holder = show->m_holder->GetTransform();
    const engine::Vector3 start = holder.LocalPosition();
    float deepest = 0;
    float shallowest = 0;
    // 100 frames are about 1.67 s, just over one swing, so both ends of it are passed wherever it
    // starts.
    for (int frame = 0; frame < 100; ++frame) {  // one whole swing takes 1.6 s
        Frames(1);
        const engine::Vector3 now = holder.LocalPosition();
        EXPECT_FLOAT_EQ(now.x, start.x);
        EXPECT_FLOAT_EQ(now.y, start.y);
        deepest = std::max(deepest, now.z);
        shallowest = std::min(shallowest, now.z);
    }
    // The swing goes equally far to both sides of depth 0. Its turning point can fall between two
    // frames, hence the small tolerance.
    EXPECT_NEAR(deepest, UIShowUnlockTool::BOB_AMPLITUDE, 1e-3f);
    EXPECT_NEAR(shallowest, -UIShowUnlockTool::BOB_AMPLITUDE, 1e-3f);
}

TEST_F(UnlockPages, ThePercentageRoundsHalvesToTheEvenNeighbour) {
    MakeUnlockTable({{Tool::ThinSpin, 0}, {Tool::Strips, 8}});
    struct Case {
        int levelsWon;
        const char* text;
    };
    // Eighths are exact in binary, so the halves are true ties: 1 / 8 is 12.5 and goes down to 12,
    // while 3 / 8 is 37.5 and goes up to 38. Plain rounding up would give 13% and 63% for one and
    // five levels. The meter itself is not rounded.
    const Case cases[] = {{0, "0%"}, {1, "12%"}, {3, "38%"}, {4, "50%"}, {5, "62%"}, {7, "88%"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levelsWon);
        UserData::SetLastLevel(c.levelsWon);
        progress->SetUp();
        EXPECT_EQ(Percentage(), c.text);
        EXPECT_FLOAT_EQ(progress->m_meter->FillAmount(), static_cast<float>(c.levelsWon) / 8);
    }
}

TEST_F(UnlockPages, TheProgressPageFillsTheMeterToTheNewShareThenATapClosesIt) {
    MakeUnlockTable({{Tool::ThinSpin, 0}, {Tool::Strips, 2}, {Tool::Vacuum, 5}});
    UserData::SetLastLevel(2);
    progress->SetUp();
    // The share counts from the last unlock to the next, not from zero: between 2 and 5 there are
    // 3 levels, so 2 won is 0 / 3 and 3 won is 1 / 3.
    ASSERT_EQ(Percentage(), "0%");
    UserData::SetLastLevel(3);  // a level was won since
    // SetUp is not called again after the win, so the meter still stands at the old share and has
    // something to fill.
    progress->ShowUnlockProgress();
    ASSERT_TRUE(progress->IsEnabled());
    EXPECT_FALSE(progress->m_tapToContinueText->ActiveSelf());

    Frames(55);
    EXPECT_FLOAT_EQ(progress->m_meter->FillAmount(), 0) << "the meter waits a second first";
    Frames(20);
    const float rising = progress->m_meter->FillAmount();
    EXPECT_GT(rising, 0);
    EXPECT_LT(rising, 1.0f / 3);
    // The label follows the moving meter, not the target. nearbyint rounds ties to even by
    // default, as the page does.
    EXPECT_EQ(Percentage(), std::to_string(static_cast<int>(std::nearbyint(rising * 100))) + "%");
    Tap();
    EXPECT_TRUE(progress->IsEnabled()) << "no tap counts before the hint";

    int frames = 0;
    // The limit of 600 frames, ten seconds, ends the loop if the hint never comes; the checks
    // after it then report the failure.
    while (!progress->m_tapToContinueText->ActiveSelf() && frames < 600) {
        Frames(1);
        ++frames;
    }
    EXPECT_FLOAT_EQ(progress->m_meter->FillAmount(), 1.0f / 3);
    EXPECT_EQ(Percentage(), "33%");
    // Counting began while the meter was still rising, so the half second, 30 frames, is only a
    // lower bound.
    EXPECT_GE(frames, 30) << "the hint follows half a second after the meter stops";

    Tap();
    EXPECT_FALSE(progress->IsEnabled());
    EXPECT_FALSE(progress->Object().ActiveSelf());
}

TEST_F(UnlockPages, AMeterAboveItsTargetGoesStraightToIt) {
    MakeUnlockTable({{Tool::ThinSpin, 0}, {Tool::Strips, 3}});
    UserData::SetLastLevel(1);
    progress->SetUp();
    // 0.9 lies above the new share of 1 / 3. Filling only goes upwards, so the page has to set
    // such a meter directly instead of waiting for it to arrive.
    progress->m_meter->SetFillAmount(0.9f);  // left over from a tool that has unlocked since
    progress->ShowUnlockProgress();
    Frames(120);
    EXPECT_FLOAT_EQ(progress->m_meter->FillAmount(), 1.0f / 3);
    EXPECT_EQ(Percentage(), "33%");
    EXPECT_TRUE(progress->m_tapToContinueText->ActiveSelf());
}

TEST_F(UnlockPages, WithEveryToolUnlockedTheProgressPageStaysClosed) {
    MakeUnlockTable({{Tool::ThinSpin, 0}, {Tool::Strips, 2}});
    // Two levels won already reach the highest row, so there is no next tool to measure towards
    // and the call must leave the page closed.
    UserData::SetLastLevel(2);
    progress->SetUp();
    progress->ShowUnlockProgress();
    Frames(2);
    EXPECT_FALSE(progress->IsEnabled());
    EXPECT_FALSE(progress->Object().ActiveSelf());
}

}  // namespace
