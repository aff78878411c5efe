// The tools as a player moves them in the level scene: a plain straight drag from the tool's rest toward a
// target brings the tip onto it, the same drag moves the tip as far on the screen whatever the camera does,
// and the tutorial hand shows its gestures in motion.

#include "art/HandGestures.h"
#include "gameplay/AcneEntity.h"
#include "gameplay/CameraFollow.h"
#include "gameplay/HandTUTHandler.h"
#include "gameplay/LevelEntity.h"
#include "gameplay/TaskEntity.h"
#include "gameplay/ToolHandler.h"
#include "support/IngameFixture.h"
#include "tasks/ThinPinTool.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/render/Camera.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using Tool = ToolEntity::Tool;
using engine::Vector2;

constexpr float DRAG_SPEED = 6;      // pixels per frame of the straight drag, a calm hand
constexpr int SETTLE_FRAMES = 30;    // frames the finger may rest at the end before the tip must be there
constexpr int SLIDE_IN_FRAMES = 60;  // a tool has slid fully in by then
constexpr int MAX_SEEDS = 60;        // compositions tried to meet every candidate spot of a task

Vector2 ScreenOf(const engine::Transform& t) {
    const engine::Vector3 s = LevelManager::GetScreenPos(t.Position());
    return {s.x, s.y};
}

ThinPinTool* CurrentPin(const LevelManager& manager) {
    return dynamic_cast<ThinPinTool*>(manager.m_level->GetCurrTool());
}

// The level that brings in each tool kind, played with that tool alone (the pin's is the very first).
struct IntroducingLevel {
    int levelsWon;
    Tool kind;
};

class StraightDragTest : public testsupport::IngameFixture,
                         public testing::WithParamInterface<IntroducingLevel> {
protected:
    StraightDragTest() : IngameFixture(GetParam().levelsWon) {}

    // The level again from scratch with another composition.
    void Reload(unsigned seed) {
        engine::Random::Seed(seed);
        engine::SceneManager::LoadScene(LevelLoader::INGAME_SCENE);
        Frames(1);
        manager = LevelManager::I;
    }

    // A name for a candidate that stays the same across loads: its layout and its spot.
    static std::string KeyOf(const AcneEntity& target) {
        const engine::Transform* parent = target.GetTransform().Parent();
        return (parent ? parent->Object().Name() : std::string()) + "/" + target.Object().Name();
    }

    // Presses at the tool's aim, drags the finger in a straight line to the target's screen point at an
    // even pace and keeps it there. Returns the frame at which the tip was on the target (or had already
    // taken it), -1 when it never was.
    int DragStraightTo(ThinPinTool& tool, TaskEntity& task, AcneEntity& target) {
        const Vector2 from = ScreenOf(*tool.m_targetMarker);
        const engine::Vector3 goal3 = target.GetScreenPos();
        const Vector2 to{goal3.x, goal3.y};
        pointer.Press(from);
        Frames(1);
        const int steps = std::max(1, static_cast<int>(std::ceil(glm::length(to - from) / DRAG_SPEED)));
        for (int frame = 1; frame <= steps + SETTLE_FRAMES; ++frame) {
            const float f = std::min(1.0f, static_cast<float>(frame) / static_cast<float>(steps));
            pointer.MoveTo(from + (to - from) * f);
            Frames(1);
            const std::vector<AcneEntity*>& left = task.m_currList;
            if (tool.CheckTarget(&target) || std::find(left.begin(), left.end(), &target) == left.end())
                return frame;
        }
        return -1;
    }
};

TEST_P(StraightDragTest, ReachesEveryCandidateSpotOfTheNoseFromTheToolsRest) {
    const Tool kind = GetParam().kind;
    TaskEntity* task = manager->m_level->m_currTask.Get();
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->m_type, kind);
    std::set<std::string> candidates;
    for (const AcneEntity* acne : task->Object().GetComponentsInChildren<AcneEntity>(true))
        candidates.insert(KeyOf(*acne));
    ASSERT_FALSE(candidates.empty());

    // Every candidate is met in some composition; each is tried once, on a fresh level, with the tool at
    // its rest. The ring of spots around the nose's middle holds the targets nearest the rim.
    std::set<std::string> tried;
    for (unsigned seed = 1; seed <= MAX_SEEDS && tried.size() < candidates.size(); ++seed) {
        Reload(seed);
        bool fresh = true;
        std::vector<std::string> keys;
        for (const AcneEntity* acne : manager->m_level->m_currTask->m_acneEntities)
            keys.push_back(KeyOf(*acne));
        for (size_t i = 0; i < keys.size(); ++i) {
            if (!tried.insert(keys[i]).second) continue;
            if (!fresh) Reload(seed);  // the tool back at rest, the same targets
            fresh = false;
            task = manager->m_level->m_currTask.Get();
            ThinPinTool* tool = CurrentPin(*manager);
            ASSERT_NE(tool, nullptr);
            Frames(SLIDE_IN_FRAMES);
            AcneEntity* target = task->m_acneEntities[i];
            SCOPED_TRACE(keys[i]);
            EXPECT_GE(DragStraightTo(*tool, *task, *target), 0)
                << "the tip never came onto the target; tip at " << ScreenOf(*tool->GetToolMarker()).x << ","
                << ScreenOf(*tool->GetToolMarker()).y << ", target at " << target->GetScreenPos().x << ","
                << target->GetScreenPos().y;
            // The handle shows beside the tip, leaning right, wherever on the nose the tip is.
            const engine::Transform* handle = tool->m_thinPinHolderGraphics->Find("Handle");
            ASSERT_NE(handle, nullptr);
            const Vector2 lean = ScreenOf(*handle->GetChild(0)) - ScreenOf(*tool->GetToolMarker());
            EXPECT_GT(glm::length(lean), 40);
            EXPECT_GT(lean.x, std::fabs(lean.y));
            pointer.Release();
            Frames(1);
        }
    }
    EXPECT_EQ(tried, candidates);  // every candidate was met
}

