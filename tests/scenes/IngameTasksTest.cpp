// The strip, tweezers, shaver and vacuum tasks as the level scene builds them: their candidates on the
// nose, the geometry their rules rely on, and a level of each tool played to its end by the bot.

#include "scenes/IngameTasks.h"

#include "gameplay/LevelEntity.h"
#include "gameplay/MousePainter.h"
#include "gameplay/ToolHandler.h"
#include "scenes/ToolModels.h"
#include "startup/Autoplay.h"
#include "support/IngameFixture.h"
#include "tasks/Blackheads.h"
#include "tasks/HairAcne.h"
#include "tasks/LongBlackheads.h"
#include "tasks/MinorAcne.h"
#include "tasks/ShaversTask.h"
#include "tasks/StripsTask.h"
#include "tasks/TestStickVacuum.h"
#include "tasks/TweezersTask.h"
#include "tasks/TweezersTool.h"
#include "tasks/VacuumTask.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/deform/DeformAttach.h>
#include <engine/deform/DeformableMesh.h>
#include <engine/paint/TexturePainter.h>
#include <engine/physics/Physics.h>
#include <engine/render/Animator.h>
#include <engine/render/Camera.h>
#include <engine/render/Renderer.h>
#include <engine/render/SkinnedMeshRenderer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

namespace {

using Tool = ToolEntity::Tool;

// Uses the fixture's default start, unlike the classes below, which hand it a number of levels
// won.
class IngameTasksTest : public testsupport::IngameFixture {};

TEST_F(IngameTasksTest, EveryTaskOffersATargetOfItsKindOnEachSpotOfTheNose) {
    struct Case {
        Tool kind;
        // A plain function pointer is enough because the lambdas below capture nothing. Each wraps
        // a dynamic_cast, so a class derived from the named one passes as well.
        bool (*isKind)(AcneEntity*);
    };
    const Case cases[] = {
        {Tool::Strips, [](AcneEntity* a) { return dynamic_cast<Blackheads*>(a) != nullptr; }},
        {Tool::Tweezers, [](AcneEntity* a) { return dynamic_cast<LongBlackheads*>(a) != nullptr; }},
        {Tool::Shavers, [](AcneEntity* a) { return dynamic_cast<HairAcne*>(a) != nullptr; }},
        {Tool::Vacuum, [](AcneEntity* a) { return dynamic_cast<MinorAcne*>(a) != nullptr; }},
    };
    const engine::Camera* camera = engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(ToolEntity::ToolName(c.kind));
        // The tasks are asked of the head and not of the level, so all four can be examined in one
        // scene whichever tool the level is played with.
        TaskEntity* task = HeadOf().GetTask(c.kind);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->m_type, c.kind);
        std::vector<AcneEntity*> candidates = task->Object().GetComponentsInChildren<AcneEntity>(true);
        std::set<int> spots;
        for (AcneEntity* acne : candidates) {
            SCOPED_TRACE(acne->Object().Name());
            EXPECT_TRUE(c.isKind(acne));
            spots.insert(acne->GetPosIndex());
            engine::RaycastHit hit;
            ASSERT_TRUE(engine::Physics::Raycast(camera->ScreenPointToRay(acne->GetScreenPos()), hit, 10,
                                                 engine::LayerMask::Of(NOSE_LAYER)));
            EXPECT_LT(glm::length(hit.point - acne->GetPos()), 0.002f);  // on the skin, in view
        }
        // The vacuum has two layouts of every spot.
        EXPECT_EQ(candidates.size(),
                  static_cast<size_t>(c.kind == Tool::Vacuum ? 2 * NOSE_SPOTS : NOSE_SPOTS));
        // The set folds repeated indices together, so the vacuum's doubled candidates must still
        // come down to one entry for each spot.
        EXPECT_EQ(spots.size(), static_cast<size_t>(NOSE_SPOTS));
    }
}

