/*
 * Plays a pin tool, its task and its pimples through simulated presses, drags and fixed frames,
 * then checks where the pin sits, when it becomes ready, how deep it goes and which haptic pulses
 * are recorded. ThinPinTest wires a whole scene: Build comes first, pimples are added next,
 * ShowPin slides the tool in, and presses and Frames then drive the logic. Timing is counted in
 * frames of a sixtieth of a second. ScreenTargetTest needs neither tool nor task; it calls
 * OnUpdate and Contains on single areas by hand, with a bare object in the tool's place.
 */
#include "effects/CombineEffect.h"
#include "gameplay/AcneEntity.h"
#include "gameplay/CameraFollow.h"
#include "gameplay/Character.h"
#include "gameplay/Head.h"
#include "gameplay/LevelEntity.h"
#include "gameplay/LevelManager.h"
#include "gameplay/TargetEntity.h"
#include "gameplay/ToolHandler.h"
#include "gameplay/ToolMoveHelper.h"
#include "support/EngineFixture.h"
#include "support/PinRig.h"
#include "tasks/ThinPinScreenTarget.h"
#include "tasks/ThinPinTask.h"
#include "tasks/ThinPinTool.h"
#include "tasks/XRayScreenTarget.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/device/Haptics.h>
#include <engine/fx/ParticleSystem.h>
#include <engine/physics/Collider.h>
#include <engine/render/Camera.h>

#include <gtest/gtest.h>

#include <vector>

using testsupport::EngineTest;
using testsupport::FRAME;
using Tool = ToolEntity::Tool;

namespace {

const engine::Vector2 CENTRE = testsupport::SCREEN_CENTRE;

// The constructor makes only global settings. The scene pointers stay null until a test calls
// Build, which lets the test pick the tool kind or leave out the nose.
class ThinPinTest : public EngineTest {
protected:
    ThinPinTest() {
        // A width of 540 turns screen fractions into pixels in the tests: 0.03 widths is 16.2
        // pixels.
        engine::Screen::SetSize(540, 960);
        engine::Haptics::SetBackend(&haptics);
        engine::Haptics::SetEnabled(true);
        engine::Haptics::ResetCounts();
    }
    ~ThinPinTest() override {
        // The backend is a member of this fixture, so the global pointer to it is cleared here,
        // before the member is destroyed.
        engine::Haptics::SetBackend(nullptr);
        // This static pointer would otherwise carry the manager of a finished test into the next
        // one.
        LevelManager::I = nullptr;
    }

    // The batch stays open until Build returns, so the rig, the task, the effect and the driver
    // are all wired up before it closes.
    void Build(Tool kind = Tool::ThinSpin, bool withNose = true) {
        engine::CreationBatch batch;
        const testsupport::PinRig rig = testsupport::BuildPinRig(kind, withNose, true);
        controller = rig.controller;
        camera = rig.camera;
        level = rig.level;
        head = rig.head;
        handler = rig.handler;
        tool = rig.tool;
        mover = rig.mover;

        engine::SceneObject* taskObj = engine::CreateObject("ThinPinTask");
        task = taskObj->AddComponent<ThinPinTask>();
        // The task stays a ThinSpin task whatever kind is: Build(Tool::Shavers) pairs a shaver
        // with it.
        task->m_type = Tool::ThinSpin;
        engine::SceneObject* effectObj = engine::CreateObject("FinishEffect");
        effect = effectObj->AddComponent<CombineEffect>();
        auto* sparks = effectObj->AddComponent<engine::ParticleSystem>();
        // With no play on awake, no looping and a rate of 0, the burst of four at time 0 is all
        // there is, so a playing effect means that a removal started it.
        sparks->Main().playOnAwake = false;
        sparks->Main().looping = false;
        sparks->Main().duration = 5;  // outlives both removals
        sparks->Main().startLifetime = 5;
        sparks->Emission().rateOverTime = 0;
        sparks->Emission().bursts = {{0.0f, 4}};
        effect->OnValidate();
        task->m_acneFinishEffect = effect;

        testsupport::StartPinDriver(rig, task, true);
    }

