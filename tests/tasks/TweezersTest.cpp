/*
 * Pulls plugs out of the nose with the tweezers, using a simulated finger and real physics steps,
 * and checks the grab, the stretch, the release and the feedback given along the way. A typical
 * test calls Build, ShowTool, Grab and DragRight in that order, because a grab needs a tool that
 * is fully in and a drag needs a held plug. The finger moves the grip, a hinge drags the plug's
 * free end after it, and the distance of that end from the root decides pulses and removal. A few
 * tests skip the finger and call the tool or the task directly.
 */
#include "effects/CombineEffect.h"
#include "gameplay/CameraFollow.h"
#include "gameplay/Head.h"
#include "gameplay/LevelEntity.h"
#include "gameplay/LevelManager.h"
#include "gameplay/ToolHandler.h"
#include "gameplay/ToolMoveHelper.h"
#include "support/Checks.h"
#include "support/EngineFixture.h"
#include "support/TweezersRig.h"
#include "tasks/LongBlackheads.h"
#include "tasks/TweezersTask.h"
#include "tasks/TweezersTool.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>
#include <engine/core/SceneObject.h>
#include <engine/device/Haptics.h>
#include <engine/physics/HingeJoint.h>
#include <engine/physics/Rigidbody.h>
#include <engine/render/Animator.h>
#include <engine/render/SkinnedMeshRenderer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using testsupport::EngineTest;
using Tool = ToolEntity::Tool;
using engine::HapticType;

namespace {

const engine::Vector2 CENTRE = testsupport::SCREEN_CENTRE;
constexpr float SCREEN_WIDTH = 540;
constexpr float DRAG_PIXELS_PER_FRAME = 2;  // a steady pull of about 0.22 units a second

// The pointers stay null and plugs stays empty until Build runs. The plugs vector keeps all plugs
// in the order they were added, even after the task has dropped one from its own list.
class TweezersTest : public EngineTest {
protected:
    TweezersTest() {
        engine::Screen::SetSize(540, 960);
        engine::Haptics::SetBackend(&haptics);
        engine::Haptics::SetEnabled(true);
        engine::Haptics::ResetCounts();
    }
    ~TweezersTest() override {
        // The recording backend is destroyed with the fixture, so the global pointer has to let go
        // of it first.
        engine::Haptics::SetBackend(nullptr);
        LevelManager::I = nullptr;
    }

    // The scene with plugs at the given x positions on the nose, in list order.
    void Build(std::initializer_list<float> plugXs = {0}) {
        engine::CreationBatch batch;
        rig = testsupport::BuildTweezersRig();
        tweezers = rig.tweezers;
        task = rig.task;
        head = rig.pin.head;
        // The head gets an animator of its own with these four state names, so that tests can read
        // the face last asked for by name.
        face = head->Object().AddComponent<engine::Animator>();
        for (const char* state : {"IDLE", "TOOL_MOVING", "PAIN", "END_PAIN"}) face->AddState(state);
        head->m_animator = face->RefAs<engine::Animator>();
        for (float x : plugXs) plugs.push_back(testsupport::AddPlug(task, x, 0));
        // The driver starts last, when the plugs are already on the task's list. It also counts in
        // trueAnswers how often the task answered true.
        driver = testsupport::StartTweezersDriver(rig);
    }

    // Makes the tool of that kind current, hands it to the task and lets it slide fully in.
    void ShowTool(Tool kind = Tool::Tweezers) {
        rig.pin.handler->SetUp(nullptr);
        rig.pin.handler->ActivateTool(kind, true);
        // The task takes its current tool in this call, so it comes after the tool has been made
        // current. With a tool of another kind m_currTool stays null.
        task->OnActivated(rig.pin.level);
        Frames(60);
    }

    // Presses over the centre and waits until the tips have come forward and closed on a plug.
    void Grab() {
        pointer.Press(CENTRE);
        Frames(10);
        // A failed ASSERT returns from Grab only, so the calling test would go on without a held
        // plug.
        ASSERT_NE(task->m_currLongBlackheads, nullptr);
    }