TEST_F(IngameTasksTest, TheStripAtRestCoversThePaintedSurfaceExactly) {
    auto* task = static_cast<StripsTask*>(HeadOf().GetTask(Tool::Strips));
    ASSERT_NE(task, nullptr);
    const engine::Mesh& painted =
        *task->m_paintMeshRenderer->GetComponent<engine::MeshFilter>()->SharedMesh();
    const engine::Mesh& strip = *task->m_flipMeshRenderer->GetComponent<engine::MeshFilter>()->SharedMesh();
    // The strip shows from both sides: each painted vertex comes twice, once facing out, once facing in.
    ASSERT_EQ(2 * painted.vertices.size(), strip.vertices.size());
    const engine::Transform& paintedAt = task->m_paintMeshRenderer->GetTransform();
    const engine::Transform& stripAt = task->m_flipMeshRenderer->GetTransform();
    // Every seventh vertex is sampled, and the remainder maps the strip's second half back onto
    // the painted mesh. With 100 painted vertices, strip vertex 105 is compared with painted
    // vertex 5 and, being past the first hundred, must have the opposite normal.
    for (size_t i = 0; i < strip.vertices.size(); i += 7) {
        SCOPED_TRACE(i);
        const size_t p = i % painted.vertices.size();
        // Compared in world space, because the two meshes hang on separate transforms and equal
        // local positions would prove nothing.
        EXPECT_LT(glm::length(paintedAt.TransformPoint(painted.vertices[p]) -
                              stripAt.TransformPoint(strip.vertices[i])),
                  1e-4f);
        // The coordinates must match exactly: glue is stored by texture coordinate, and it has to
        // show at the same place on the strip as on the surface it was painted on.
        EXPECT_EQ(painted.uv[p], strip.uv[i]);
        const float facing = i < painted.vertices.size() ? 1.0f : -1.0f;
        EXPECT_GT(facing * glm::dot(painted.normals[p], strip.normals[i]), 0.99f);
    }
}

TEST_F(IngameTasksTest, TheTweezersReachTheFaceAroundTheNoseAndGripBetweenTheirTips) {
    TweezersTool* tweezers = nullptr;
    for (ToolEntity* tool : manager->m_toolHandler->m_tools) {
        // Chosen by kind and then cast, so a tool of the right kind but the wrong class leaves the
        // pointer null and stops at the assertion below.
        if (tool->m_tool == Tool::Tweezers) tweezers = dynamic_cast<TweezersTool*>(tool);
    }
    ASSERT_NE(tweezers, nullptr);
    // Unlike the pin's mask, which is only required to hold the nose, this one needs the face too:
    // a pull leads off the nose, and the aim must still find a surface there.
    EXPECT_TRUE(tweezers->m_layerMask.Contains(NOSE_LAYER));
    EXPECT_TRUE(tweezers->m_layerMask.Contains(FACE_LAYER));
    ASSERT_TRUE(tweezers->m_animator && tweezers->m_jointTM);
    EXPECT_TRUE(tweezers->m_animator->HasState(TweezersTool::OPEN_STATE));
    EXPECT_TRUE(tweezers->m_animator->HasState(TweezersTool::CLOSE_STATE));
    // The joint that holds a plug must coincide with the marker the tool aims by, to within 0.005,
    // or the plug would hang beside the tips.
    EXPECT_LT(glm::length(tweezers->m_jointTM->Position() - tweezers->GetToolMarker()->Position()), 0.005f);

    // A plug can be stretched to its pull-out length inside the view: the face a quarter of the screen
    // above the nose is that far from the middle spot.
    TaskEntity* task = HeadOf().GetTask(Tool::Tweezers);
    ASSERT_NE(task, nullptr);
    const engine::Camera* camera = engine::Camera::Main();
    const engine::Vector3 nose = LevelManager::GetScreenPos(task->m_marker->Position());
    engine::RaycastHit hit;
    // The ray uses the tool's own mask, so it finds what the tweezers would find at that screen
    // point.
    ASSERT_TRUE(engine::Physics::Raycast(
        camera->ScreenPointToRay({nose.x, nose.y + engine::Screen::Height() / 4.0f, 0}), hit, 10,
        tweezers->m_layerMask));
    EXPECT_GT(glm::length(hit.point - task->m_marker->Position()), TweezersTask::PULL_OUT_LENGTH);
}

class StripsLevelTest : public testsupport::IngameFixture {
protected:
    // Four levels won is the start that brings in the strips, the same number the parameter list
    // at the end pairs with Tool::Strips.
    StripsLevelTest() : IngameFixture(4) {}
};