INSTANTIATE_TEST_SUITE_P(EachTool, StraightDragTest,
                         testing::Values(IntroducingLevel{0, Tool::ThinSpin},
                                         IntroducingLevel{4, Tool::Strips}, IntroducingLevel{8, Tool::Vacuum},
                                         IntroducingLevel{12, Tool::Shavers},
                                         IntroducingLevel{16, Tool::Tweezers}),
                         [](const testing::TestParamInfo<IntroducingLevel>& info) {
                             return std::string(ToolEntity::ToolName(info.param.kind));
                         });

// A vacuum level: its task leaves the camera's field of view to whoever sets it.
class DragUnderTheCameraTest : public testsupport::IngameFixture {
protected:
    DragUnderTheCameraTest() : IngameFixture(8) {}
};

TEST_F(DragUnderTheCameraTest, TheSameDragMovesTheTipAsFarAndTheSameWayWhateverTheCameraDoes) {
    ThinPinTool* tool = CurrentPin(*manager);
    ASSERT_NE(tool, nullptr);
    CameraFollow& camera = *manager->m_cameraHandler;
    Frames(SLIDE_IN_FRAMES);

    struct CameraState {
        const char* name;
        float fovOffset;        // as while a pimple is squeezed
        engine::Vector3 moved;  // the camera's offset from its in-game anchor
        int width;              // of the screen, 960 pixels high
    };
    const CameraState states[] = {
        {"at rest", 0, engine::Vector3(0), 540},
        {"zoomed in", -7, engine::Vector3(0), 540},
        {"moved in and aside", 0, engine::Vector3(0.02f, -0.01f, 0.08f), 540},
        {"on a wider screen", 0, engine::Vector3(0), 640},
    };
    const Vector2 drag{-42, 28};  // sideways with a little up in it: from the rest beside the nose onto it
    for (const CameraState& state : states) {
        SCOPED_TRACE(state.name);
        engine::Screen::SetSize(state.width, 960);
        camera.m_fovOffset = state.fovOffset;
        manager->m_camOffset.Pos = state.moved;
        Frames(90);  // the camera has settled
        const float aspect = static_cast<float>(state.width) / 960;
        EXPECT_NEAR(engine::Camera::Main()->FieldOfView(),
                    CameraFollow::BaseFieldOfView(aspect, camera.m_baseSize, camera.m_factor) +
                        state.fovOffset,
                    0.05f);

        const Vector2 start = ScreenOf(*tool->m_targetMarker);
        pointer.Press(start);
        Frames(10);  // the tool is ready
        const Vector2 before = ScreenOf(*tool->GetToolMarker());
        for (int i = 1; i <= 6; ++i) pointer.MoveTo(start + drag * (static_cast<float>(i) / 6));
        Frames(8);
        const Vector2 moved = ScreenOf(*tool->GetToolMarker()) - before;
        EXPECT_NEAR(moved.x, drag.x, 1.5f);
        EXPECT_NEAR(moved.y, drag.y, 1.5f);
        // Back the same way, so that every state starts from the same spot.
        const Vector2 end = start + drag;
        for (int i = 1; i <= 6; ++i) pointer.MoveTo(end - drag * (static_cast<float>(i) / 6));
        Frames(8);
        pointer.Release();
        Frames(2);
    }
    engine::Screen::SetSize(540, 960);
}

TEST_F(DragUnderTheCameraTest, APimpleGivingWayKicksTheViewByAFewPixelsOnly) {
    const engine::Transform& nose = *manager->m_level->m_currTask->m_marker;
    Frames(SLIDE_IN_FRAMES);
    const Vector2 rest = ScreenOf(nose);
    manager->m_cameraHandler->Shake();
    float furthest = 0;
    for (int frame = 0; frame < 30; ++frame) {
        Frames(1);
        furthest = std::max(furthest, glm::length(ScreenOf(nose) - rest));
    }
    EXPECT_GT(furthest, 2);   // felt
    EXPECT_LT(furthest, 20);  // but the tool on the nose does not seem to leap
    EXPECT_LT(glm::length(ScreenOf(nose) - rest), 0.5f);
}

