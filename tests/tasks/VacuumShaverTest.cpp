/*
 * Plays the skin-cleaning tools frame by frame against a rig of head, patient and tool, and checks
 * what gets removed, when, and with which pulses. CleaningTest swaps the process-wide preference
 * store, haptic backend and random seed for its own, and its play tests follow one order: create
 * the task, Build the rig around it, add targets, ShowTool, press the pointer, then step frames.
 * Layout tests call SetUp on bare tasks instead and read the stored count that links one task to
 * the next. The wobble, texture and paint tests run without a rig.
 */
#include "data/UserData.h"
#include "gameplay/Character.h"
#include "gameplay/Head.h"
#include "gameplay/LevelEntity.h"
#include "gameplay/LevelLoader.h"
#include "gameplay/LevelManager.h"
#include "gameplay/TargetEntity.h"
#include "gameplay/ToolHandler.h"
#include "gameplay/ToolMoveHelper.h"
#include "scenes/IngameScene.h"
#include "support/EngineFixture.h"
#include "support/PinRig.h"
#include "support/RunProgram.h"
#include "tasks/FireModeBehaviour.h"
#include "tasks/MinorAcne.h"
#include "tasks/NoseZoneTexAnim.h"
#include "tasks/PaintTask.h"
#include "tasks/ShaversTask.h"
#include "tasks/TestStickVacuum.h"
#include "tasks/ThinPinTool.h"
#include "tasks/VacuumTask.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>
#include <engine/core/Random.h>
#include <engine/core/Scene.h>
#include <engine/core/SceneObject.h>
#include <engine/device/Haptics.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Physics.h>
#include <engine/physics/Rigidbody.h>
#include <engine/render/Camera.h>
#include <engine/render/Renderer.h>
#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using testsupport::EngineTest;
using testsupport::FRAME;
using Tool = ToolEntity::Tool;

namespace {

constexpr int NOSE_LAYER = testsupport::PIN_NOSE_LAYER;
const engine::Vector2 CENTRE = testsupport::SCREEN_CENTRE;

// A small cleaning scene: camera, nose, patient, an empty progress store, recorded pulses and one pin-like
// tool of the kind under test.
class CleaningTest : public EngineTest {
protected:
    // The store is opened in a temporary folder and installed before UserData::Init, so saved
    // counts start empty. The fixed seed makes the random choices the same on each run.
    CleaningTest() {
        m_store = engine::PreferenceStore::Open(m_folder.Path() / "prefs.db").store;
        engine::Prefs::Install(m_store.get());
        UserData::Init();
        engine::Screen::SetSize(540, 960);
        engine::Haptics::SetBackend(&haptics);
        engine::Haptics::SetEnabled(true);
        engine::Haptics::ResetCounts();
        engine::Random::Seed(11);
    }
    // Prefs and Haptics hold plain pointers to members of this fixture, so they are unhooked here,
    // before those members are destroyed. The user data cache, the seed and the LevelManager
    // pointer are process-wide too and would otherwise carry over into the next test.
    ~CleaningTest() override {
        engine::Haptics::SetBackend(nullptr);
        engine::Haptics::ResetCounts();
        engine::Prefs::Install(nullptr);
        UserData::ResetCache();
        engine::Random::Reseed();
        LevelManager::I = nullptr;
    }

    // The batch stays open until the function returns, so the components wake together once
    // StartPinDriver has wired the task in. playedTask must already exist; the rig's pointers are
    // kept in the fixture for the tests to use.
    void Build(Tool kind, TaskEntity* playedTask) {
        engine::CreationBatch batch;
        const testsupport::PinRig rig = testsupport::BuildPinRig(kind, true, false);
        controller = rig.controller;
        level = rig.level;
        head = rig.head;
        handler = rig.handler;
        tool = rig.tool;
        mover = rig.mover;
        testsupport::StartPinDriver(rig, playedTask, false);
    }

    // Makes the tool current and lets it slide fully in.
    void ShowTool() {
        // Needs Build first, since handler, tool and mover are null until then. At 60 frames a
        // second the wait is one second, and the final check reports a tool that is still sliding.
        handler->SetUp(nullptr);
        handler->ActivateTool(tool->m_tool, true);
        Frames(60);
        ASSERT_TRUE(mover->IsFullIn());
    }

    // A chosen target on the nose surface at (x, y).
    template <class T> T* AddTarget(TaskEntity* task, float x, float y) {
        return testsupport::AddChosenTarget<T>(task, x, y);
    }