TEST_F(StripsLevelTest, ThePeelRunsFromTheTouchThroughTheStripsMiddle) {
    auto* task = dynamic_cast<StripsTask*>(manager->m_level->m_currTask.Get());
    ASSERT_NE(task, nullptr);
    // Enters the peeling stage directly; no glue is painted in this test.
    task->ActivateStripMode();
    const engine::Vector3 middle = LevelManager::GetScreenPos(task->m_flipEffectTM->Position());
    const engine::Vector2 touches[] = {{0, 150}, {150, 0}, {-100, -100}, {60, -140}};  // from the middle
    for (engine::Vector2 offset : touches) {
        SCOPED_TRACE(testing::Message() << offset.x << "," << offset.y);
        // The first child is the moving piece. It is looked up again for each touch, as is its
        // position before the drag.
        const engine::Transform* piece = task->m_flipEffectTM->GetChild(0);
        const engine::Vector2 touch{middle.x + offset.x, middle.y + offset.y};
        pointer.Press(touch);
        Frames(2);
        const engine::Vector3 before = LevelManager::GetScreenPos(piece->Position());
        // Drags 30 percent of the way back to the middle: from the touch at (0, 150) the finger
        // moves by (0, -45), from (-100, -100) by (30, 30).
        pointer.MoveTo(touch - offset * 0.3f);
        Frames(2);
        const engine::Vector3 after = LevelManager::GetScreenPos(piece->Position());
        const engine::Vector2 moved{after.x - before.x, after.y - before.y};
        // Guards the next line as well, since a movement of zero length has no direction to
        // normalise.
        ASSERT_GT(glm::length(moved), 10);
        // A dot product of unit vectors above 0.95 means the piece moves within about 18 degrees
        // of the line from the touch to the middle.
        EXPECT_GT(glm::dot(glm::normalize(moved), glm::normalize(-offset)), 0.95f);  // with the finger
        pointer.Release();
        // The piece must be at rest before the next touch, or that drag would start from a
        // half-peeled strip.
        Frames(60);  // eased back to rest
    }
}

