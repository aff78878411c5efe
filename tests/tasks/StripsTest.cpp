#include "gameplay/Head.h"
#include "gameplay/LevelEntity.h"
#include "gameplay/LevelManager.h"
#include "gameplay/MousePainter.h"
#include "gameplay/ToolHandler.h"
#include "gameplay/ToolMoveHelper.h"
#include "support/Checks.h"
#include "support/EngineFixture.h"
#include "support/RunProgram.h"
#include "support/StripRig.h"
#include "tasks/Blackheads.h"
#include "tasks/StripsTask.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/device/Haptics.h>
#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using testsupport::EngineTest;
using testsupport::FRAME;
using Tool = ToolEntity::Tool;

namespace {

const engine::Vector2 CENTRE = testsupport::SCREEN_CENTRE;  // the strip tool's tip lies under it

int FramesFor(float seconds) { return static_cast<int>(std::lround(seconds / FRAME)); }

int PaintedPixels(const engine::Texture& texture) {
    int count = 0;
    for (const engine::Color32& p : texture.Pixels()) count += p.a > 0 ? 1 : 0;
    return count;
}

class StripsTest : public EngineTest {
protected:
    StripsTest() {
        engine::Screen::SetSize(540, 960);
        engine::Haptics::SetBackend(&haptics);
        engine::Haptics::SetEnabled(true);
        engine::Haptics::ResetCounts();
    }
    ~StripsTest() override {
        engine::Haptics::SetBackend(nullptr);
        LevelManager::I = nullptr;
    }

    // The rig with blackheads at the given world points, set up and driven frame by frame like the level.
    void Build(std::initializer_list<engine::Vector2> plugs) {
        {
            engine::CreationBatch batch;
            rig = testsupport::BuildStripRig();
            for (engine::Vector2 p : plugs) blackheads.push_back(testsupport::AddBlackhead(rig, p.x, p.y));
            testsupport::StartPinDriver(rig.pin, rig.task, false);
        }
        rig.task->SetUp(rig.pin.level);
        rig.pin.handler->SetUp(nullptr);
        rig.pin.handler->ActivateTool(Tool::Strips, true);
        Frames(60);  // the tool slides fully in
    }

    // Presses at the tool and waits until the tool is ready to paint.
    void PressTool() {
        pointer.Press(CENTRE);
        for (int i = 0; i < 30 && !rig.pin.tool->IsToolReady(); ++i) Frames(1);
        ASSERT_TRUE(rig.pin.tool->IsToolReady());
    }

    // A plug under the tool sticks as soon as the tool is ready and the task switches to strip mode at
    // once, withdrawing the tool; the finger is then lifted.
    void ReachStripMode() {
        Build({{0, 0}});
        pointer.Press(CENTRE);
        for (int i = 0; i < 30 && !rig.task->IsStripsModeActivated(); ++i) Frames(1);
        ASSERT_TRUE(rig.task->IsStripsModeActivated());
        EXPECT_FALSE(rig.pin.tool->IsActivating());  // the withdrawn tool has let go of the finger
        pointer.Release();
        Frames(FramesFor(0.5f));  // longer than the hand must show before it may hide
    }

    // Pixels on screen per local unit of the sliding piece, along the screen's x.
    static float PixelsPerLocalUnit() {
        const float perMetre =
            LevelManager::GetScreenPos({1, 0, 0}).x - LevelManager::GetScreenPos({0, 0, 0}).x;
        return perMetre * testsupport::PEEL_SCALE;
    }

    // A press left of the peel effect on its screen row: the pull line then runs straight to the right.
    engine::Vector2 PeelStart() const {
        const engine::Vector3 effect = LevelManager::GetScreenPos(rig.task->m_flipEffectTM->Position());
        return {effect.x - 300, effect.y};
    }

    float PieceX() const { return rig.piece->LocalPosition().x; }
    Head* Face() const { return rig.pin.head; }