    // Moves the held finger to the right by that many pixels, a little every frame.
    void DragRight(float pixels) {
        // Rounded up so that the whole distance is covered: 0.17 widths are 91.8 pixels, which
        // takes 46 steps, the last one 1.8 pixels long.
        const float steps = std::ceil(pixels / DRAG_PIXELS_PER_FRAME);
        for (int i = 1; i <= static_cast<int>(steps); ++i) {
            // The cap makes the finger stop exactly at the distance asked for. Drags add up from
            // startX and are not reset by Grab, so this serves a single hold that began at the
            // centre.
            fingerX = std::min(fingerX + DRAG_PIXELS_PER_FRAME, startX + pixels);
            pointer.MoveTo({fingerX, CENTRE.y});
            Frames(1);
            // Stops in the frame in which a plug leaves the list, so the caller sees the state
            // right after the removal. This relies on all plugs being listed when the drag begins.
            if (task->m_currList.size() < plugs.size()) return;  // a plug came out
        }
        startX = fingerX;
    }

    // The task's measure: the free end's distance from the plug's root.
    static float Stretch(const LongBlackheads* plug) {
        return glm::distance(plug->m_endRgBody->Position(), plug->GetPos());
    }

    const std::string& TipsState() const { return rig.animator->CurrentState(); }