// Pulled from above its middle, the strip curls up from the finger's side and takes the plugs there along,
// the far side still lying on the nose; let go, it lies back down exactly as it was.
TEST_F(StripsLevelTest, ThePulledStripLiftsFromTheFingersSideWithItsPlugsAndLiesBackWhenLetGo) {
    auto* task = dynamic_cast<StripsTask*>(manager->m_level->m_currTask.Get());
    ASSERT_NE(task, nullptr);
    // The plugs are attached directly, standing in for glue painted over each of them; the later
    // checks expect them to travel with the strip.
    for (Blackheads* blackhead : task->m_blackheads) blackhead->SetAttach();
    task->ActivateStripMode();
    Frames(2);
    const engine::Vector3 centre = task->m_marker->Position();
    const engine::Vector2 middle{LevelManager::GetScreenPos(centre)};
    // Projects a point one nose radius beside the centre to learn how long that radius is on the
    // screen. Distances below are given in this unit, so the thresholds do not depend on the
    // screen's size.
    const float noseOnScreen = glm::length(
        engine::Vector2{LevelManager::GetScreenPos(centre + engine::Vector3(NOSE_RADIUS, 0, 0))} - middle);
    std::vector<engine::Vector3> spots;
    for (Blackheads* blackhead : task->m_blackheads)
        spots.push_back(blackhead->m_megaAttach->GetTransform().Position());
    ASSERT_FALSE(spots.empty());
    // The finger starts on the side of a plug off the middle and pulls across toward the other side.
    engine::Vector2 side{0, 1};
    // The last plug farther than 0.3 radii from the middle decides the side; if there is none, the
    // pull starts from above. The plug that decided lies beyond 0.3 along that side itself, so the
    // later count of carried plugs has at least one candidate.
    for (const engine::Vector3& spot : spots) {
        const engine::Vector2 at{LevelManager::GetScreenPos(spot)};
        if (glm::length(at - middle) > 0.3f * noseOnScreen) side = glm::normalize(at - middle);
    }
    // How far toward the finger's side a point lies on the screen, in nose radii from the middle.
    const auto towardFinger = [&](engine::Vector3 world) {
        // Gives 0 at the middle, 1 at one radius toward the finger and negative values beyond the
        // middle. With a radius of 200 on the screen, a point 80 along the side gives 0.4.
        return glm::dot(engine::Vector2{LevelManager::GetScreenPos(world)} - middle, side) / noseOnScreen;
    };

    PullStripHalfway(*task, middle + side * 0.8f * noseOnScreen, side);
    const engine::Transform* piece = task->m_flipEffectTM->GetChild(0);
    ASSERT_LE(piece->LocalPosition().x, 0);

    const engine::Transform& stripAt = task->m_flipMeshRenderer->GetTransform();
    const engine::Mesh& rest = *task->m_megaModify->RestMesh();
    const engine::Mesh& bent = *task->m_megaModify->DeformedMesh();
    int lifted = 0, lying = 0;
    // Each sampled vertex is sorted by where it lies at rest and measured where it is bent to, so
    // lifting cannot move it into another group. Both meshes share the same vertex order.
    for (size_t i = 0; i < rest.vertices.size(); i += 5) {
        const float toward = towardFinger(stripAt.TransformPoint(rest.vertices[i]));
        // Treats the nose as a sphere around the marker: the distance from its centre less the
        // radius is the height above the skin.
        const float height = glm::length(stripAt.TransformPoint(bent.vertices[i]) - centre) - NOSE_RADIUS;
        // Vertices from -0.3 to 0.5 are left unchecked, as the strip passes there from lying to
        // lifted and neither limit fits.
        if (toward > 0.5f) {
            ++lifted;
            EXPECT_GT(height, 0.004f) << "vertex " << i << " on the finger's side is off the nose";
        } else if (toward < -0.3f) {
            ++lying;
            EXPECT_LT(height, 0.002f) << "vertex " << i << " on the far side still lies on it";
        }
    }
    // Both groups must be well filled, otherwise the height checks could pass by having had
    // nothing to test.
    EXPECT_GT(lifted, 10);
    EXPECT_GT(lying, 10);
    int carried = 0;
    for (size_t k = 0; k < spots.size(); ++k) {
        // The index k joins a plug to its resting place, which works because spots was filled in
        // the order of m_blackheads.
        const float moved =
            glm::length(task->m_blackheads[k]->m_megaAttach->GetTransform().Position() - spots[k]);
        if (towardFinger(spots[k]) > 0.3f) {
            ++carried;
            EXPECT_GT(moved, 0.005f) << "a plug on the finger's side came out with the strip";
        } else if (towardFinger(spots[k]) < -0.3f) {
            EXPECT_LT(moved, 0.001f) << "a plug on the far side waits under it";
        }
    }
    EXPECT_GT(carried, 0);

    pointer.Release();
    Frames(90);  // eased back to rest
    const engine::Mesh& back = *task->m_megaModify->DeformedMesh();
    float farthest = 0;
    // Every vertex is compared this time, not a sample, and only the largest error is reported.
    for (size_t i = 0; i < rest.vertices.size(); ++i)
        farthest = std::max(farthest, glm::length(back.vertices[i] - rest.vertices[i]));
    EXPECT_LT(farthest, 1e-5f) << "lying exactly where the glue was painted";
    for (size_t k = 0; k < spots.size(); ++k)
        EXPECT_LT(glm::length(task->m_blackheads[k]->m_megaAttach->GetTransform().Position() - spots[k]),
                  1e-4f);
}

