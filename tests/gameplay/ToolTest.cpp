/*
 * Runs tools, their handler and the helper that slides their graphics through engine frames of
 * about 1/60 s and checks the state they are left in. Build makes the scene for a test: a handler,
 * a driver that updates it every frame, and one child tool for each requested kind. Tests that
 * switch kinds call SetUp before ActivateTool, while tests of one tool's slide work on it
 * directly. The last test checks a rule on plain values and needs no engine.
 */
#include "gameplay/ToolEntity.h"
#include "gameplay/ToolHandler.h"
#include "gameplay/ToolMoveHelper.h"
#include "input/ScreenTouchControl.h"
#include "support/EngineFixture.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using testsupport::EngineTest;
using Tool = ToolEntity::Tool;

namespace {

const engine::Vector3 OFFSET_OUT{0, -1, 0};  // hidden position of the graphics, relative to the rest

// Calls the handler every frame, as the level does while a task is current.
class HandlerDriver : public engine::Component {
public:
    ToolHandler* handler = nullptr;

protected:
    void Update() override {
        if (handler) handler->OnUpdate();
    }
};

// Build must run first in a test, since the handler pointers stay null and tools stays empty until
// then.
class ToolTest : public EngineTest {
protected:
    // A tool of that kind under the handler, with graphics that slide in from below after delay seconds.
    ToolEntity* AddTool(Tool kind, float delay, engine::Vector3 restPos = engine::Vector3(0)) {
        engine::SceneObject* object =
            engine::CreateObject(ToolEntity::ToolName(kind), &handlerObj->GetTransform());
        object->GetTransform().SetLocalPosition(restPos);
        auto* tool = object->AddComponent<ToolEntity>();
        tool->m_tool = kind;
        tool->m_touchControl = std::make_unique<ScreenTouchControl>();
        engine::SceneObject* graphics = engine::CreateObject("Graphics", &object->GetTransform());
        auto* mover = graphics->AddComponent<ToolMoveHelper>();
        mover->m_delayTimer = delay;
        mover->m_offsetOut = OFFSET_OUT;
        tool->m_movHelper = mover;
        return tool;
    }

    void Build(std::initializer_list<Tool> kinds, float delay = 0) {
        // The batch stays open until Build returns, so every tool has its kind, touch control and
        // mover assigned before it closes.
        engine::CreationBatch batch;
        handlerObj = engine::CreateObject("ToolHandler");
        handler = handlerObj->AddComponent<ToolHandler>();
        handlerObj->AddComponent<HandlerDriver>()->handler = handler;
        for (Tool kind : kinds) tools.push_back(AddTool(kind, delay));
    }

    static float GraphicsY(ToolEntity* tool) { return tool->m_movHelper->GetTransform().LocalPosition().y; }