    engine::RecordingHapticBackend haptics;
    testsupport::TweezersRig rig;
    TweezersTool* tweezers = nullptr;
    TweezersTask* task = nullptr;
    Head* head = nullptr;
    engine::Animator* face = nullptr;  // shows the last face the tasks asked for
    std::vector<LongBlackheads*> plugs;
    testsupport::TweezersPlayDriver* driver = nullptr;
    float fingerX = CENTRE.x;
    float startX = CENTRE.x;
};

// OnStarted and OnStopped are called directly, without a finger or a plug, so only the animation
// states are under test.
TEST_F(TweezersTest, TheTipsStartOpenAndCloseOnAPlugUntilTheyLetGo) {
    Build();
    EXPECT_EQ(TipsState(), TweezersTool::OPEN_STATE);
    tweezers->OnStarted();
    EXPECT_EQ(TipsState(), TweezersTool::CLOSE_STATE);
    EXPECT_TRUE(rig.animator->IsInTransition());
    tweezers->OnStopped();
    EXPECT_EQ(TipsState(), TweezersTool::OPEN_STATE);
}

TEST_F(TweezersTest, APlugGrabbedAndDraggedIsPulledThroughTheHingeAndComesOutAtItsPullLength) {
    Build();
    ShowTool();
    ASSERT_TRUE(rig.mover->IsFullIn());
    LongBlackheads* plug = plugs[0];

    Grab();
    EXPECT_EQ(task->GetCurrAcne(), plug);
    EXPECT_TRUE(plug->IsSelected());
    // The task has been asked in several frames since the press, but a plug that stays held must
    // not be reported again.
    EXPECT_EQ(driver->trueAnswers, 1) << "true only in the frame of the grab";
    EXPECT_EQ(engine::Haptics::Count(HapticType::Medium), 1);
    EXPECT_EQ(TipsState(), TweezersTool::CLOSE_STATE);
    ASSERT_NE(tweezers->m_hintJoint, nullptr);
    EXPECT_EQ(tweezers->m_hintJoint->ConnectedBody(), plug->m_endRgBody);
    EXPECT_EQ(face->CurrentState(), "PAIN");
    EXPECT_LT(tweezers->m_thinPinHolderGraphics->LocalPosition().z, 0) << "held tips stay back";

    DragRight(0.1f * SCREEN_WIDTH);
    const engine::Vector3 grip = tweezers->m_jointTM->Position();
    EXPECT_NEAR(grip.x, 0.1f, 1e-4f);
    // The end is allowed to trail the grip a little, because the hinge pulls it through physics
    // steps instead of setting its position.
    EXPECT_GT(plug->m_endRgBody->Position().x, 0.085f)
        << "the physics steps drag the free end after the grip";
    EXPECT_TRUE(testsupport::Near(plug->m_endRgBody->Position(), grip, 0.012f));
    EXPECT_EQ(task->m_currList.size(), 1u);

    // Together with the first drag this would reach 0.2 units, but DragRight returns early once
    // the plug is out.
    DragRight(0.1f * SCREEN_WIDTH);
    ASSERT_TRUE(task->m_currList.empty()) << "stretch " << Stretch(plug);
    EXPECT_GE(Stretch(plug), TweezersTask::PULL_OUT_LENGTH);
    // The finger covers 2 / 540, or about 0.0037 units, a frame, so this margin is less than three
    // frames of pulling.
    EXPECT_LT(Stretch(plug), TweezersTask::PULL_OUT_LENGTH + 0.01f) << "out as soon as the length is reached";
    EXPECT_TRUE(task->IsFinished());
    EXPECT_EQ(task->GetCurrAcne(), nullptr);
    EXPECT_EQ(task->m_currAcne, nullptr);
    EXPECT_FALSE(plug->m_skinnedMeshRenderer->Object().ActiveSelf());
    EXPECT_EQ(engine::Haptics::Count(HapticType::Default), 1);
    EXPECT_EQ(tweezers->m_hintJoint, nullptr);
    EXPECT_EQ(TipsState(), TweezersTool::OPEN_STATE);
    EXPECT_FALSE(tweezers->IsActivating()) << "the player has to touch again";
    EXPECT_EQ(rig.pin.camera->m_shakeTimer, 1);
    EXPECT_EQ(face->CurrentState(), "END_PAIN");
    EXPECT_TRUE(rig.effect->IsPlaying());
    EXPECT_EQ(driver->trueAnswers, 1);

    const engine::Vector3 freedAt = plug->m_endRgBody->Position();
    const engine::Vector3 gripAtOut = tweezers->m_jointTM->Position();
    // The finger is still down and moves on. The tool stopped activating when the plug came out,
    // so the grip must not follow, while the free end goes back towards its root.
    pointer.MoveTo({fingerX + 20, CENTRE.y});
    Frames(3);
    EXPECT_LT(plug->m_endRgBody->Position().x, freedAt.x) << "the end is loose and springs back";
    EXPECT_EQ(tweezers->m_jointTM->Position(), gripAtOut) << "the finger no longer moves the tweezers";
}

TEST_F(TweezersTest, StretchPulsesEveryFiveThousandthsAndShrinkingNeverPulses) {
    Build();
    ShowTool();
    LongBlackheads* plug = plugs[0];
    Grab();
    // The grab sets the end almost on the root, so the root's offset from here on equals the
    // stretch.
    ASSERT_LT(Stretch(plug), 1e-4f);
    // Drops the Medium pulse of the grab itself, so that the counts below are stretch pulses only.
    engine::Haptics::ResetCounts();

    // The finger holds still; the plug's root is moved away from the held end in small steady steps.
    struct Checkpoint {
        float stretch;
        int pulses;
    };
    // Pulses fall at 0.005, 0.010 and 0.015. After the drop to 0.003 the stretch grows past 0.005
    // and 0.010 again without a pulse, because those marks were already reached; the next one
    // comes only beyond 0.015.
    const Checkpoint path[] = {{0.0045f, 0}, {0.006f, 1}, {0.0095f, 1}, {0.012f, 2},
                               {0.003f, 2},  {0.014f, 2}, {0.0149f, 2}, {0.0156f, 3}};
    float rootX = 0;
    for (const Checkpoint& c : path) {
        SCOPED_TRACE(c.stretch);
        while (std::abs(rootX - c.stretch) > 1e-6f) {
            // Steps of at most 0.0005 take ten frames from one mark to the next, so no mark is
            // skipped, and the clamp makes the last step land on the checkpoint.
            rootX += std::clamp(c.stretch - rootX, -0.0005f, 0.0005f);
            plug->GetTransform().SetPosition({rootX, 0, 0});
            Frames(1);
        }
        EXPECT_NEAR(Stretch(plug), c.stretch, 2e-4f);
        EXPECT_EQ(engine::Haptics::Count(HapticType::Medium), c.pulses);
    }
    EXPECT_TRUE(head->IsState(Head::STATE::PAIN));
    EXPECT_EQ(task->m_currList.size(), 1u);
}

TEST_F(TweezersTest, LiftingTheFingerShortOfThePullLengthLetsGoAndARegrabCountsTheStretchAfresh) {
    Build();
    ShowTool();
    LongBlackheads* plug = plugs[0];
    Grab();
    // This is 91.8 pixels, or 0.17 units, just short of the pull length: the plug is under heavy
    // stretch but still on the list.
    DragRight(0.17f * SCREEN_WIDTH);
    ASSERT_EQ(task->m_currList.size(), 1u);
    EXPECT_GT(Stretch(plug), 0.16f);
    engine::HingeJoint* joint = tweezers->m_hintJoint;
    ASSERT_NE(joint, nullptr);

    pointer.Release();
    Frames(1);
    EXPECT_EQ(tweezers->m_hintJoint, nullptr);
    EXPECT_FALSE(plug->IsSelected());
    EXPECT_EQ(task->GetCurrAcne(), nullptr);
    EXPECT_EQ(TipsState(), TweezersTool::OPEN_STATE);
    EXPECT_TRUE(head->IsState(Head::STATE::IDLE));
    EXPECT_EQ(plug->m_currFactor, 0) << "progress is not the tweezers' measure";
    EXPECT_EQ(task->m_currList.size(), 1u);
    // The frame after the release has ended, so the component itself has been removed, not just
    // the tool's pointer to it.
    EXPECT_EQ(rig.grip->Object().GetComponents<engine::HingeJoint>().size(), 0u) << "the hinge is gone";

    Frames(36);  // 0.6 s
    EXPECT_LT(Stretch(plug), 0.005f) << "the released end has settled back at the root";

    // The drag carried the holder away from the centre, and pressing there again does not bring it
    // back. Without this the second grab would find no plug under the tips.
    tweezers->m_holder->SetLocalPosition({0, 0, 0});  // the player brings the tips back over the plug
    engine::Haptics::ResetCounts();
    Grab();
    EXPECT_EQ(engine::Haptics::Count(HapticType::Medium), 1);
    plug->GetTransform().SetPosition({0.003f, 0, 0});
    Frames(1);
    plug->GetTransform().SetPosition({0.006f, 0, 0});
    Frames(1);
    // One pulse is from the grab and one from passing 0.005 on the way from 0.003 to 0.006. Had
    // the earlier stretch of over 0.16 been remembered, the second pulse would be missing.
    EXPECT_EQ(engine::Haptics::Count(HapticType::Medium), 2) << "the count starts from 0 again";
}

TEST_F(TweezersTest, OfTwoPlugsUnderTheTipsTheLaterInTheListIsGrabbed) {
    // The plugs are only 0.004 units apart, so both lie under the tips and the order of the list
    // decides.
    Build({0, 0.004f});
    ShowTool();
    Grab();
    EXPECT_EQ(task->m_currLongBlackheads, plugs[1]);
    EXPECT_TRUE(plugs[1]->IsSelected());
    EXPECT_FALSE(plugs[0]->IsSelected());
    ASSERT_NE(tweezers->m_hintJoint, nullptr);
    EXPECT_EQ(tweezers->m_hintJoint->ConnectedBody(), plugs[1]->m_endRgBody);
    // Half a second of holding must neither switch to the other plug nor count as another grab.
    Frames(30);
    EXPECT_EQ(driver->trueAnswers, 1);
    EXPECT_EQ(engine::Haptics::Count(HapticType::Medium), 1);
}

TEST_F(TweezersTest, ReadyTipsOverBareSkinMoveTheHeadAndGrabNothing) {
    // The only plug is 0.3 units to the right, out of reach of tips at the centre.
    Build({0.3f});
    ShowTool();
    pointer.Press(CENTRE);
    Frames(2);
    EXPECT_TRUE(head->IsState(Head::STATE::IDLE)) << "the tips are still coming forward";
    Frames(10);
    EXPECT_TRUE(head->IsState(Head::STATE::TOOL_MOVING));
    EXPECT_EQ(task->GetCurrAcne(), nullptr);
    EXPECT_EQ(driver->trueAnswers, 0);
    EXPECT_EQ(tweezers->m_hintJoint, nullptr);
}

TEST_F(TweezersTest, WithAnotherToolInHandTheTaskDoesNothing) {
    Build();
    // The task is still activated, but with a thin pin in hand, so a press right over the plug has
    // to go unnoticed.
    ShowTool(Tool::ThinSpin);
    EXPECT_EQ(task->m_currTool, nullptr);
    pointer.Press(CENTRE);
    Frames(20);
    EXPECT_FALSE(plugs[0]->IsSelected());
    EXPECT_EQ(driver->trueAnswers, 0);
    EXPECT_EQ(engine::Haptics::Count(HapticType::Medium), 0);
}

TEST_F(TweezersTest, TheTweezersPulseLightlyForEveryFifteenThousandthsOfTheScreenTravelled) {
    Build({0.3f});
    ShowTool();
    pointer.Press(CENTRE);
    Frames(10);
    engine::Haptics::ResetCounts();
    struct Step {
        float widths;  // finger position right of the press
        int pulses;    // light pulses so far
    };
    // The limit is 0.015 widths: 0.014 is short of it and 0.0155 passes it. At 0.025 only 0.0095
    // has been travelled since that pulse, and at 0.032 it is 0.0165, enough for the second.
    const Step steps[] = {{0.01f, 0}, {0.014f, 0}, {0.0155f, 1}, {0.025f, 1}, {0.032f, 2}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.widths);
        pointer.MoveTo({CENTRE.x + s.widths * SCREEN_WIDTH, CENTRE.y});
        Frames(1);
        EXPECT_EQ(engine::Haptics::Count(HapticType::Light), s.pulses);
    }
    EXPECT_NEAR(tweezers->GetXOffset(), 0.032f, 1e-4f);
}