// The strips' unlock page presents the same thing the player peels: a sheet in the colours of the strip
// the level lays on the nose, both its sides, not a pin-like wand.
TEST_F(StripsLevelTest, ThePresentedStripsAreTheStripThatIsPeeledInPlay) {
    auto* task = static_cast<StripsTask*>(HeadOf().GetTask(Tool::Strips));
    ASSERT_NE(task, nullptr);
    // Collects the distinct vertex colours below an object, packed as red, green, blue: (255, 128,
    // 0) becomes 0xFF8000. Alpha is dropped, so two colours that differ only in opacity count as
    // one.
    const auto colours = [](const engine::SceneObject& object) {
        std::set<uint32_t> found;
        for (const engine::MeshFilter* filter : object.GetComponentsInChildren<engine::MeshFilter>(true)) {
            if (!filter->SharedMesh()) continue;
            for (const engine::Color c : filter->SharedMesh()->colors) {
                const engine::Color32 p = engine::Color32::FromColor(c);
                found.insert(static_cast<uint32_t>(p.r) << 16 | static_cast<uint32_t>(p.g) << 8 | p.b);
            }
        }
        return found;
    };
    // The sheet is found by name, so renaming that object in the scene stops the test here.
    const engine::Transform* sheetInPlay = task->m_flipMeshRenderer->GetTransform().Find("StripSheet");
    ASSERT_NE(sheetInPlay, nullptr) << "the strip's sheet lies over its glue";
    const std::set<uint32_t> inPlay = colours(sheetInPlay->Object());
    ASSERT_GE(inPlay.size(), 2u) << "the strip in play has an outer and a sticky side";

    engine::SceneObject* page = engine::CreateObject("Page");
    engine::SceneObject* model = ToolModels::BuildPresentation(&page->GetTransform(), Tool::Strips, 1);
    ASSERT_NE(model, nullptr);
    const std::set<uint32_t> presented = colours(*model);
    // Each colour in play has to appear in the presented model, which may have further colours of
    // its own. A missing one is printed in hex, matching the packing above.
    for (const uint32_t side : inPlay) EXPECT_TRUE(presented.count(side)) << std::hex << side;

    // A sheet: across it is a good share of its length, through it hardly anything.
    const engine::MeshFilter* sheet = model->GetComponentInChildren<engine::MeshFilter>(true);
    ASSERT_NE(sheet, nullptr);
    const engine::Vector3 size = sheet->SharedMesh()->GetBounds().Size();
    // With a length of 1 and a width of 0.4, the width passes the limit of 0.25 and the thickness
    // must stay below 0.2. A wand, about as thick as it is wide, fails the second check.
    EXPECT_GT(size.x, 0.25f * size.y);
    EXPECT_LT(size.z, 0.5f * size.x);
}

TEST_F(StripsLevelTest, GluePaintedOverABlackheadLandsOnItsOwnUvAndNoOther) {
    auto* task = static_cast<StripsTask*>(HeadOf().GetTask(Tool::Strips));
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(manager->m_mousePainter);
    MousePainter& painter = *manager->m_mousePainter;
    engine::TexturePainter* texturePainter = painter.GetPainter();
    ASSERT_NE(texturePainter, nullptr);
    // Painter and surface must share one texture, or the glue would be stored where the strip's
    // surface does not show it.
    EXPECT_EQ(texturePainter->PaintTexture(),
              engine::TexturePainter::PaintTextureOf(*task->m_paintMeshRenderer));
    painter.SetEnabled(true);
    const std::vector<Blackheads*> blackheads = task->Object().GetComponentsInChildren<Blackheads>(true);
    ASSERT_EQ(blackheads.size(), static_cast<size_t>(NOSE_SPOTS));
    for (Blackheads* painted : blackheads) {
        SCOPED_TRACE(painted->Object().Name());
        // Cleared before each blackhead, so the alpha read below comes from this single dab and
        // not from an earlier one.
        texturePainter->ClearPaint();
        ASSERT_TRUE(painter.PaintAt(painted->GetPos()));
        for (Blackheads* other : blackheads) {
            // Samples at every blackhead's coordinate, not only the painted one. This catches a
            // brush wide enough to glue a neighbour and two blackheads mapped to the same place in
            // the texture.
            const float alpha = texturePainter->Sample(other->uv).a;
            if (other == painted)
                EXPECT_GE(alpha, StripsTask::GLUE_ALPHA);
            else
                EXPECT_LT(alpha, StripsTask::GLUE_ALPHA) << other->Object().Name();
        }
    }
}

// The level that brings in a tool is played with that tool alone; the bot wins it with the pointer.
struct IntroducedTool {
    // Handed to the fixture's constructor, and so decides which level is built.
    int levelsWon;
    Tool kind;
};

class IntroducedToolLevelTest : public testsupport::IngameFixture,
                                public testing::WithParamInterface<IntroducedTool> {
protected:
    // The parameter can be read this early because GoogleTest sets it before it constructs the
    // fixture.
    IntroducedToolLevelTest() : IngameFixture(GetParam().levelsWon) {}

    // A failed ASSERT in here leaves only this helper. The caller therefore checks
    // m_isGameFinished itself right after the call.
    void PlayToTheEnd() {
        std::FILE* log = std::tmpfile();
        ASSERT_NE(log, nullptr);
        Autoplay bot(pointer, 1, log);
        // Allows 3600 frames, three times the limit of the thin pin's level, before the caller's
        // check fails.
        for (int frame = 0; frame < 60 * 60 && !manager->m_isGameFinished; ++frame) {
            bot.BeforeFrame();
            Frames(1);
        }
        std::fclose(log);
    }
};