    engine::RecordingHapticBackend haptics;
    testsupport::StripRig rig;
    std::vector<Blackheads*> blackheads;
};

TEST_F(StripsTest, AStripTaskWithoutBlackheadsIsFinishedBeforeAnyPainting) {
    Build({});
    EXPECT_TRUE(rig.task->IsFinished());
    EXPECT_TRUE(rig.task->CanSkip());
    PressTool();
    Frames(FramesFor(7));
    EXPECT_FALSE(rig.task->IsStripsModeActivated());  // nothing to peel: the strip never shows
    EXPECT_FALSE(rig.task->m_flipMeshRenderer->Object().ActiveSelf());
}

TEST_F(StripsTest, AttachingGluesEachPlugToTheStripWithoutTurningIt) {
    Build({{0.5f, 0.5f}, {-0.7f, 0.3f}});
    engine::Transform& unturned = engine::CreateObject("Reference")->GetTransform();
    unturned.SetEulerAngles({20, 35, 50});  // as the plugs' graphics were made
    for (Blackheads* blackhead : blackheads) {
        engine::Transform& graphics = *blackhead->m_megaAttach->GetTransform().GetChild(0);
        EXPECT_LT(engine::math::Angle(graphics.Rotation(), unturned.Rotation()), 0.01f);
        EXPECT_TRUE(blackhead->m_megaAttach->IsAttached());
        EXPECT_FALSE(blackhead->IsAttached());  // glued to the strip, but not yet stuck by the glue
    }
    // The plugs ride on the strip: moving the strip takes them along.
    const engine::Vector3 before = blackheads[0]->m_megaAttach->GetTransform().Position();
    rig.task->m_megaModify->GetTransform().SetPosition({0.1f, -0.2f, 0});
    Frames(1);
    EXPECT_TRUE(testsupport::Near(blackheads[0]->m_megaAttach->GetTransform().Position(),
                                  before + engine::Vector3(0.1f, -0.2f, 0), 1e-4f));
}

TEST_F(StripsTest, TwoPlugsLeftStickAutomaticallyAfterSixSecondsOfPaintingAndLiftingRestartsTheWait) {
    Build({{0, 0}, {0.6f, 0.6f}, {-0.6f, 0.6f}});
    PressTool();
    Frames(1);
    ASSERT_TRUE(blackheads[0]->IsAttached());  // under the tool's tip
    ASSERT_EQ(rig.task->m_currList.size(), 2u);
    EXPECT_NEAR(rig.task->GetPercentage(), 1.0f / 3, 1e-5f);

    Frames(FramesFor(5.9f));
    EXPECT_FALSE(rig.task->IsStripsModeActivated());
    pointer.Release();  // the tool is no longer painting: the six seconds start again
    Frames(FramesFor(1));
    PressTool();
    Frames(FramesFor(5.8f));
    EXPECT_FALSE(rig.task->IsStripsModeActivated());
    EXPECT_EQ(rig.task->m_currList.size(), 2u);

    Frames(FramesFor(0.3f));
    EXPECT_TRUE(rig.task->IsStripsModeActivated());
    EXPECT_TRUE(rig.task->m_currList.empty());
    for (Blackheads* blackhead : blackheads) EXPECT_TRUE(blackhead->IsAttached());
    EXPECT_FLOAT_EQ(rig.task->GetPercentage(), 1);
    EXPECT_TRUE(rig.pin.mover->IsMovingOut());  // the tool withdraws
    EXPECT_FALSE(rig.task->IsFinished());       // the strip is still to be peeled
}

TEST_F(StripsTest, PaintedGlueSticksAPlugOnlyAfterAReadBackAndReadBacksComeAtMostEveryTwoSeconds) {
    Build({{0.5f, 0.5f}, {-0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}});
    rig.mousePainter->SetEnabled(true);
    ASSERT_TRUE(rig.mousePainter->PaintAt(blackheads[0]->GetPos()));
    PressTool();
    while (engine::Time::GameTime() < 1.9f) Frames(1);
    EXPECT_FALSE(blackheads[0]->IsAttached());  // painted, but no copy of the paint yet

    while (engine::Time::GameTime() < 2.1f) Frames(1);
    EXPECT_TRUE(blackheads[0]->IsAttached());
    EXPECT_FALSE(blackheads[1]->IsAttached());
    EXPECT_EQ(rig.task->m_currList.size(), 3u);

    ASSERT_TRUE(rig.mousePainter->PaintAt(blackheads[1]->GetPos()));
    while (engine::Time::GameTime() < 3.9f) Frames(1);
    EXPECT_FALSE(blackheads[1]->IsAttached());  // judged on the copy of two seconds ago

    // No read-back while the tool is lifted, however long; the next comes as soon as it paints again.
    pointer.Release();
    while (engine::Time::GameTime() < 6) Frames(1);
    EXPECT_FALSE(blackheads[1]->IsAttached());
    PressTool();
    Frames(1);
    EXPECT_TRUE(blackheads[1]->IsAttached());
    EXPECT_FALSE(blackheads[2]->IsAttached());
}

TEST_F(StripsTest, StripModeShowsThePeelWithExactlyThePaintedTexturesAndTheSwipeHand) {
    ReachStripMode();
    const engine::MaterialPtr peel = rig.task->m_flipMeshRenderer->SharedMaterial();
    EXPECT_EQ(peel->MainTexture(), rig.paint);
    EXPECT_EQ(peel->GetTexture(engine::Material::BUMP_MAP), rig.bump);
    EXPECT_TRUE(rig.task->m_flipMeshRenderer->Object().ActiveSelf());
    EXPECT_TRUE(rig.task->m_flipEffectTM->Object().ActiveSelf());
    EXPECT_FALSE(rig.task->m_paintMeshRenderer->IsEnabled());
    EXPECT_FALSE(rig.surface->IsEnabled());
    EXPECT_TRUE(rig.hand->IsShowing());
    EXPECT_EQ(rig.hand->m_animator->CurrentState(), HandTUTHandler::DOWN_ANIM);
}

TEST_F(StripsTest, PullingHidesTheHandAtAQuarterAndReleasingBeforeTheEndEasesTheStripBack) {
    ReachStripMode();
    const engine::Vector2 start = PeelStart();
    const float unit = PixelsPerLocalUnit();
    pointer.Press(start);
    Frames(1);
    pointer.MoveTo({start.x + 0.11f * unit, start.y});
    Frames(1);
    EXPECT_NEAR(PieceX(), 0.4f - 1.25f * 0.11f, 2e-3f);
    EXPECT_TRUE(rig.hand->IsShowing());
    EXPECT_TRUE(Face()->IsState(Head::STATE::PAIN));

    pointer.MoveTo({start.x + 0.125f * unit, start.y});
    Frames(1);
    EXPECT_FALSE(rig.hand->IsShowing());
    pointer.MoveTo({start.x + 0.62f * unit, start.y});
    Frames(1);
    EXPECT_NEAR(PieceX(), 0.4f - 1.25f * 0.62f, 2e-3f);
    EXPECT_FALSE(rig.task->m_isStripsEnd);

    pointer.Release();
    const float released = PieceX();
    Frames(10);
    EXPECT_NEAR(PieceX(), released + 10 * StripsTask::RELEASE_SPEED * FRAME, 1e-4f);
    EXPECT_TRUE(Face()->IsState(Head::STATE::IDLE));
    Frames(FramesFor(1));
    EXPECT_FLOAT_EQ(PieceX(), StripsTask::RELEASED_X);
    EXPECT_FALSE(rig.task->IsFinished());
}

TEST_F(StripsTest, APullBackwardsPeelsJustAsFarButWithoutPulses) {
    struct Case {
        const char* name;
        float direction;  // +1 toward the peel effect, -1 away from it
        int pulses;
        float lean;       // degrees turned from the touch-down heading: 8.8 % of a width off the line
        float tolerance;  // the lean moves the strip piece off the surface's depth a little
    };
    const Case cases[] = {{"backwards", -1, 0, -8.8f, 4e-3f}, {"forwards", 1, 8, 0, 2e-3f}};
    ReachStripMode();
    const engine::Vector2 start = PeelStart();
    const float step = 0.011f * 540;  // just over the 1 % of screen width between two pulses
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Haptics::ResetCounts();
        pointer.Press(start);
        Frames(1);
        for (int i = 1; i <= 8; ++i) {
            pointer.MoveTo({start.x + c.direction * step * static_cast<float>(i), start.y});
            Frames(1);
        }
        EXPECT_EQ(engine::Haptics::Count(engine::HapticType::Medium), c.pulses);
        EXPECT_NEAR(PieceX(), 0.4f - 1.25f * 8 * step / PixelsPerLocalUnit(), c.tolerance);
        const float heading = rig.task->m_orgRot.y + c.lean;
        EXPECT_NEAR(std::remainder(rig.task->m_flipEffectTM->LocalEulerAngles().y - heading, 360.0f), 0,
                    0.05f);
        pointer.Release();
        Frames(FramesFor(1));
    }
}