    // Declaration order matters: the folder exists before the store opens its file in it and, as
    // members are destroyed in reverse, outlives the store.
    testsupport::TempDir m_folder;
    std::unique_ptr<engine::PreferenceStore> m_store;
    engine::RecordingHapticBackend haptics;
    LevelManager* controller = nullptr;
    LevelEntity* level = nullptr;
    Head* head = nullptr;
    ToolHandler* handler = nullptr;
    ThinPinTool* tool = nullptr;
    ToolMoveHelper* mover = nullptr;
};

// A vacuum task with two layouts of six candidate pimples each, on spots of their own.
class VacuumLayoutTest : public CleaningTest {
protected:
    struct Layouts {
        VacuumTask* task;
        std::vector<AcneEntity*> first;
        std::vector<AcneEntity*> second;
    };

    // Holders and pimples are created inside one batch, so the task's fields are filled before its
    // components wake on return. SetUp is left to the caller, because that is the call under test.
    Layouts MakeTask() {
        engine::CreationBatch batch;
        engine::SceneObject* taskObj = engine::CreateObject("VacuumTask");
        Layouts made{taskObj->AddComponent<VacuumTask>(), {}, {}};
        made.task->m_type = Tool::Vacuum;
        made.task->m_acneHolder = &engine::CreateObject("Layout1", &taskObj->GetTransform())->GetTransform();
        made.task->m_acneHolder2 = &engine::CreateObject("Layout2", &taskObj->GetTransform())->GetTransform();
        for (int i = 0; i < 12; ++i) {
            engine::Transform* holder = i < 6 ? made.task->m_acneHolder : made.task->m_acneHolder2;
            auto* acne = engine::CreateObject("Pimple", holder)->AddComponent<MinorAcne>();
            acne->m_posIndex = i;
            (i < 6 ? made.first : made.second).push_back(acne);
        }
        return made;
    }

    // 1 or 2: the layout whose pimples were chosen; 0 when the choice is mixed or empty.
    static int ShownLayout(const Layouts& made) {
        const bool firstOn = made.task->m_acneHolder->Object().ActiveSelf();
        const bool secondOn = made.task->m_acneHolder2->Object().ActiveSelf();
        // Exactly one holder must be active: both on or both off count as mixed. An active holder
        // is not enough, so the loop below also looks up each chosen pimple in that layout's list.
        if (firstOn == secondOn || made.task->m_currList.empty()) return 0;
        const std::vector<AcneEntity*>& shown = firstOn ? made.first : made.second;
        for (AcneEntity* chosen : made.task->m_currList) {
            if (std::find(shown.begin(), shown.end(), chosen) == shown.end()) return 0;
        }
        return firstOn ? 1 : 2;
    }
};

TEST_F(VacuumLayoutTest, TheFirstFourVacuumTasksAlternateTheLayoutsStartingWithTheFirst) {
    ASSERT_FALSE(engine::Prefs::HasKey("VACUUM_INDEX"));
    const int expected[] = {1, 2, 1, 2};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Each pass has a fresh task object, so the alternation has to carry over through the
        // stored count.
        Layouts made = MakeTask();
        made.task->SetUp(nullptr);
        EXPECT_EQ(ShownLayout(made), expected[i]);
        EXPECT_EQ(made.task->m_currList.size(), 2u) << "a third to a half of the six shown candidates";
    }
    EXPECT_EQ(engine::Prefs::GetInt("VACUUM_INDEX", -1), 4);
}