    engine::SceneObject* handlerObj = nullptr;
    ToolHandler* handler = nullptr;
    std::vector<ToolEntity*> tools;
};

TEST_F(ToolTest, ASwitchedOnToolWaitsHiddenForItsDelayThenEasesIn) {
    Build({Tool::ThinSpin}, 0.3f);
    Frames(17);  // 0.28 s: the graphics are still at the hidden position
    EXPECT_FLOAT_EQ(GraphicsY(tools[0]), OFFSET_OUT.y);
    EXPECT_FALSE(tools[0]->m_movHelper->IsFullIn());
    // That makes 23 frames, about 0.38 s, which is past the 0.3 s delay, so the graphics must have
    // left -1.
    Frames(6);
    EXPECT_GT(GraphicsY(tools[0]), OFFSET_OUT.y);
    Frames(300);
    EXPECT_TRUE(tools[0]->m_movHelper->IsFullIn());
    EXPECT_NEAR(GraphicsY(tools[0]), 0, 0.01f);
}

TEST_F(ToolTest, DisableToolSlidesOutSlowerThanTheSlideInAndSwitchesTheGraphicsOff) {
    Build({Tool::ThinSpin});
    ToolMoveHelper* mover = tools[0]->m_movHelper;
    int framesIn = 0;
    // Counts the frames to the half-way point, to compare with the way out. If the slide never got
    // there, framesIn would stop at 600 and the later comparison would fail, because
    // framesToHalfOut stops at 600 too.
    while (mover->m_factor < 0.5f && framesIn < 600) {
        Frames(1);
        ++framesIn;
    }
    Frames(600);
    ASSERT_TRUE(mover->IsFullIn());

    // The release check means something only with a live touch, so the press is played in one
    // frame and the touch control is then updated by hand.
    pointer.Press({270, 480});
    Frames(1);
    tools[0]->m_touchControl->OnUpdate();
    ASSERT_TRUE(tools[0]->IsActivating());
    tools[0]->DisableTool(0);
    EXPECT_FALSE(tools[0]->IsActivating());  // the finger is released at once
    EXPECT_TRUE(mover->IsMovingOut());

    int framesOut = 0;
    float lastFactor = 1;
    while (mover->Object().ActiveSelf() && framesOut < 600) {
        // Taken before the frame runs, so after the loop it holds the factor of the frame before
        // the switch-off. With m_factor at or below 0.01 and lastFactor above it, the switch-off
        // falls on the frame that crosses the limit.
        lastFactor = mover->m_factor;
        Frames(1);
        ++framesOut;
    }
    EXPECT_FALSE(mover->Object().ActiveSelf());
    EXPECT_LE(mover->m_factor, 0.01f);
    EXPECT_GT(lastFactor, 0.01f);  // it went off on the first frame at or below 0.01, not later

    // Reaching the half-way point takes longer on the way out (smoothing 1.1 s against 1 s).
    mover->Object().SetActive(true);
    Frames(600);
    mover->SetOut(0);
    int framesToHalfOut = 0;
    while (mover->m_factor > 0.5f && framesToHalfOut < 600) {
        Frames(1);
        ++framesToHalfOut;
    }
    EXPECT_GT(framesToHalfOut, framesIn);
    EXPECT_TRUE(tools[0]->IsShowing());  // only the graphics go; the tool stays current
}

TEST_F(ToolTest, SetUpGathersInactiveToolsAndSwitchesThemAllOff) {
    Build({Tool::ThinSpin, Tool::Strips, Tool::Vacuum});
    // One tool is off before the gathering, so a count of 3 shows that inactive children are found
    // as well.
    tools[1]->Object().SetActive(false);
    handler->SetUp(nullptr);  // no level: no kind to activate
    EXPECT_EQ(handler->m_tools.size(), 3u);
    EXPECT_EQ(handler->GetCurrTool(), nullptr);
    for (ToolEntity* tool : tools) EXPECT_FALSE(tool->IsShowing());
    EXPECT_FALSE(handler->IsActived());
}

TEST_F(ToolTest, ActivateToolShowsOnlyTheToolOfThatKindAndResetsItsPositionOnRequest) {
    Build({Tool::ThinSpin, Tool::Strips, Tool::Vacuum});
    handler->SetUp(nullptr);
    tools[1]->GetTransform().SetLocalPosition({0.4f, 0.2f, 0});
    handler->ActivateTool(Tool::Strips, true);
    EXPECT_EQ(handler->GetCurrTool(), tools[1]);
    EXPECT_TRUE(handler->IsActived());
    EXPECT_EQ(tools[1]->GetTransform().LocalPosition(), engine::Vector3(0));
    EXPECT_FALSE(tools[0]->IsShowing());
    EXPECT_FALSE(tools[2]->IsShowing());

    handler->ActivateTool(Tool::Tweezers, true);  // no tool of that kind under the handler
    EXPECT_EQ(handler->GetCurrTool(), nullptr);
    EXPECT_FALSE(tools[1]->IsShowing());
}

TEST_F(ToolTest, ClickingTheCurrentToolDoesNothingAndAnotherSwitchesWithoutReset) {
    Build({Tool::ThinSpin, Tool::Vacuum});
    handler->SetUp(nullptr);
    handler->ActivateTool(Tool::ThinSpin, true);
    Frames(120);
    ToolMoveHelper* mover = tools[0]->m_movHelper;
    // No frame runs between this reading and the check, so the factor can be compared exactly; a
    // restart would have set it to 0.
    const float settled = mover->m_factor;
    tools[0]->GetTransform().SetLocalPosition({0.1f, 0, 0});
    handler->OnToolClicked(Tool::ThinSpin);
    EXPECT_EQ(mover->m_factor, settled);  // no restart of the slide-in
    EXPECT_EQ(tools[0]->GetTransform().LocalPosition().x, 0.1f);

    tools[1]->GetTransform().SetLocalPosition({-0.2f, 0, 0});
    handler->OnToolClicked(Tool::Vacuum);
    EXPECT_EQ(handler->GetCurrTool(), tools[1]);
    EXPECT_FALSE(tools[0]->IsShowing());
    EXPECT_EQ(tools[1]->GetTransform().LocalPosition().x, -0.2f);
}

TEST_F(ToolTest, ActivatingTheCurrentKindAgainRestartsItsSlideIn) {
    Build({Tool::ThinSpin});
    handler->SetUp(nullptr);
    handler->ActivateTool(Tool::ThinSpin, true);
    Frames(300);
    ASSERT_TRUE(tools[0]->m_movHelper->IsFullIn());
    // Unlike OnToolClicked, ActivateTool restarts the slide even for the current kind. No frame
    // follows, so the call itself must put the factor at 0 and the graphics back at -1.
    handler->ActivateTool(Tool::ThinSpin, false);
    EXPECT_EQ(tools[0]->m_movHelper->m_factor, 0);
    EXPECT_FLOAT_EQ(GraphicsY(tools[0]), OFFSET_OUT.y);
}

TEST_F(ToolTest, TheHandlerShowsAHiddenCurrentToolAgainAtItsRestPosition) {
    Build({Tool::ThinSpin});
    handler->SetUp(nullptr);
    handler->ActivateTool(Tool::ThinSpin, true);
    tools[0]->Object().SetActive(false);
    tools[0]->GetTransform().SetLocalPosition({0.3f, 0.3f, 0});
    // In this one frame the driver calls the handler's OnUpdate, which has to switch the tool on
    // and undo the shift of 0.3.
    Frames(1);
    EXPECT_TRUE(tools[0]->IsShowing());
    EXPECT_EQ(tools[0]->GetTransform().LocalPosition(), engine::Vector3(0));
}

TEST_F(ToolTest, ActiveToolRestartsTheSlideAndTheActionAndOnStopAnswersOncePerUpdate) {
    Build({Tool::ThinSpin});
    Frames(300);
    ToolEntity* tool = tools[0];
    // The slide has already run by now, so the factor of 0 below is the work of ActiveTool and not
    // the starting state.
    tool->OnActivating(0.6f);
    tool->ActiveTool();
    EXPECT_EQ(tool->m_actionFactor, 0);
    EXPECT_EQ(tool->m_movHelper->m_factor, 0);
    EXPECT_NEAR(tool->GetTimeSinceLastActived(), 0, 1e-6f);

    EXPECT_FALSE(tool->OnStop());  // stopped since creation
    // The stop is reported only after an update, and reading it uses it up: the first OnStop gives
    // true, the second false with no update between them.
    tool->OnUpdate();
    EXPECT_TRUE(tool->OnStop());
    EXPECT_FALSE(tool->OnStop());
}

TEST(ToolUnlockCanAddToLevel, KeepsKindsUniqueAndStripsVacuumShaversApart) {
    struct Case {
        Tool task;
        std::vector<Tool> curr;
        bool expected;
    };
    // Strips, Vacuum and Shavers shut each other out, and a kind already present is refused. One
    // clash anywhere in the list is enough: Shavers is refused for Strips in second place.
    const Case cases[] = {
        {Tool::Strips, {Tool::ThinSpin}, true},
        {Tool::Shavers, {Tool::ThinSpin, Tool::Strips}, false},
        {Tool::ThinSpin, {Tool::ThinSpin}, false},
        {Tool::Vacuum, {Tool::Shavers}, false},
        {Tool::Vacuum, {Tool::Strips}, false},
        {Tool::Strips, {Tool::Vacuum}, false},
        {Tool::Shavers, {Tool::Vacuum}, false},
        {Tool::Tweezers, {Tool::Vacuum, Tool::ThinSpin}, true},
        {Tool::ThinSpin, {Tool::Strips, Tool::Tweezers}, true},
        {Tool::Vacuum, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ToolEntity::ToolName(c.task)) + " joining " + std::to_string(c.curr.size()));
        EXPECT_EQ(ToolEntity::ToolUnlock::CanAddToLevel(c.task, c.curr), c.expected);
    }
}

}  // namespace