TEST_F(StripsTest, AfterTheEndTheStripSlidesOffIgnoringTouchesAndTakesTheStuckPlugsAlong) {
    ReachStripMode();
    const engine::Vector2 start = PeelStart();
    pointer.Press(start);
    Frames(1);
    pointer.MoveTo({start.x + 0.65f * PixelsPerLocalUnit(), start.y});
    Frames(1);
    ASSERT_TRUE(rig.task->m_isStripsEnd);
    EXPECT_EQ(Face()->m_animator->CurrentState(), "END_PAIN");
    const engine::Quaternion turn = rig.task->m_flipEffectTM->LocalRotation();

    pointer.Release();
    pointer.Press({100, 100});  // a new touch changes nothing any more
    float previous = PieceX();
    int frames = 0;
    while (!rig.task->IsFinished() && frames < 60) {
        pointer.MoveTo({100 + 10.0f * static_cast<float>(frames), 100});
        Frames(1);
        ++frames;
        if (rig.task->IsFinished()) break;
        EXPECT_NEAR(PieceX(), previous - StripsTask::SLIDE_OFF_SPEED * FRAME, 1e-4f);
        EXPECT_GE(previous, StripsTask::SLIDE_OFF_X);
        previous = PieceX();
    }
    EXPECT_TRUE(rig.task->IsFinished());
    EXPECT_LT(PieceX(), StripsTask::SLIDE_OFF_X);
    EXPECT_GE(frames, 9);  // from about -0.41 at 4 units per second
    EXPECT_EQ(rig.task->m_flipEffectTM->LocalRotation(), turn);
    EXPECT_FALSE(rig.task->m_flipMeshRenderer->Object().ActiveSelf());
    EXPECT_FALSE(rig.task->m_flipEffectTM->Object().ActiveSelf());
    EXPECT_FALSE(blackheads[0]->m_megaAttach->Object().ActiveSelf());
    EXPECT_TRUE(blackheads[0]->Object().ActiveSelf());
}