    // A pimple on the nose surface at (x, y), chosen for this level.
    AcneEntity* AddPimple(float x, float y) {
        return testsupport::AddChosenTarget<AcneEntity>(task, x, y, "Pimple");
    }

    // Makes the pin current and lets it slide fully in.
    void ShowPin() {
        handler->SetUp(nullptr);
        handler->ActivateTool(tool->m_tool, true);
        Frames(60);
        // A failed ASSERT leaves only this helper, not the test that called it; the calling test
        // would carry on with a pin that is not in place.
        ASSERT_TRUE(mover->IsFullIn());
    }

    // The local z of the graphics; larger is further in, from RETRACTED_DEPTH up to PUSH_DEPTH.
    float Depth() const { return tool->m_thinPinHolderGraphics->LocalPosition().z; }

    engine::RecordingHapticBackend haptics;
    LevelManager* controller = nullptr;
    CameraFollow* camera = nullptr;
    LevelEntity* level = nullptr;
    Head* head = nullptr;
    ToolHandler* handler = nullptr;
    ThinPinTool* tool = nullptr;
    ToolMoveHelper* mover = nullptr;
    ThinPinTask* task = nullptr;
    CombineEffect* effect = nullptr;
};

TEST_F(ThinPinTest, TheTipRayPutsThePinOnTheNoseFacingIntoIt) {
    Build();
    ShowPin();
    // No finger has touched the screen yet, so the tool is still where the rig put it and its ray
    // meets the nose at the origin.
    const engine::Vector3 placed = tool->m_thinPinHolder->Position();
    EXPECT_NEAR(placed.x, 0, 1e-3f);
    EXPECT_NEAR(placed.y, 0, 1e-3f);
    EXPECT_NEAR(placed.z, 0, 1e-3f);
    const engine::Vector3 forward = tool->m_thinPinHolder->Forward();
    EXPECT_NEAR(forward.z, 1, 1e-3f);  // the negated surface normal points into the nose
}

TEST_F(ThinPinTest, ARayThatHitsNothingLeavesThePinHolderWhereItWas) {
    Build(Tool::ThinSpin, false);
    const engine::Vector3 before = tool->m_thinPinHolder->LocalPosition();
    const engine::Quaternion turn = tool->m_thinPinHolder->LocalRotation();
    ShowPin();
    // Compared exactly, without a tolerance: after 60 frames of rays that hit nothing, the pose
    // must not have been written with even a slightly different value.
    EXPECT_EQ(tool->m_thinPinHolder->LocalPosition(), before);
    EXPECT_EQ(tool->m_thinPinHolder->LocalRotation(), turn);
}

// A finger that runs on past the nose's rim leaves the pin at the rim (sliding along it), and the pin comes
// back with the finger's first step back instead of after the whole overshoot has been undone.
TEST_F(ThinPinTest, APinDraggedPastTheRimStaysThereAndComesBackWithTheFirstStepBack) {
    Build();
    engine::Transform* nose = nullptr;
    for (engine::Collider* collider : engine::FindObjectsOfType<engine::Collider>())
        if (collider->Object().Name() == "Nose") nose = &collider->GetTransform();
    ASSERT_NE(nose, nullptr);
    nose->Object().GetComponent<engine::BoxCollider>()->SetSize(
        {0.2f, 0.2f, 0.1f});  // a nose a third of the view
    ShowPin();
    // The pin is measured in screen pixels so that it can be compared directly with the finger's
    // path.
    const auto tipX = [&] { return LevelManager::GetScreenPos(tool->m_thinPinHolder->Position()).x; };

    // Thirty steps of (20, 2) take the finger 600 pixels right and 60 up. Half the screen is only
    // 270 wide, so it ends well beyond the right edge.
    engine::Vector2 finger = CENTRE;
    pointer.Press(finger);
    Frames(1);
    for (int i = 0; i < 30; ++i) {  // right and a little up, far past the rim
        finger += engine::Vector2{20, 2};
        pointer.MoveTo(finger);
        Frames(1);
    }
    const float atRim = tipX();
    EXPECT_LT(atRim, 540) << "the pin stays on the nose";
    const float heldY = LevelManager::GetScreenPos(tool->m_thinPinHolder->Position()).y;
    EXPECT_GT(heldY, CENTRE.y + 20) << "the step's upward part still moved it along the rim";

    // The finger is still far off the screen after this step. A pin that followed the finger's
    // absolute position would stay at the rim, so a move of over 10 pixels shows that it follows
    // the finger's steps.
    finger -= engine::Vector2{30, 0};
    pointer.MoveTo(finger);
    Frames(1);
    EXPECT_LT(tipX(), atRim - 10) << "one step back moves the pin back";
    pointer.Release();
    Frames(1);
}

TEST_F(ThinPinTest, APressOverAPimpleSqueezesItOnlyOnceThePinIsReadyATenthOfASecondLater) {
    Build();
    AcneEntity* pimple = AddPimple(0, 0);
    ShowPin();
    EXPECT_EQ(Depth(), ThinPinTool::RETRACTED_DEPTH);
    pointer.Press(CENTRE);
    Frames(5);  // 0.083 s of the 0.1 s the pin needs to come forward
    EXPECT_TRUE(tool->IsActivating());
    EXPECT_FALSE(tool->IsToolReady());
    EXPECT_EQ(pimple->m_currFactor, 0);
    EXPECT_FALSE(pimple->m_isSelected);
    // Eight frames since the press make 0.133 s, which is past the 0.1 s limit, so the squeeze has
    // begun but is only a frame or two old.
    Frames(3);
    EXPECT_TRUE(tool->IsToolReady());
    EXPECT_GT(pimple->m_currFactor, 0);
    EXPECT_TRUE(pimple->m_isSelected);
    EXPECT_EQ(engine::Haptics::Count(engine::HapticType::Medium), 1);  // once, on selection
    EXPECT_TRUE(head->IsState(Head::STATE::PAIN));
}

// No pimple is added, so the task has nothing to squeeze and the progress comes from the direct
// OnActivating call alone.
TEST_F(ThinPinTest, ThePinPushesInWithTheProgressAndRetractsWhenReleased) {
    Build();
    ShowPin();
    pointer.Press(CENTRE);
    Frames(10);
    tool->OnActivating(1);  // as if a target under the pin were fully squeezed
    tool->OnUpdate();
    Frames(1);
    EXPECT_GT(Depth(), 0);
    EXPECT_LE(Depth(), ThinPinTool::PUSH_DEPTH);

    pointer.Release();
    Frames(1);
    EXPECT_FALSE(tool->IsToolReady());
    Frames(3);  // 0.05 s at 0.75 per second: 0.0375 back
    // The release frame already retracts, which makes four frames in all: 0.75 / 60 is 0.0125 a
    // frame, so 0.05 back from the full push.
    EXPECT_NEAR(Depth(), ThinPinTool::PUSH_DEPTH - 4 * ThinPinTool::RETRACT_RATE * FRAME, 1e-4f);
    // Ten more frames could take off another 0.125, so this also checks that the pin stops at its
    // retracted depth instead of running past it.
    Frames(10);
    EXPECT_FLOAT_EQ(Depth(), ThinPinTool::RETRACTED_DEPTH);
}

TEST_F(ThinPinTest, AReadyShaverHeldStillPulsesEveryTwoHundredthsAndAHalf) {
    Build(Tool::Shavers);
    ShowPin();
    pointer.Press(CENTRE);
    Frames(10);  // ready
    engine::Haptics::ResetCounts();
    // One second holds 40 periods of 0.025 s. The count is 30 because the time left over after a
    // pulse is not carried into the next wait.
    Frames(60);
    // 0.025 s is one and a half frames at 60 frames a second: a pulse on every other frame.
    EXPECT_EQ(engine::Haptics::Count(engine::HapticType::Light), 30);
}

TEST_F(ThinPinTest, AReadyThinPinPulsesOnlyWhenTheFingerTravelsTwoHundredthsOfTheScreen) {
    Build(Tool::ThinSpin);
    ShowPin();
    pointer.Press(CENTRE);
    Frames(10);
    engine::Haptics::ResetCounts();
    Frames(60);
    EXPECT_EQ(engine::Haptics::Count(engine::HapticType::Light), 0);  // held still
    pointer.MoveTo({CENTRE.x + 0.015f * 540, CENTRE.y});
    Frames(1);
    EXPECT_EQ(engine::Haptics::Count(engine::HapticType::Light), 0);  // 0.015 widths so far
    // This step is again 0.015 widths, below the limit by itself. The pulse comes because travel
    // adds up over frames: 0.015 + 0.015 is 0.03, past 0.02.
    pointer.MoveTo({CENTRE.x + 0.03f * 540, CENTRE.y});
    Frames(1);
    EXPECT_EQ(engine::Haptics::Count(engine::HapticType::Light), 1);
    EXPECT_TRUE(head->IsState(Head::STATE::TOOL_MOVING));
    EXPECT_NEAR(tool->GetXOffset(), 0.03f, 1e-4f);  // one screen width per local unit
}

TEST_F(ThinPinTest, ARemovedPimpleGivesWayWithAPulseABumpAndTheFinishEffectOnlyOncePerLifetime) {
    Build();
    AcneEntity* first = AddPimple(0, 0);
    AcneEntity* second = AddPimple(0.004f, 0);
    // The turn tells the two pimples apart later, when the effect's rotation is compared.
    second->GetTransform().SetEulerAngles({0, 0, 45});
    ShowPin();
    pointer.Press(CENTRE);
    // Eight frames bring the pin forward, and the rest is the number of frames that progress needs
    // to run from 0 to 1 at SPEED_FACTOR per second.
    Frames(8 + static_cast<int>(1 / (AcneEntity::SPEED_FACTOR * FRAME)));
    // The later pimple in the list is the one squeezed; it is removed after its full progress.
    EXPECT_EQ(task->m_currList.size(), 1u);
    EXPECT_EQ(task->m_currList.front(), first);
    EXPECT_EQ(engine::Haptics::Count(engine::HapticType::Default), 1);
    EXPECT_EQ(camera->m_shakeTimer, 1);
    EXPECT_TRUE(effect->IsPlaying());

    // The remaining pimple was not squeezed while the other was there, so it needs a full run of
    // its own. The two extra frames cover the fraction that the cast to int drops.
    Frames(static_cast<int>(1 / (AcneEntity::SPEED_FACTOR * FRAME)) + 2);
    EXPECT_TRUE(task->IsFinished());
    EXPECT_EQ(engine::Haptics::Count(engine::HapticType::Default), 2);
    // Still playing from the first removal: not replayed here, but turned to the second pimple.
    EXPECT_EQ(effect->m_followObj.Get(), &second->Object());
    // The variable first is the pimple removed last. It is not turned, while the other stands at
    // 45 degrees, so a match here means the effect took the rotation of the latest removal even
    // though it still follows the earlier one.
    EXPECT_LT(engine::math::Angle(effect->GetTransform().Rotation(), first->GetTransform().Rotation()),
              1e-3f);
}

TEST_F(ThinPinTest, LeavingAPimpleForBareSkinUnselectsItAndCalmsTheFace) {
    Build();
    AcneEntity* pimple = AddPimple(0, 0);
    ShowPin();
    pointer.Press(CENTRE);
    Frames(10);
    ASSERT_TRUE(pimple->m_isSelected);
    pointer.MoveTo({CENTRE.x + 0.2f * 540, CENTRE.y});
    Frames(2);
    EXPECT_FALSE(pimple->m_isSelected);
    EXPECT_EQ(task->GetCurrAcne(), nullptr);
    // The finger jumps in the first frame and rests in the second, so either state is accepted;
    // what matters is that PAIN is over.
    EXPECT_TRUE(head->IsState(Head::STATE::IDLE) || head->IsState(Head::STATE::TOOL_MOVING));
}

// Tests areas of the interface without a level. The weapon is a plain object in the world that
// Contains sees through the main camera, while the areas themselves are placed in screen pixels.
class ScreenTargetTest : public EngineTest {
protected:
    // Builds an area of type T whose rim marker lies radius pixels from its centre. For a radius
    // of 50 the marker's local offset is 25, which the scale of 2 brings back to 50. Fields that
    // belong to one type of area are set by the test afterwards.
    template <class T> T* MakeArea(engine::Vector3 centre, float radius) {
        engine::CreationBatch batch;
        engine::SceneObject* object = engine::CreateObject("Area");
        object->GetTransform().SetPosition(centre);
        object->GetTransform().SetLocalScale(engine::Vector3(2));
        auto* area = object->AddComponent<T>();
        area->m_target = &object->GetTransform();
        area->m_RadiusMarker = &engine::CreateObject("Rim", &object->GetTransform())->GetTransform();
        area->m_RadiusMarker->SetLocalPosition({radius / 2, 0, 0});  // the centre is scaled by 2
        return area;
    }
    ScreenTargetTest() {
        engine::Screen::SetSize(540, 960);
        engine::Haptics::SetBackend(&haptics);
        engine::Haptics::SetEnabled(true);
        engine::Haptics::ResetCounts();
        engine::SceneObject* cameraObj = engine::CreateObject("Camera");
        // The camera is tagged as the main one and stands one unit in front of the origin, so a
        // weapon at the origin appears at (270, 480).
        cameraObj->SetTag(engine::Camera::MAIN_CAMERA_TAG);
        cameraObj->GetTransform().SetPosition({0, 0, -1});
        cameraObj->AddComponent<engine::Camera>();
        weapon = engine::CreateObject("Weapon");
    }
    ~ScreenTargetTest() override { engine::Haptics::SetBackend(nullptr); }

