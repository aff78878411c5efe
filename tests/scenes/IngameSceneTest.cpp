/*
 * Checks the playable level twice over: first as it stands once built, then in motion. The
 * standing tests read wiring and geometry straight from the scene: references, animator states,
 * layers, the unlock table and the places of the candidates on the nose. The moving tests send
 * input through the pointer, by hand or through the bot, and step the scene with Frames, so a
 * position is read only after the frames that let it settle. The win test carries on from the
 * finished level and walks the end timer forward in rising steps. A separate test without the
 * fixture checks the generated meshes for size and winding.
 */
#include "scenes/IngameScene.h"

#include "art/ProceduralMeshes.h"
#include "data/UserData.h"
#include "effects/CombineEffect.h"
#include "gameplay/CameraFollow.h"
#include "gameplay/Character.h"
#include "gameplay/HandTUTHandler.h"
#include "gameplay/Head.h"
#include "gameplay/LevelEntity.h"
#include "gameplay/LevelLoader.h"
#include "gameplay/LevelManager.h"
#include "gameplay/ResourcesManager.h"
#include "gameplay/TargetEntity.h"
#include "gameplay/TaskEntity.h"
#include "gameplay/ToolHandler.h"
#include "gameplay/ToolUnlockTable.h"
#include "startup/Autoplay.h"
#include "support/EngineFixture.h"
#include "support/IngameFixture.h"
#include "support/RunProgram.h"
#include "tasks/MinorAcne.h"
#include "tasks/MinorAcne2.h"
#include "tasks/Nobules.h"
#include "tasks/ThinPinTask.h"
#include "tasks/ThinPinTool.h"

#include <engine/core/Random.h>
#include <engine/core/Scene.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/device/Haptics.h>
#include <engine/physics/Collider.h>
#include <engine/physics/LayerMask.h>
#include <engine/physics/Physics.h>
#include <engine/render/Animator.h>
#include <engine/render/Camera.h>
#include <engine/render/Renderer.h>
#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Tool = ToolEntity::Tool;

// Adds nothing to the shared fixture; the derived name gives these tests a suite of their own, and
// GoogleTest constructs a new fixture object for each of them.
class IngameSceneTest : public testsupport::IngameFixture {};

// A reference that is followed further down is checked with ASSERT, which leaves the test at once;
// the rest use EXPECT, so one run reports several unset references together.
TEST_F(IngameSceneTest, EveryReferenceTheLevelReadsIsSet) {
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->m_isGameStarted);
    ASSERT_TRUE(manager->m_cameraHandler);
    EXPECT_EQ(manager->m_cameraHandler->m_cam.Get(), engine::Camera::Main());
    EXPECT_NE(manager->m_ingameView, nullptr);
    EXPECT_NE(manager->m_endView, nullptr);
    // The operands stand in the order they are reached: && stops at a null handler before its
    // members are read. The same holds for the joined checks further down.
    EXPECT_TRUE(manager->m_tutHandler && manager->m_tutHandler->m_animator &&
                manager->m_tutHandler->m_holder);
    EXPECT_TRUE(manager->m_hudUI && manager->m_dayText);
    ASSERT_TRUE(manager->m_winEffect);
    EXPECT_FALSE(manager->m_winEffect->m_particles.empty());

    CharacterEntity& character = *manager->m_characterHandler->m_character;
    EXPECT_NE(character.m_headHolder, nullptr);
    EXPECT_NE(character.m_noseEffectTM, nullptr);
    EXPECT_TRUE(character.m_animator && character.m_animator->HasState(CharacterEntity::FUN_ANIM));
    HeadManager& head = HeadOf();
    EXPECT_TRUE(head.m_animator && head.m_animator->HasState(HeadManager::PAIN_ANIM) &&
                head.m_animator->HasState(HeadManager::IDLE_ANIM));
    ASSERT_TRUE(head.m_cleanEffect);
    EXPECT_FALSE(head.m_cleanEffect->m_particles.empty());
    EXPECT_TRUE(head.m_cleanNoseTex);
    EXPECT_TRUE(head.m_noseZone);

    ASSERT_TRUE(head.m_skinHandler);
    ASSERT_EQ(head.m_skinHandler->m_skins.size(), 4u);
    for (const engine::Ref<engine::SceneObject>& skin : head.m_skinHandler->m_skins) {
        SCOPED_TRACE(skin->Name());
        Head* face = skin->GetComponent<Head>();
        ASSERT_TRUE(face && face->m_animator);
        // Runs up to COUNT, so an enumerator added before it is demanded of the animator of all
        // four faces without a change here.
        for (int s = 0; s < static_cast<int>(Head::STATE::COUNT); ++s) {
            EXPECT_TRUE(face->m_animator->HasState(Head::StateName(static_cast<Head::STATE>(s))));
        }
    }

    ASSERT_TRUE(head.m_noseMeshRenderer);
    engine::SceneObject& nose = head.m_noseMeshRenderer->Object();
    // The layer's name and the layer the nose object carries must agree, and the nose needs a
    // collider: the raycasts in these tests pick it out by layer and would otherwise hit nothing.
    EXPECT_EQ(engine::Layers::NameToLayer(NOSE_LAYER_NAME), nose.Layer());
    EXPECT_NE(nose.GetComponent<engine::MeshCollider>(), nullptr);

    ASSERT_TRUE(manager->m_rsManager);
    const std::vector<ToolEntity::ToolUnlock> table = MakeToolUnlockTable();
    // Equal sizes come first because the loop uses one index for both tables. The entries are
    // compared in order, so a reordered table fails too.
    ASSERT_EQ(manager->m_rsManager->m_toolUnlocks.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(manager->m_rsManager->m_toolUnlocks[i].m_tool, table[i].m_tool);
        EXPECT_EQ(manager->m_rsManager->m_toolUnlocks[i].m_unlockLevel, table[i].m_unlockLevel);
    }
}