TEST_F(StripsTest, TheMousePainterPaintsThroughItsTexturePainterOnlyWhileEnabled) {
    Build({{0.5f, 0.5f}, {-0.5f, 0.5f}, {0.5f, -0.5f}});
    rig.mousePainter->SetEnabled(false);
    EXPECT_FALSE(rig.mousePainter->PaintAt({0.3f, 0.3f, 0}));
    EXPECT_EQ(PaintedPixels(*rig.paint), 0);
    rig.mousePainter->SetEnabled(true);
    EXPECT_TRUE(rig.mousePainter->PaintAt({0.3f, 0.3f, 0}));
    EXPECT_GT(
        rig.paint->GetPixelBilinear(testsupport::StripUv(0.3f, 0.3f).x, testsupport::StripUv(0.3f, 0.3f).y).a,
        0.9f);
}

// The whole level drives the strip task: it paints under the tool only until strip mode starts.
class StripsInLevelTest : public StripsTest {
protected:
    StripsInLevelTest() {
        m_store = engine::PreferenceStore::Open(m_folder.Path() / "prefs.db").store;
        engine::Prefs::Install(m_store.get());
    }
    ~StripsInLevelTest() override { engine::Prefs::Install(nullptr); }

    testsupport::TempDir m_folder;
    std::unique_ptr<engine::PreferenceStore> m_store;
};

TEST_F(StripsInLevelTest, TheLevelPaintsUnderTheToolOnlyBeforeStripMode) {
    {
        engine::CreationBatch batch;
        rig = testsupport::BuildStripRig();
        for (float x : {0.6f, -0.6f, 0.9f}) blackheads.push_back(testsupport::AddBlackhead(rig, x, 0.6f));
        rig.pin.controller->Object().SetActive(true);
    }
    Frames(60);  // the level starts and the tool slides in
    ASSERT_EQ(rig.pin.level->m_stripsTask, rig.task);
    EXPECT_TRUE(rig.mousePainter->IsEnabled());
    EXPECT_EQ(PaintedPixels(*rig.paint), 0);

    PressTool();
    Frames(1);
    const engine::Vector3 tip = rig.pin.tool->GetToolMarker()->Position();
    const engine::Vector2 uv = testsupport::StripUv(tip.x, tip.y);
    EXPECT_GT(rig.paint->GetPixelBilinear(uv.x, uv.y).a, 0.9f);

    rig.task->ActivateStripMode();
    rig.paint->Clear({0, 0, 0, 0});
    ASSERT_TRUE(rig.pin.tool->IsToolReady());
    Frames(10);
    EXPECT_EQ(PaintedPixels(*rig.paint), 0);
}

}  // namespace