TEST_F(TweezersTest, AHingeAddedTwiceHoldsOnceAndLetsGoBeforeTheNextStep) {
    Build({0, 0.1f});
    engine::Rigidbody* first = plugs[0]->m_endRgBody;
    engine::Rigidbody* second = plugs[1]->m_endRgBody;
    Frames(1);  // the plugs' springs know their rest
    tweezers->m_jointTM->SetPosition({0.05f, 0.02f, 0});
    tweezers->AddJoint(first);
    // The second call takes over from the first: the hinge to the first body is given up, and
    // m_hintJoint holds the new one.
    tweezers->AddJoint(second);
    EXPECT_TRUE(testsupport::Near(second->Position(), {0.05f, 0.02f, 0}, 1e-5f)) << "moved onto the grip";
    // Body and transform are both checked before a frame has passed, so the move onto the grip has
    // to be immediate in both.
    EXPECT_TRUE(testsupport::Near(second->GetTransform().Position(), {0.05f, 0.02f, 0}, 1e-5f));
    engine::HingeJoint* joint = tweezers->m_hintJoint;
    ASSERT_NE(joint, nullptr);
    EXPECT_TRUE(joint->IsHolding());
    // The replaced hinge is counted only after a frame, when its removal has been carried out.
    Frames(1);
    EXPECT_EQ(rig.grip->Object().GetComponents<engine::HingeJoint>().size(), 1u);

    tweezers->DestroyJoint();
    EXPECT_FALSE(joint->IsHolding()) << "let go at once, not at the end of the frame";
    EXPECT_EQ(tweezers->m_hintJoint, nullptr);
    tweezers->DestroyJoint();  // nothing held: nothing to do
    // The end starts about 0.054 units from its root at 0.1, and half a second is enough for the
    // spring to bring it within 0.01.
    Frames(30);
    EXPECT_LT(glm::distance(second->Position(), plugs[1]->GetPos()), 0.01f) << "the spring pulls it home";
}