TEST_F(IngameSceneTest, EachToolKindHasItsOwnPinLikeToolAimedAtTheNose) {
    ASSERT_TRUE(manager->m_toolHandler);
    std::vector<Tool> kinds;
    for (ToolEntity* tool : manager->m_toolHandler->m_tools) {
        // Every tool in the list has to pass this cast, which is what lets the later tests take
        // entries of m_tools as ThinPinTool with a plain static_cast.
        auto* pin = dynamic_cast<ThinPinTool*>(tool);
        ASSERT_NE(pin, nullptr);
        SCOPED_TRACE(ToolEntity::ToolName(pin->m_tool));
        kinds.push_back(pin->m_tool);
        // The aim must meet the nose and pass through objects left on the default layer, so both
        // halves of the mask count.
        EXPECT_TRUE(pin->m_layerMask.Contains(NOSE_LAYER));
        EXPECT_FALSE(pin->m_layerMask.Contains(engine::Layers::DEFAULT));
        EXPECT_TRUE(pin->m_holder && pin->m_targetMarker && pin->m_movHelper && pin->m_thinPinHolder &&
                    pin->m_thinPinHolderGraphics && pin->m_targetHandler && pin->m_noseEffectMarker);
    }
    // Comparing whole vectors fixes the order as well as the set: a missing, doubled or moved tool
    // fails. Index 0 is therefore the ThinSpin tool, the one whose tip is measured in the next
    // test.
    EXPECT_EQ(kinds,
              (std::vector<Tool>{Tool::ThinSpin, Tool::Strips, Tool::Vacuum, Tool::Shavers, Tool::Tweezers}));
}

TEST_F(IngameSceneTest, ThinPinCandidatesOfEveryKindSitOnTheNoseAtDistinctSpotsTooFarApartForOneTip) {
    TaskEntity* task = PinTask();
    ASSERT_NE(task, nullptr);
    EXPECT_NE(dynamic_cast<ThinPinTask*>(task), nullptr);
    const std::vector<AcneEntity*> candidates = task->Object().GetComponentsInChildren<AcneEntity>(true);
    ASSERT_EQ(candidates.size(), static_cast<size_t>(NOSE_SPOTS));
    std::set<int> spots;
    int smallPimples = 0, blendPimples = 0, bumps = 0;
    for (AcneEntity* acne : candidates) {
        // The set keeps one entry for each index, so it is as large as the candidate list only if
        // no two candidates share a spot.
        spots.insert(acne->GetPosIndex());
        // MinorAcne2 is tried before MinorAcne, so an object that passes both casts is counted as
        // a blend pimple and not as a small one.
        if (dynamic_cast<MinorAcne2*>(acne))
            ++blendPimples;
        else if (dynamic_cast<MinorAcne*>(acne))
            ++smallPimples;
        else if (dynamic_cast<Nobules*>(acne))
            ++bumps;
    }
    EXPECT_EQ(spots.size(), candidates.size());
    EXPECT_GT(smallPimples, 0);
    EXPECT_GT(blendPimples, 0);
    EXPECT_GT(bumps, 0);

    // The ray through each candidate's screen point meets the nose where the candidate sits.
    const engine::Camera* camera = engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    const TargetEntity& tip = *static_cast<ThinPinTool*>(manager->m_toolHandler->m_tools[0])->m_targetHandler;
    // The radius is read from the marker's offset to its parent, so it follows the tip if the
    // marker is moved.
    const float tipRadius = glm::length(tip.m_RadiusMarker->LocalPosition());
    for (size_t i = 0; i < candidates.size(); ++i) {
        SCOPED_TRACE(candidates[i]->Object().Name());
        engine::RaycastHit hit;
        // Only the nose layer can answer this ray, so anything else in front of the nose does not
        // disturb the check. ASSERT is needed because hit is read on the next line.
        ASSERT_TRUE(engine::Physics::Raycast(camera->ScreenPointToRay(candidates[i]->GetScreenPos()), hit,
                                             ThinPinTool::TIP_RAY_LENGTH, engine::LayerMask::Of(NOSE_LAYER)));
        EXPECT_LT(glm::length(hit.point - candidates[i]->GetPos()), 0.002f);
        // Starting at i + 1 visits each pair once. Two points under one round tip of radius r are
        // at most 2r apart, so a greater distance means one tip position cannot cover both: with r
        // = 0.01, spots 0.021 apart pass and spots 0.019 apart fail.
        for (size_t j = i + 1; j < candidates.size(); ++j) {
            EXPECT_GT(glm::length(candidates[j]->GetPos() - candidates[i]->GetPos()), 2 * tipRadius);
        }
    }
    EXPECT_LT(MinorAcne::MAX_DEPTH,
              TargetEntity::MAX_TIP_HEIGHT);  // a risen head still counts as under the tip
}