class TutorialHandTest : public testsupport::IngameFixture {
protected:
    // Where the hand's finger tip is on the screen: the top middle of its picture (half of its 0.05 height).
    static Vector2 FingerOf(const engine::Transform& picture) {
        const engine::Vector3 s = LevelManager::GetScreenPos(picture.TransformPoint({0, 0.025f, 0}));
        return {s.x, s.y};
    }
};

TEST_F(TutorialHandTest, EachGestureMovesTheHandTheWayItAsksTheFingerToGo) {
    HandTUTHandler& hand = *manager->m_tutHandler;
    ASSERT_TRUE(hand.IsShowing());  // play started with the drag gesture
    engine::Transform& picture = hand.m_holder->GetTransform();
    Frames(SLIDE_IN_FRAMES);
    ThinPinTool* pin = CurrentPin(*manager);
    ASSERT_NE(pin, nullptr);
    const Vector2 tip = ScreenOf(*pin->GetToolMarker());  // the tool at rest
    const Vector2 nose = ScreenOf(*manager->m_level->m_currTask->m_marker);
    const float reach = glm::length(nose - tip);  // the tool rests at the nose's lower rim

    struct Gesture {
        const char* name;
        void (*show)(HandTUTHandler&);
        float length;
        Vector2 way;  // the main way the finger goes; zero: onto the nose and back
    };
    const Gesture gestures[] = {
        {"drag", [](HandTUTHandler& h) { h.ShowDragControl(); }, Art::DRAG_GESTURE_TIME, {0, 0}},
        {"down", [](HandTUTHandler& h) { h.ShowDownControl(); }, Art::DOWN_GESTURE_TIME, {0, -1}},
        {"left", [](HandTUTHandler& h) { h.ShowSwipeControl(true); }, Art::SWIPE_GESTURE_TIME, {-1, 0}},
        {"right", [](HandTUTHandler& h) { h.ShowSwipeControl(false); }, Art::SWIPE_GESTURE_TIME, {1, 0}},
    };
    for (const Gesture& gesture : gestures) {
        SCOPED_TRACE(gesture.name);
        gesture.show(hand);
        Frames(1);
        // One round, up to the frame before the next begins.
        const int frames = static_cast<int>(std::lround(gesture.length / testsupport::FRAME)) - 1;
        std::vector<Vector2> path;
        float smallest = picture.LocalScale().x;
        float nearest = -1e9f;  // the hand's depth furthest from the camera
        const float size = picture.LocalScale().x;
        for (int frame = 0; frame < frames; ++frame) {
            path.push_back(FingerOf(picture));
            nearest = std::max(nearest, picture.Position().z);
            smallest = std::min(smallest, picture.LocalScale().x);
            Frames(1);
        }
        EXPECT_LT(smallest, size * 0.95f);  // the finger presses down on the way
        // The camera looks along +z: the hand stays between it and the nose, never hidden behind the nose.
        EXPECT_LT(nearest, manager->m_level->m_currTask->m_marker->Position().z - 0.02f);
        if (gesture.way == Vector2(0, 0)) {
            // Pressed on the tool's tip, dragged onto the middle of the nose, and back to the tip.
            EXPECT_LT(glm::length(path.front() - tip), 12) << "the finger starts beside the tool's tip";
            EXPECT_LT(glm::length(path.back() - path.front()), 3);  // the round ends where it began
            Vector2 furthest = path.front();
            for (Vector2 p : path) {
                if (glm::length(p - tip) > glm::length(furthest - tip)) furthest = p;
            }
            EXPECT_GT(glm::length(furthest - tip), 80);  // a stroke, not a tap
            EXPECT_LT(glm::length(furthest - nose), reach * 0.5f) << "the stroke ends off the nose";
        } else {
            const Vector2 travel = path.back() - path.front();
            EXPECT_GT(glm::dot(travel, gesture.way), 80);  // far enough to read as a stroke
            EXPECT_LT(std::fabs(glm::dot(travel, Vector2(gesture.way.y, -gesture.way.x))), 5);  // straight
        }
        if (gesture.way == Vector2(0, -1)) {
            // The pull down runs across the strip lying on the nose: from above its middle to past its
            // bottom edge.
            EXPECT_GT(path.front().y, nose.y + reach * 0.4f) << "the pull starts low on the strip";
            EXPECT_LT(path.back().y, nose.y - reach * 0.8f) << "the pull stops short of the bottom";
            EXPECT_LT(std::fabs(path.front().x - nose.x), reach * 0.3f) << "the pull runs off the strip";
        }
    }
    hand.Hide();
}

}  // namespace