TEST_P(IntroducedToolLevelTest, IsWonByTheBotAndLeavesNothingBehind) {
    const Tool kind = GetParam().kind;
    // Exactly one task shows that the tool is played alone, and makes taking the front of the list
    // valid.
    ASSERT_EQ(manager->m_level->m_taskList.size(), 1u);
    TaskEntity* task = manager->m_level->m_taskList.front().Get();
    ASSERT_EQ(task->m_type, kind);
    // A copy taken before play, so the walk afterwards covers the targets chosen at the start even
    // if the task changes its own list.
    const std::vector<AcneEntity*> chosen = task->m_acneEntities;
    ASSERT_FALSE(chosen.empty());
    PlayToTheEnd();
    ASSERT_TRUE(manager->m_isGameFinished);
    EXPECT_TRUE(manager->m_isWin);
    EXPECT_TRUE(task->m_currList.empty());
    Frames(90);  // loose pieces fall, fly to the stick or leave with the strip

    for (AcneEntity* acne : chosen) {
        SCOPED_TRACE(acne->Object().Name());
        // Each kind leaves something different behind, so the cast picks the check. The vacuum's
        // targets match none of the three named classes and are held to the last branch, where
        // only the final object must be showing.
        if (auto* blackhead = dynamic_cast<Blackheads*>(acne)) {
            EXPECT_TRUE(blackhead->IsAttached());
            EXPECT_FALSE(blackhead->m_megaAttach->Object().ActiveSelf());  // torn out with the strip
            EXPECT_TRUE(blackhead->m_finalObj->ActiveSelf());
        } else if (auto* plug = dynamic_cast<LongBlackheads*>(acne)) {
            EXPECT_FALSE(plug->m_skinnedMeshRenderer->Object().ActiveSelf());  // pulled out
            EXPECT_TRUE(plug->m_finalObj->ActiveSelf());
        } else if (auto* tuft = dynamic_cast<HairAcne*>(acne)) {
            // One tuft owns several hairs, and each of them has to be gone.
            for (engine::MeshFilter* hair : tuft->m_meshFilters)
                EXPECT_FALSE(hair->Object().ActiveSelf());  // fell off and out of sight
        } else {
            EXPECT_TRUE(acne->m_finalObj->ActiveSelf());
        }
    }
    if (kind == Tool::Strips) {
        auto* strips = static_cast<StripsTask*>(task);
        // Asks for the state in the hierarchy, so it does not matter whether the strip itself or a
        // parent was switched off. The painted surface is only required to have its renderer
        // disabled.
        EXPECT_FALSE(strips->m_flipMeshRenderer->Object().ActiveInHierarchy());
        EXPECT_FALSE(strips->m_paintMeshRenderer->IsEnabled());
    }
    if (kind == Tool::Vacuum) {
        // The stick is reached through its static pointer, which must be set before its list is
        // read. What was sucked up stays attached, so the list must not be empty.
        ASSERT_NE(TestStickVacuum::I, nullptr);
        EXPECT_FALSE(TestStickVacuum::I->m_attachedList.empty());
    }
}

// The starts lie four levels apart, and each is paired with the tool its level must offer; the
// test compares that pairing with the level actually built.
INSTANTIATE_TEST_SUITE_P(EachTool, IntroducedToolLevelTest,
                         testing::Values(IntroducedTool{4, Tool::Strips}, IntroducedTool{8, Tool::Vacuum},
                                         IntroducedTool{12, Tool::Shavers},
                                         IntroducedTool{16, Tool::Tweezers}),
                         [](const testing::TestParamInfo<IntroducedTool>& info) {
                             // The name becomes the last part of the test's full name, so it has
                             // to be unique among the four and made of characters GoogleTest
                             // accepts there.
                             return std::string(ToolEntity::ToolName(info.param.kind));
                         });

}  // namespace