TEST_F(IngameSceneTest, ThePinStaysUnderTheFinger) {
    auto* pin = static_cast<ThinPinTool*>(manager->m_level->GetCurrTool());
    ASSERT_NE(pin, nullptr);
    Frames(60);  // slid in
    // Taken after the slide-in, as a start read earlier would add the tool's own travel to the
    // measured movement.
    const engine::Vector3 start = LevelManager::GetScreenPos(pin->m_targetMarker->Position());
    pointer.Press({start.x, start.y});
    Frames(2);
    ASSERT_TRUE(pin->IsActivating());
    const engine::Vector2 move{36, -24};
    // The six moves divide the path evenly: the first goes to (6, -4) from the start, the third to
    // (18, -12), the last to (36, -24). Seven frames follow, one more than there are moves.
    for (int i = 1; i <= 6; ++i)
        pointer.MoveTo(engine::Vector2(start.x, start.y) + move * (static_cast<float>(i) / 6));
    Frames(7);
    const engine::Vector3 end = LevelManager::GetScreenPos(pin->m_targetMarker->Position());
    // Compares how far the marker went and not where it is, within 1.5 screen units on each axis.
    EXPECT_NEAR(end.x - start.x, move.x, 1.5f);
    EXPECT_NEAR(end.y - start.y, move.y, 1.5f);
    const engine::Vector3 tip = LevelManager::GetScreenPos(pin->GetToolMarker()->Position());
    EXPECT_NEAR(tip.x, end.x, 1.5f);  // the tip landed on the nose under the aim
    EXPECT_NEAR(tip.y, end.y, 1.5f);
}

TEST_F(IngameSceneTest, AFirstLevelIsWonWithTheThinPinAndEndsOnTime) {
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    Autoplay bot(pointer, 1, log);
    TaskEntity* task = PinTask();
    ASSERT_EQ(manager->m_level->GetTool(), Tool::ThinSpin);
    // Counted before play starts, as the number of removal pulses is compared with it after the
    // win.
    const size_t targets = task->m_acneEntities.size();
    ASSERT_GT(targets, 0u);
    // The limit of 1200 frames turns a bot that gets stuck into a failed assertion below instead
    // of an endless loop.
    for (int frame = 0; frame < 60 * 20 && !manager->m_isGameFinished; ++frame) {
        // The bot acts before the frame is stepped, so that frame already sees its input.
        bot.BeforeFrame();
        Frames(1);
    }
    std::fclose(log);
    ASSERT_TRUE(manager->m_isGameFinished);
    EXPECT_TRUE(manager->m_isWin);
    EXPECT_TRUE(task->m_currList.empty());
    EXPECT_GE(engine::Haptics::Count(engine::HapticType::Medium), 1);  // a pimple was taken
    EXPECT_EQ(engine::Haptics::Count(engine::HapticType::Default),
              static_cast<int>(targets));  // one per removal
    EXPECT_EQ(engine::Prefs::GetInt(UserData::LAST_LEVEL), 1);
    EXPECT_EQ(engine::Prefs::GetInt(UserData::LEVEL_INDEX), 1);
    EXPECT_EQ(engine::Prefs::GetInt(UserData::LAST_MAP), 0);

    CharacterEntity& character = *manager->m_characterHandler->m_character;
    HeadManager& head = HeadOf();
    // Fetches the material and its texture anew on each call, so the same lambda shows the nose
    // before and after the swap.
    auto noseIsClean = [&] {
        return head.m_noseMeshRenderer->GetMaterial()->MainTexture() == head.m_cleanNoseTex;
    };
    engine::Transform& cameraTransform = manager->m_cameraHandler->GetTransform();
    // Each event is caught between two times: the nose is still unclean at 1.3 and clean at 1.4,
    // so the swap must fall in between.
    RunEndTimerTo(1.3f);
    EXPECT_FALSE(noseIsClean());
    RunEndTimerTo(1.4f);
    EXPECT_TRUE(noseIsClean());
    EXPECT_TRUE(character.m_isClean);
    // The face's animator is compared with the character's constant, so face and body must use the
    // same name for this state.
    EXPECT_EQ(character.GetHead()->m_animator->CurrentState(), CharacterEntity::FUN_ANIM);

    // The camera must hold its in-game place until 2.95 and have left it by 3.3. The win page is
    // still unopened then and has opened exactly once by 3.55.
    RunEndTimerTo(2.95f);
    const engine::Vector3 inGame = manager->m_ingameView->Position();
    EXPECT_LT(glm::length(cameraTransform.Position() - inGame), 1e-3f);
    RunEndTimerTo(3.3f);
    EXPECT_GT(glm::length(cameraTransform.Position() - inGame), 0.01f);
    EXPECT_EQ(m_winPages, 0);
    RunEndTimerTo(3.55f);
    EXPECT_EQ(m_winPages, 1);
}

}  // namespace