    engine::RecordingHapticBackend haptics;
    engine::SceneObject* weapon = nullptr;
};

TEST_F(ScreenTargetTest, PressingEveryFrameShrinksTheAreaToSeventyPercentByHalvingTheGap) {
    auto* area = MakeArea<ScreenTarget>({270, 480, 0}, 50);
    area->OnUpdate(true);
    // The target is 0.7 of the starting scale of 2, so the gap is 0.6. Half of it goes in one
    // call: 2 - 0.3 = 1.7.
    EXPECT_FLOAT_EQ(area->GetTransform().LocalScale().x, 2 * 0.85f);
    // Thirty more halvings shrink the gap to less than a billionth, far below the tolerance.
    for (int i = 0; i < 30; ++i) area->OnUpdate(true);
    EXPECT_NEAR(area->GetTransform().LocalScale().x, 2 * ScreenTarget::PRESSED_SCALE, 1e-5f);
    for (int i = 0; i < 30; ++i) area->OnUpdate(false);
    EXPECT_NEAR(area->GetTransform().LocalScale().x, 2, 1e-5f);
    EXPECT_NEAR(area->GetRadius(), 50, 1e-3f);  // measured in the interface's pixels
}

TEST_F(ScreenTargetTest, AThinPinAreaPulsesOnEverySeventhHundredthOfDwell) {
    auto* area = MakeArea<ThinPinScreenTarget>({270, 480, 0}, 40);
    weapon->GetTransform().SetPosition({0, 0, 0});  // seen through the screen centre
    EXPECT_TRUE(area->Contains(weapon));
    EXPECT_EQ(engine::Haptics::Count(engine::HapticType::Selection), 1);
    std::vector<int> pulsedAt;
    for (int i = 0; i < 90; ++i) {
        Frames(1);
        const int before = engine::Haptics::Count(engine::HapticType::Light);
        // The count is read just before and just after this call, so a pulse is tied to the value
        // m_tapticCount has at that moment.
        area->OnUpdate(true);
        if (engine::Haptics::Count(engine::HapticType::Light) > before)
            pulsedAt.push_back(area->m_tapticCount);
    }
    ASSERT_FALSE(pulsedAt.empty());
    for (int count : pulsedAt) EXPECT_EQ(count % 7, 0) << count;
    EXPECT_GE(pulsedAt.front(), 14);
    // The loop lasts 1.5 s, or 150 hundredths, yet the last pulse comes no later than 98, which is
    // 14 times 7: the pulsing ends within the first second.
    EXPECT_LE(pulsedAt.back(), 98);
    EXPECT_TRUE(area->Contains(weapon));
    EXPECT_EQ(engine::Haptics::Count(engine::HapticType::Selection), 1);  // still inside: no new entry

    area->OnUpdate(false);  // the finger lifted
    // Lifting the finger clears the dwell: -1 marks the weapon as not seen, and the count begins
    // again from 0.
    EXPECT_EQ(area->m_timeSinceSeen, -1);
    EXPECT_EQ(area->m_tapticCount, 0);
    weapon->GetTransform().SetPosition({0.5f, 0, 0});
    EXPECT_FALSE(area->Contains(weapon));
}

TEST_F(ScreenTargetTest, AnXRayWindowHeldForOneSecondSucceedsOnceThenResets) {
    auto* area = MakeArea<XRayScreenTarget>({270, 480, 0}, 40);
    // The window is centred on the area: 200 + 140 / 2 = 270 and 400 + 160 / 2 = 480.
    area->m_xrayRect = engine::Rect{200, 400, 140, 160};
    engine::SceneObject* gaugeHolder = engine::CreateObject("GaugeHolder");
    area->m_percentageHolder = &gaugeHolder->GetTransform();
    area->m_percentageSlider = engine::CreateObject("Gauge", &gaugeHolder->GetTransform());
    weapon->GetTransform().SetPosition({0, 0, 0});

    int successes = 0;
    int firstSuccessFrame = -1;
    // Contains is asked before the frame runs, so the index equals the number of frames already
    // held. Eighty frames are enough for one success at 60 but too few for a second one at 120.
    for (int frame = 0; frame < 80; ++frame) {
        if (area->Contains(weapon)) {
            ++successes;
            if (firstSuccessFrame < 0) firstSuccessFrame = frame;
            EXPECT_FALSE(area->Contains(weapon));  // the gauge was reset by the success
        }
        Frames(1);
        area->OnUpdate(true);
    }
    EXPECT_EQ(successes, 1);
    EXPECT_GE(firstSuccessFrame, 60);
    EXPECT_EQ(engine::Haptics::Count(engine::HapticType::Success), 1);
    EXPECT_NEAR(gaugeHolder->GetTransform().Position().x, 270, 0.5f);  // the gauge follows the tool

    weapon->GetTransform().SetPosition({2, 0, 0});  // far outside the window
    // Called for its effect on the area, so the result is ignored. The gauge had been filling
    // again since the success, and the following update has to hide and empty it.
    area->Contains(weapon);
    area->OnUpdate(true);
    EXPECT_FALSE(area->m_percentageSlider->ActiveSelf());
    EXPECT_EQ(area->m_percentageFill, 0);
}

}  // namespace