TEST_F(VacuumLayoutTest, AStoredCountKeepsTheAlternationAndFromTheFifthTaskOnTheLayoutIsACoinToss) {
    struct Case {
        int stored;
        int layout;
    };
    // Below four, an even count selects the first layout and an odd one the second: 2 gives 1, 3
    // gives 2.
    const Case cases[] = {{2, 1}, {3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        engine::Prefs::SetInt("VACUUM_INDEX", c.stored);
        Layouts made = MakeTask();
        made.task->SetUp(nullptr);
        EXPECT_EQ(ShownLayout(made), c.layout);
        EXPECT_EQ(engine::Prefs::GetInt("VACUUM_INDEX", -1), c.stored + 1);
    }

    // Four is the first count past the fixed alternation, so the loop tries the random choice for
    // counts 4 to 63.
    engine::Prefs::SetInt("VACUUM_INDEX", 4);
    int shown[3] = {0, 0, 0};
    constexpr int TASKS = 60;
    for (int i = 0; i < TASKS; ++i) {
        Layouts made = MakeTask();
        made.task->SetUp(nullptr);
        ++shown[ShownLayout(made)];
    }
    EXPECT_EQ(shown[0], 0) << "always exactly one layout's pimples";
    // A fair toss gives about 30 of 60 to either layout; requiring more than 12 leaves wide room
    // for chance but still catches a choice stuck on one side.
    EXPECT_GT(shown[1], TASKS / 5);
    EXPECT_GT(shown[2], TASKS / 5);
    EXPECT_EQ(engine::Prefs::GetInt("VACUUM_INDEX", -1), 4 + TASKS);
}

class VacuumPlayTest : public CleaningTest {
protected:
    // The task comes first because Build hands it to the driver. The stick has to exist before a
    // pimple is removed, since it registers as the catcher that receives the loose pieces.
    void SetUpTask() {
        engine::SceneObject* taskObj = engine::CreateObject("VacuumTask");
        task = taskObj->AddComponent<VacuumTask>();
        task->m_type = Tool::Vacuum;
        Build(Tool::Vacuum, task);
        engine::SceneObject* stickObj = engine::CreateObject("VacuumStick");
        stickObj->GetTransform().SetPosition({0, 1, -0.5f});
        stick = stickObj->AddComponent<TestStickVacuum>();
    }

    // A pimple whose mesh turns into a loose piece when it is sucked out.
    MinorAcne* AddPimple(float x, float y) {
        MinorAcne* pimple = AddTarget<MinorAcne>(task, x, y);
        pimple->m_meshFilter =
            engine::CreateObject("Mesh", &pimple->GetTransform())->AddComponent<engine::MeshFilter>();
        return pimple;
    }

    VacuumTask* task = nullptr;
    TestStickVacuum* stick = nullptr;
};

TEST_F(VacuumPlayTest, TwoPimplesUnderTheTipAreSuckedOutInTheSameFrameAQuarterSecondLater) {
    SetUpTask();
    MinorAcne* first = AddPimple(0, 0);
    // At 0.004 the second pimple is still within reach of a tip aimed at the first, while 0.2 puts
    // the third well outside it.
    MinorAcne* second = AddPimple(0.004f, 0);
    MinorAcne* away = AddPimple(0.2f, 0);
    ShowTool();
    pointer.Press(CENTRE);

    int contactFrame = -1;
    int removalFrame = -1;
    // Frames are stepped one at a time so both events get an exact frame number. Once contact is
    // recorded the short circuit stops reading first, so the loop does not depend on that pimple
    // after its removal.
    for (int frame = 0; frame < 60 && removalFrame < 0; ++frame) {
        Frames(1);
        if (contactFrame < 0 && first->m_currFactor > 0) {
            contactFrame = frame;
            EXPECT_FLOAT_EQ(second->m_currFactor, first->m_currFactor) << "both progress together";
            EXPECT_TRUE(head->IsState(Head::STATE::PAIN));
        }
        if (task->m_currList.size() < 3u) removalFrame = frame;
    }
    ASSERT_GE(contactFrame, 0);
    // The duration includes both end frames: contact on frame 10 and removal on frame 24 make 24 -
    // 10 + 1 = 15 frames, or 0.25 s. One frame of tolerance absorbs rounding in the summed
    // progress.
    ASSERT_GE(removalFrame, 0);
    EXPECT_EQ(task->m_currList, std::vector<AcneEntity*>{away}) << "both went in the same frame";
    // 4 progress per second: 0.25 s of contact, the first contact frame counting.
    EXPECT_NEAR((removalFrame - contactFrame + 1) * FRAME, 0.25f, FRAME + 1e-4f);
    EXPECT_EQ(engine::Haptics::Count(engine::HapticType::Medium), 2) << "one pulse per pimple";
    EXPECT_EQ(away->m_currFactor, 0);
    EXPECT_EQ(stick->m_attachedList.size(), 2u) << "the stick pulls both loose pieces away";
    EXPECT_FALSE(task->IsFinished());
}

TEST_F(VacuumPlayTest, SuckingPulsesLightlyEveryFortiethOfASecondAndLettingGoCalmsTheFace) {
    SetUpTask();
    MinorAcne* pimple = AddPimple(0, 0);
    AddPimple(0.2f, 0);
    ShowTool();
    pointer.Press(CENTRE);
    Frames(8);  // the tip has come forward and touches the pimple
    ASSERT_GT(pimple->m_currFactor, 0);
    // Pulses from the approach are dropped, so the count below covers just the next four frames.
    engine::Haptics::ResetCounts();
    // With at most 8 + 4 = 12 frames of contact the pimple stays under the 15 that would remove
    // it, so it is still there for the checks after release.
    Frames(4);
    // 0.025 s is one and a half frames: a light pulse on every other frame of contact.
    EXPECT_EQ(engine::Haptics::Count(engine::HapticType::Light), 2);
    EXPECT_TRUE(head->IsState(Head::STATE::PAIN));

    pointer.Release();
    Frames(2);
    EXPECT_TRUE(head->IsState(Head::STATE::IDLE));
    EXPECT_EQ(task->m_stateTimer, 0);
    // Taken after the release has settled, so even the smallest later progress would show in the
    // exact comparison.
    const float held = pimple->m_currFactor;
    Frames(5);
    EXPECT_EQ(pimple->m_currFactor, held) << "no progress once the finger is up";
}

class ShaverTest : public CleaningTest {};

TEST_F(ShaverTest, EveryHairUnderTheTipIsCutOnTheFirstFrameOfContact) {
    engine::SceneObject* taskObj = engine::CreateObject("ShaversTask");
    auto* task = taskObj->AddComponent<ShaversTask>();
    task->m_type = Tool::Shavers;
    Build(Tool::Shavers, task);
    std::vector<AcneEntity*> hairs;
    for (float x : {-0.004f, 0.0f, 0.004f}) hairs.push_back(AddTarget<AcneEntity>(task, x, 0));
    AcneEntity* away = AddTarget<AcneEntity>(task, 0.2f, 0);
    ShowTool();
    EXPECT_TRUE(head->IsState(Head::STATE::IDLE)) << "not ready: the face rests";
    pointer.Press(CENTRE);

    int readyFrame = -1;
    // The loop leaves on the first frame that reports ready, before the size check, because the
    // hairs are cut within that same frame. Until then the list has to stay at four.
    for (int frame = 0; frame < 30; ++frame) {
        Frames(1);
        if (tool->IsToolReady()) {
            readyFrame = frame;
            break;
        }
        ASSERT_EQ(task->m_currList.size(), 4u) << "nothing is cut before the shaver is ready";
    }
    ASSERT_GE(readyFrame, 0);
    EXPECT_EQ(task->m_currList, std::vector<AcneEntity*>{away});
    EXPECT_EQ(engine::Haptics::Count(engine::HapticType::Medium), 3);
    for (AcneEntity* hair : hairs) EXPECT_EQ(hair->m_currFactor, 0) << "cut at once, without progress";

    pointer.MoveTo({CENTRE.x + 0.2f * 540, CENTRE.y});
    Frames(2);
    ASSERT_EQ(task->m_currList.size(), 1u) << "the moved tip has not reached the last hair yet";
    // Putting the hair at the tool marker makes contact certain now, instead of depending on how
    // fast the tip travels; the next frame must cut it and finish the task.
    away->GetTransform().SetPosition(tool->GetToolMarker()->Position());
    Frames(1);
    EXPECT_TRUE(task->IsFinished());
    EXPECT_EQ(engine::Haptics::Count(engine::HapticType::Medium), 4);
}

class SceneComponentTest : public EngineTest {};

TEST_F(SceneComponentTest, TheWobbleIsADampedRollBurstEveryThreeSeconds) {
    engine::SceneObject* object = engine::CreateObject("Flame");
    object->GetTransform().SetLocalEulerAngles({0, 0, 40});
    auto* wobble = object->AddComponent<FireModeBehaviour>();
    EXPECT_EQ(object->GetTransform().LocalEulerAngles(), engine::Vector3(0)) << "starts from rest";
    object->GetTransform().SetLocalEulerAngles({20, 30, 0});  // pitch and yaw belong to someone else

    std::vector<float> rolls;
    int restart = -1;  // the frame on which the second burst began
    for (int frame = 0; frame < 360; ++frame) {
        const float before = wobble->m_timer;
        Frames(1);
        // A timer lower than before the frame means it restarted in that frame, and the new burst
        // shows from the next one: a drop on frame 179 gives a restart of 180.
        if (restart < 0 && frame > 0 && wobble->m_timer < before) restart = frame + 1;
        // Euler angles are read as 0 to 360, so a roll of 350 is turned into -10 to give the
        // signed swing.
        float roll = object->GetTransform().LocalEulerAngles().z;
        rolls.push_back(roll > 180 ? roll - 360 : roll);
    }
    const engine::Vector3 euler = object->GetTransform().LocalEulerAngles();
    EXPECT_NEAR(euler.x, 20, 1e-3f);
    EXPECT_NEAR(euler.y, 30, 1e-3f);

    // Half a second into the burst: t = 0.25, roll = 0.75 × 15 × sin(1.875 π).
    const float expected = 0.75f * 15 * std::sin(1.875f * 3.14159265f);
    // Index 29 is the state after 30 frames. The factor 0.75 is 1 - t, and the product is about
    // -4.3 degrees.
    EXPECT_NEAR(rolls[29], expected, 0.05f);
    float early = 0;
    float late = 0;
    for (int frame = 0; frame < 60; ++frame) early = std::max(early, std::fabs(rolls[frame]));
    // In the second half of the burst t is above 0.5, so the amplitude is under 0.5 × 15 = 7.5;
    // the 7.6 below adds a small margin.
    for (int frame = 60; frame < 120; ++frame) late = std::max(late, std::fabs(rolls[frame]));
    EXPECT_GT(early, 10);
    EXPECT_LT(late, 7.6f) << "the amplitude falls with the burst";
    // After two seconds the burst is over and the roll rests at zero. Index 179 is left out
    // because the timer may restart on that frame.
    for (int frame = 120; frame < 179; ++frame) EXPECT_NEAR(rolls[frame], 0, 1e-3f) << frame;

    // The timer restarts on the frame it reaches 3 s, so the next burst begins within a frame of 3 s.
    ASSERT_GE(restart, 180);
    // Summing 180 frame times can land just under or just over 3 s, which moves the restart by one
    // frame.
    ASSERT_LE(restart, 181);
    // Lines the second burst up with the first: with a restart of 180, index 180 is compared with
    // 0 and 359 with 179.
    for (int frame = restart; frame < 360; ++frame)
        EXPECT_NEAR(rolls[frame], rolls[frame - restart], 1e-3f) << frame;
    EXPECT_LT(wobble->m_timer, FireModeBehaviour::PERIOD);
}

TEST_F(SceneComponentTest, TheNoseTextureScrollsOnItsOwnMaterialAtTheGivenSpeed) {
    auto shared = std::make_shared<engine::Material>();
    engine::SceneObject* zone = engine::CreateObject("NoseZone");
    zone->AddComponent<engine::MeshFilter>();
    auto* renderer = zone->AddComponent<engine::MeshRenderer>();
    renderer->SetSharedMaterial(shared);
    engine::SceneObject* other = engine::CreateObject("Other");
    other->AddComponent<engine::MeshFilter>();
    other->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(shared);
    auto* anim = zone->AddComponent<NoseZoneTexAnim>();
    anim->m_meshRenderer = renderer;

    Frames(150);  // 2.5 s at 1 unit per second
    EXPECT_NEAR(anim->m_texOffset.y, 2.5f, 1e-4f);
    EXPECT_EQ(anim->m_texOffset.x, 0);
    // Read through the renderer, since it has to use a material of its own by now; the shared one
    // must still be at zero.
    const engine::Vector2 shown =
        renderer->SharedMaterial()->GetTextureOffset(engine::Material::MAIN_TEXTURE);
    EXPECT_NEAR(shown.y, 2.5f, 1e-4f);
    EXPECT_EQ(shared->GetTextureOffset(engine::Material::MAIN_TEXTURE), engine::Vector2(0))
        << "the other users of the material keep theirs";

    // The speed is read while running: half a second at -2 takes 1 off, from 2.5 to 1.5.
    anim->m_speed = -2;
    Frames(30);
    EXPECT_NEAR(anim->m_texOffset.y, 1.5f, 1e-4f);
}

class PaintTaskTest : public EngineTest {};

TEST_F(PaintTaskTest, TheTestSwitchSwapsThePaintedSurfaceForThePeelOnce) {
    engine::SceneObject* taskObj = engine::CreateObject("PaintTask");
    auto* task = taskObj->AddComponent<PaintTask>();
    engine::SceneObject* effect = engine::CreateObject("PeelEffect");
    task->m_flipEffectTM = &effect->GetTransform();
    engine::SceneObject* peel = engine::CreateObject("Peel");
    peel->AddComponent<engine::MeshFilter>();
    task->m_flipMeshRenderer = peel->AddComponent<engine::MeshRenderer>();
    engine::SceneObject* surface = engine::CreateObject("Surface");
    surface->AddComponent<engine::MeshFilter>();
    task->m_paintMeshRenderer = surface->AddComponent<engine::MeshRenderer>();
    auto painted = std::make_shared<engine::Material>();
    task->m_paintMeshRenderer->SetSharedMaterial(painted);

    task->SetUp(nullptr);
    EXPECT_FALSE(effect->ActiveSelf());
    EXPECT_FALSE(peel->ActiveSelf());
    EXPECT_TRUE(task->IsFinished()) << "no targets chosen: nothing to do";
    EXPECT_FALSE(task->OnUpdate(nullptr));
    EXPECT_FALSE(peel->ActiveSelf()) << "nothing happens until the switch is set";

    // Test works as a one-shot request: OnUpdate carries out the swap, clears the flag and still
    // returns false.
    task->Test = true;
    EXPECT_FALSE(task->OnUpdate(nullptr));
    EXPECT_FALSE(task->Test);
    EXPECT_TRUE(effect->ActiveSelf());
    EXPECT_TRUE(peel->ActiveSelf());
    // The peel takes over the painted material itself, the same object and not a copy, and the
    // surface is hidden by switching its renderer off.
    EXPECT_EQ(task->m_flipMeshRenderer->SharedMaterial(), painted);
    EXPECT_FALSE(task->m_paintMeshRenderer->IsEnabled());

    // With the peel already shown, a second switch changes nothing but itself.
    task->m_paintMeshRenderer->SetEnabled(true);
    // The renderer was just switched back on by hand, so it would be off again if the swap had run
    // a second time.
    task->Test = true;
    task->OnUpdate(nullptr);
    EXPECT_FALSE(task->Test);
    EXPECT_TRUE(task->m_paintMeshRenderer->IsEnabled());
}

TEST_F(CleaningTest, TheInGameVacuumTaskOffersTwoLayoutsOfSmallPimplesOnTheNose) {
    LevelEvents events;
    engine::SceneManager::Register(LevelLoader::INGAME_SCENE,
                                   [&events](engine::Scene& scene) { BuildIngameScene(scene, events); });
    engine::SceneManager::LoadScene(LevelLoader::INGAME_SCENE);
    Frames(1);
    ASSERT_NE(LevelManager::I, nullptr);
    HeadManager& headManager = *LevelManager::I->m_characterHandler->m_character->m_headManager;
    auto* task = dynamic_cast<VacuumTask*>(headManager.GetTask(Tool::Vacuum));
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(task->m_acneHolder && task->m_acneHolder2);

    const engine::Camera* camera = engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    for (engine::Transform* layout : {task->m_acneHolder, task->m_acneHolder2}) {
        SCOPED_TRACE(layout->Object().Name());
        const std::vector<MinorAcne*> pimples = layout->Object().GetComponentsInChildren<MinorAcne>(true);
        ASSERT_EQ(pimples.size(), static_cast<size_t>(NOSE_SPOTS));
        for (MinorAcne* pimple : pimples) {
            EXPECT_TRUE(pimple->m_holder && pimple->m_meshFilter && pimple->m_finalObj);
            engine::RaycastHit hit;
            // The ray goes from the camera through the pimple's own screen position and sees the
            // nose layer alone. A hit within 0.002 of the pimple means it lies on the side facing
            // the camera and neither floats nor sinks in.
            ASSERT_TRUE(engine::Physics::Raycast(camera->ScreenPointToRay(pimple->GetScreenPos()), hit,
                                                 ThinPinTool::TIP_RAY_LENGTH,
                                                 engine::LayerMask::Of(NOSE_LAYER)));
            EXPECT_LT(glm::length(hit.point - pimple->GetPos()), 0.002f) << "sits on the nose";
        }
    }

    headManager.Object().SetActive(true);
    task->Object().SetActive(true);
    task->SetUp(nullptr);
    // The fixture's store is new, so no count is stored and the alternation starts with the first
    // layout.
    ASSERT_FALSE(task->m_currList.empty());
    for (AcneEntity* chosen : task->m_currList)
        EXPECT_EQ(chosen->GetTransform().Parent(), task->m_acneHolder) << "the first vacuum task: layout 1";
    EXPECT_FALSE(task->m_acneHolder2->Object().ActiveSelf());
}

}  // namespace