namespace {

TEST(ProceduralMeshes, EveryShapeIsValidAndWoundClockwiseSeenFromOutside) {
    struct Case {
        const char* name;
        engine::MeshPtr mesh;
        engine::Vector3 size;  // of the bounds
    };
    // Sizes follow from the arguments. The cap of radius 1 opened to 60 degrees is 2 * sin 60 =
    // 1.732 wide and 1 - cos 60 = 0.5 deep; the capsule of radius 0.25 is 0.5 wide; the skinned
    // rod has its length along z.
    const Case cases[] = {
        {"sphere", ProceduralMeshes::Sphere(0.5f, 8, 12), {1, 1, 1}},
        {"box", ProceduralMeshes::Box({1, 2, 3}), {1, 2, 3}},
        {"quad grid", ProceduralMeshes::QuadGrid(2, 1, 3, 2), {2, 1, 0}},
        {"capsule", ProceduralMeshes::Capsule(0.25f, 2, 6, 10), {0.5f, 2, 0.5f}},
        {"cylinder", ProceduralMeshes::Cylinder(0.5f, 2, 10), {1, 2, 1}},
        {"cap", ProceduralMeshes::Cap(1, 60, 6, 24), {2 * 0.866f, 2 * 0.866f, 0.5f}},
        {"skinned rod", ProceduralMeshes::SkinnedRod(0.5f, 2, 10), {1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::Mesh& mesh = *c.mesh;
        ASSERT_TRUE(mesh.IsValid());
        // Without triangles the winding loop would find nothing inward and pass.
        ASSERT_GT(mesh.TriangleCount(), 0);
        EXPECT_EQ(mesh.normals.size(), mesh.vertices.size());
        const engine::Vector3 size = mesh.GetBounds().Size();
        // The tolerance is 6 percent of the expected size. Ten points on a ring, one of them on
        // the x axis, reach only sin 72 = 0.951 of the radius on the other axis, which still fits.
        // The quad grid's depth of 0 leaves no tolerance, so it must be exactly flat.
        EXPECT_NEAR(size.x, c.size.x, c.size.x * 0.06f);  // a ring of segments is a little narrower
        EXPECT_NEAR(size.y, c.size.y, c.size.y * 0.06f);
        EXPECT_NEAR(size.z, c.size.z, c.size.z * 0.06f);
        int inward = 0;
        for (int t = 0; t < mesh.TriangleCount(); ++t) {
            const uint32_t a = mesh.triangles[t * 3], b = mesh.triangles[t * 3 + 1],
                           d = mesh.triangles[t * 3 + 2];
            // With x right, y up and z away from the viewer, corners (0,0,0), (0,1,0), (1,0,0) run
            // clockwise and their cross product is (0,0,-1), toward the viewer. A clockwise face
            // thus agrees with outward normals.
            const engine::Vector3 face =
                glm::cross(mesh.vertices[b] - mesh.vertices[a], mesh.vertices[d] - mesh.vertices[a]);
            const engine::Vector3 authored = mesh.normals[a] + mesh.normals[b] + mesh.normals[d];
            // Only the sign matters, so neither vector is normalised. A triangle without area
            // gives 0 and is not counted.
            if (glm::dot(face, authored) < 0) ++inward;
        }
        EXPECT_EQ(inward, 0);
    }
}

}  // namespace