TEST_F(TweezersTest, SetUpListsTheChosenPlugsInChoiceOrder) {
    Build({0, 0.1f, 0.2f});
    for (int i = 0; i < 3; ++i) plugs[static_cast<size_t>(i)]->m_posIndex = i;
    // Build has already filled these lists. Emptying them means that whatever is found below was
    // put there by SetUp.
    task->m_currList.clear();
    task->m_acneEntities.clear();
    // A leftover weight from earlier use; a plug that is chosen must start again from 0.
    plugs[2]->SetBlendShape(60);
    task->SetUp(rig.pin.level);
    ASSERT_FALSE(task->m_currList.empty());
    ASSERT_EQ(task->m_longBlackheads.size(), task->m_currList.size());
    for (size_t i = 0; i < task->m_currList.size(); ++i) {
        SCOPED_TRACE(i);
        LongBlackheads* chosen = task->m_longBlackheads[i];
        // The two lists run in parallel: index i has to name the same object in both, once as a
        // LongBlackheads and once as an AcneEntity.
        EXPECT_EQ(static_cast<AcneEntity*>(chosen), task->m_currList[i]);
        EXPECT_TRUE(chosen->Object().ActiveSelf());
        EXPECT_EQ(chosen->m_skinnedMeshRenderer->GetBlendShapeWeight(0), 0);
    }
}

}  // namespace
