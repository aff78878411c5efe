/*
 * Plays short levels from the first frame to the end page on a miniature scene. BuildLevel creates
 * the camera, patient, tools, hand and manager and wires their references; its scripted tasks and
 * tools take the finger, the work and the end of a task from plain flags. A test sets those flags,
 * runs frames, and then reads the stored progress, the component states and the event log that the
 * fixture keeps as strings. After a level ends, the manager's state timer is the clock the checks
 * are timed by. The last test covers the conversion between screen and world positions by itself.
 */
#include "gameplay/LevelManager.h"

#include "data/UserData.h"
#include "gameplay/AcneEntity.h"
#include "gameplay/CameraFollow.h"
#include "gameplay/Character.h"
#include "gameplay/HandTUTHandler.h"
#include "gameplay/Head.h"
#include "gameplay/LevelEntity.h"
#include "gameplay/ResourcesManager.h"
#include "gameplay/TaskEntity.h"
#include "gameplay/ToolHandler.h"
#include "support/EngineFixture.h"
#include "support/RunProgram.h"
#include "text/LocalizerTags.h"
#include "text/TavLocalizer.h"

#include <engine/core/Engine.h>
#include <engine/core/Random.h>
#include <engine/core/SceneObject.h>
#include <engine/device/Haptics.h>
#include <engine/render/Animator.h>
#include <engine/render/Camera.h>
#include <engine/storage/PreferenceStore.h>
#include <engine/ui/RichLabel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Tool = ToolEntity::Tool;

// A task whose work and end the test decides.
class ScriptedTask : public TaskEntity {
public:
    // The base set-up is not called, so no targets are chosen and no spots are taken; the task
    // depends on the flags below alone.
    void SetUp(LevelEntity* levelEntity) override {
        m_levelOwned = levelEntity;
        ++m_setUps;
    }
    void OnActivated(LevelEntity*) override { ++m_activations; }
    bool OnUpdate(LevelEntity*) override {
        ++m_updates;
        // The result tells the level whether a target was worked on in this frame, which is what
        // drives the pulses and the narrowed view.
        return m_working;
    }
    void UpdateEndGame() override { ++m_endFrames; }
    AcneEntity* GetCurrAcne() override { return m_acne; }
    bool IsFinished() override { return m_finished; }

    bool m_working = false;
    bool m_finished = false;
    // Null means that no target is under the tool. HoldTarget sets it before it turns m_working
    // on.
    AcneEntity* m_acne = nullptr;
    int m_setUps = 0, m_activations = 0, m_updates = 0, m_endFrames = 0;
};

// A tool whose finger the test holds; it counts slides and remembers the action fed to it.
class ScriptedTool : public ToolEntity {
public:
    // Counts the call and still runs the real slide, so the tests see both the number of slides
    // and their effect on the tool.
    void ActiveTool() override {
        ++m_slideIns;
        ToolEntity::ActiveTool();
    }
    void DisableTool(float delayTimer) override {
        ++m_slideOuts;
        ToolEntity::DisableTool(delayTimer);
    }
    // The base update is left out, so it cannot move the holder away from the position a test
    // gives it.
    void OnUpdate() override { ++m_updates; }
    bool IsActivating() override { return m_down; }
    bool IsToolReady() override { return m_down; }
    engine::Transform* GetToolMarker() override { return m_tip; }

    // Answers both queries above, so the finger is down and the tool is ready in the same frame.
    bool m_down = false;
    engine::Transform* m_tip = nullptr;
    int m_slideIns = 0, m_slideOuts = 0, m_updates = 0;
};

// The level's scene in miniature: camera rig and anchors, patient with a task per kind, tools, hand.
struct MiniLevel {
    LevelManager* manager = nullptr;
    LevelEntity* level = nullptr;
    CharacterEntity* character = nullptr;
    HeadManager* head = nullptr;
    Head* face = nullptr;
    CameraFollow* camera = nullptr;
    HandTUTHandler* hand = nullptr;
    engine::SceneObject* hud = nullptr;
    engine::RichLabel* day = nullptr;
    std::vector<ScriptedTask*> tasks;  // by kind
    std::vector<ScriptedTool*> tools;  // by kind
    AcneEntity* acne = nullptr;

    // The vectors are filled in enum order, so the kind's value is the index. It must be below
    // Tool::Count, as there is no range check.
    ScriptedTask& Task(Tool kind) { return *tasks[static_cast<int>(kind)]; }
    ScriptedTool& ToolOf(Tool kind) { return *tools[static_cast<int>(kind)]; }
};

MiniLevel BuildLevel(LevelEvents& events, const std::vector<std::pair<Tool, int>>& unlocks) {
    MiniLevel m;
    // Lives until the function returns, so the batch spans both the creation of the objects and
    // the wiring of their references.
    engine::CreationBatch batch;

    engine::SceneObject* rig = engine::CreateObject("CameraRig");
    rig->SetTag(engine::Camera::MAIN_CAMERA_TAG);
    rig->AddComponent<engine::Camera>();
    m.camera = rig->AddComponent<CameraFollow>();
    engine::SceneObject* ingame = engine::CreateObject("IngameView");
    // The two views differ in x alone, 0 against 4, so a test can read how far the camera has
    // travelled from that one coordinate.
    ingame->GetTransform().SetPosition({0, 0, -10});
    engine::SceneObject* endView = engine::CreateObject("EndView");
    endView->GetTransform().SetPosition({4, 0, -10});
    // The rig starts on the in-game view, so any later shift in x comes from the move to the end
    // view.
    rig->GetTransform().SetPosition({0, 0, -10});

    engine::SceneObject* characterObj = engine::CreateObject("Character");
    m.character = characterObj->AddComponent<CharacterEntity>();
    // The holder sits between the character and the head; it is the transform whose angles the
    // tilt tests read.
    engine::SceneObject* holder = engine::CreateObject("HeadHolder", &characterObj->GetTransform());
    m.character->m_headHolder = &holder->GetTransform();
    m.character->m_noseEffectTM =
        &engine::CreateObject("NoseEffect", &characterObj->GetTransform())->GetTransform();
    engine::SceneObject* headObj = engine::CreateObject("Head", &holder->GetTransform());
    m.head = headObj->AddComponent<HeadManager>();
    m.character->m_headManager = m.head->RefAs<HeadManager>();
    HeadSkinHandler* skins =
        engine::CreateObject("Skins", &headObj->GetTransform())->AddComponent<HeadSkinHandler>();
    engine::SceneObject* skin = engine::CreateObject("Skin0", &skins->GetTransform());
    m.face = skin->AddComponent<Head>();
    engine::Animator* faceAnimator = skin->AddComponent<engine::Animator>();
    for (const char* state : {"IDLE", "TOOL_MOVING", "PAIN", "END_PAIN", "ANGRY", "FUN"}) {
        faceAnimator->AddState(state);
    }
    m.face->m_animator = faceAnimator->RefAs<engine::Animator>();
    skins->m_skins.push_back(skin->SelfRef());
    // One task per kind in enum order, which MiniLevel::Task relies on. Kinds that a level does
    // not use are switched off when it sets up.
    for (int kind = 0; kind < static_cast<int>(Tool::Count); ++kind) {
        engine::SceneObject* taskObj = engine::CreateObject("Task", &headObj->GetTransform());
        ScriptedTask* task = taskObj->AddComponent<ScriptedTask>();
        task->m_type = static_cast<Tool>(kind);
        m.tasks.push_back(task);
    }
    // The tasks must exist by now, because this call gathers them from under the head.
    m.head->OnValidate();
    // Belongs to no task at first. HoldTarget hands it to the task it is testing.
    m.acne = engine::CreateObject("Acne")->AddComponent<AcneEntity>();

    engine::SceneObject* handlerObj = engine::CreateObject("Tools");
    ToolHandler* toolHandler = handlerObj->AddComponent<ToolHandler>();
    for (int kind = 0; kind < static_cast<int>(Tool::Count); ++kind) {
        engine::SceneObject* toolObj = engine::CreateObject("Tool", &handlerObj->GetTransform());
        ScriptedTool* tool = toolObj->AddComponent<ScriptedTool>();
        tool->m_tool = static_cast<Tool>(kind);
        // The tool's offset is the local position of this holder, and the head tilts with it.
        tool->m_holder = &engine::CreateObject("Holder", &toolObj->GetTransform())->GetTransform();
        // The tip is a child of the holder, so it follows when a test moves the holder.
        tool->m_tip = &engine::CreateObject("Tip", tool->m_holder)->GetTransform();
        m.tools.push_back(tool);
    }

    engine::SceneObject* handObj = engine::CreateObject("Hand");
    m.hand = handObj->AddComponent<HandTUTHandler>();
    engine::SceneObject* handHolder = engine::CreateObject("HandHolder", &handObj->GetTransform());
    m.hand->m_holder = handHolder->SelfRef();
    engine::Animator* handAnimator = handHolder->AddComponent<engine::Animator>();
    for (const char* gesture : {"DRAG", "DOWN", "LEFT", "RIGHT"}) handAnimator->AddState(gesture);
    m.hand->m_animator = handAnimator->RefAs<engine::Animator>();

    ResourcesManager* resources = engine::CreateObject("Resources")->AddComponent<ResourcesManager>();
    // Each pair is a tool and its unlock level. These rows decide which tools a level can hand
    // out.
    for (const auto& [tool, level] : unlocks) {
        ToolEntity::ToolUnlock row;
        row.m_tool = tool;
        row.m_unlockLevel = level;
        resources->m_toolUnlocks.push_back(row);
    }

    // Created at the root of the scene; the manager takes it as its own child, which the first
    // test checks.
    engine::SceneObject* levelObj = engine::CreateObject("Level");
    m.level = levelObj->AddComponent<LevelEntity>();
    m.hud = engine::CreateObject("Hud");
    m.day = m.hud->AddComponent<engine::RichLabel>();

    engine::SceneObject* managerObj = engine::CreateObject("LevelManager");
    m.manager = managerObj->AddComponent<LevelManager>(events);
    m.manager->m_level = m.level->RefAs<LevelEntity>();
    m.manager->m_cameraHandler = m.camera->RefAs<CameraFollow>();
    m.manager->m_ingameView = &ingame->GetTransform();
    m.manager->m_endView = &endView->GetTransform();
    m.manager->m_tutHandler = m.hand->RefAs<HandTUTHandler>();
    CharacterHandler* characterHandler = managerObj->AddComponent<CharacterHandler>();
    characterHandler->m_character = m.character->RefAs<CharacterEntity>();
    m.manager->m_characterHandler = characterHandler->RefAs<CharacterHandler>();
    m.manager->m_hudUI = m.hud->SelfRef();
    m.manager->m_dayText = m.day->RefAs<engine::RichLabel>();
    m.manager->m_rsManager = resources->RefAs<ResourcesManager>();
    m.manager->m_toolHandler = toolHandler->RefAs<ToolHandler>();
    return m;
}

// A headless engine with a fresh progress store, recorded pulses and the calls into later parts logged.
class LevelTest : public testsupport::EngineTest {
protected:
    LevelTest() {
        m_store = engine::PreferenceStore::Open(m_folder.Path() / "prefs.db").store;
        engine::Prefs::Install(m_store.get());
        UserData::Init();
        engine::Haptics::SetBackend(&m_haptics);
        // The counts are static and would otherwise carry over from an earlier test.
        engine::Haptics::ResetCounts();
        // Every event of the level, as the listeners would hear it.
        m_heard.push_back(m_events.setUp.Connect(
            [this](const LevelStarted& e) { m_calls.push_back("setUp " + std::to_string(e.levelNumber)); }));
        m_heard.push_back(m_events.started.Connect([this](const LevelStarted& e) {
            m_calls.push_back("started " + std::to_string(e.levelNumber));
        }));
        m_heard.push_back(m_events.taskChanged.Connect([this](const TaskChanged& e) {
            m_calls.push_back("task " + std::to_string(static_cast<int>(e.tool)));
        }));
        // The text reads like "ended won Level 1 / 1 saved": the result, the level's ID, the
        // second ID, and a last word that appears only when progress was saved.
        m_heard.push_back(m_events.ended.Connect([this](const LevelEnded& e) {
            m_calls.push_back(std::string("ended ") + (e.isWin ? "won " : "lost ") + e.levelID + " / " +
                              e.fbLevelID + (e.saved ? " saved" : ""));
        }));
        m_heard.push_back(m_events.endPageDue.Connect(
            [this](const EndPageDue& e) { m_calls.push_back(e.isWin ? "winPage" : "lose"); }));
    }
    // The haptic backend and the store are members and die after this body, so the engine has to
    // drop its pointers to them first.
    ~LevelTest() override {
        engine::Haptics::SetBackend(nullptr);
        engine::Prefs::Install(nullptr);
        UserData::ResetCache();
        engine::Random::Reseed();
    }

    bool Called(const std::string& call) const {
        return std::find(m_calls.begin(), m_calls.end(), call) != m_calls.end();
    }
    // Frames until the level's end timer has reached t (it restarts at 0 in the frame the level ends).
    void RunEndTimerTo(const MiniLevel& m, float t) {
        while (m.manager->m_stateTimer + testsupport::FRAME * 0.5f < t) Frames(1);
    }

    void HoldTarget(Tool kind, engine::HapticType pulse, int expectedPulses);

    testsupport::TempDir m_folder;
    std::unique_ptr<engine::PreferenceStore> m_store;
    engine::RecordingHapticBackend m_haptics;
    MiniLevel m_held;  // the level of HoldTarget
    LevelEvents m_events;
    // Declared after m_events, so the connections are destroyed before the events they belong to.
    std::vector<engine::Connection> m_heard;
    std::vector<std::string> m_calls;
};

// The vacuum's unlock level lies far above the level counts used with this list, so those levels
// consist of a single ThinSpin task.
const std::vector<std::pair<Tool, int>> THIN_PIN_ONLY = {{Tool::ThinSpin, 0}, {Tool::Vacuum, 50}};

TEST_F(LevelTest, PlayStartsInTheFirstFrameWithTheToolSlidingInAndTheDragGesture) {
    MiniLevel m = BuildLevel(m_events, THIN_PIN_ONLY);
    EXPECT_EQ(LevelManager::I, m.manager);
    EXPECT_EQ(m.level->GetTransform().Parent(), &m.manager->GetTransform());
    // Has to be in the table before the first frame, which is when the label gets its text.
    theLocalizer::I()->AddText(LocalizerTags::DAY_FORMAT, "Day {0}");  // the day label is the table's format
    Frames(1);

    EXPECT_TRUE(m.manager->m_isGameStarted);
    // The task is handed out while the level sets up, before the pages hear of the level.
    EXPECT_EQ(m_calls, (std::vector<std::string>{"task 0", "setUp 1", "started 1"}));
    EXPECT_EQ(m.level->GetTool(), Tool::ThinSpin);
    ScriptedTool& pin = m.ToolOf(Tool::ThinSpin);
    EXPECT_EQ(m.level->GetCurrTool(), &pin);
    // Both counts are 1 after a single frame, so the rest pose and the slide-in happen within the
    // same set-up.
    EXPECT_EQ(pin.m_slideOuts, 1);  // the rest pose first, then the slide-in
    EXPECT_EQ(pin.m_slideIns, 1);
    EXPECT_FALSE(m.ToolOf(Tool::Vacuum).Object().ActiveSelf());
    EXPECT_TRUE(m.hand->IsShowing());
    EXPECT_EQ(m.hand->m_animator->CurrentState(), HandTUTHandler::DRAG_ANIM);
    // The number shown is the count of won levels plus one, so an empty store gives day 1.
    EXPECT_EQ(m.day->GetText(), "Day 1");
    EXPECT_EQ(m.Task(Tool::ThinSpin).m_setUps, 1);
    EXPECT_EQ(m.Task(Tool::ThinSpin).m_activations, 1);
    EXPECT_FALSE(m.Task(Tool::Vacuum).Object().ActiveSelf());
}

TEST_F(LevelTest, TheHandHidesOnceTheFingerIsOnTheToolAfterItsMinimumShowTime) {
    MiniLevel m = BuildLevel(m_events, THIN_PIN_ONLY);
    Frames(1);
    m.ToolOf(Tool::ThinSpin).m_down = true;
    // Five frames are about 0.08 s and the twenty below bring it to about 0.42 s. The minimum show
    // time has to fall between the two for both checks to hold.
    Frames(5);
    EXPECT_TRUE(m.hand->IsShowing());  // the finger that started the level does not hide it
    Frames(20);
    EXPECT_FALSE(m.hand->IsShowing());
}

TEST_F(LevelTest, AWonFirstLevelBooksProgressAndRunsTheEndSequenceOnTime) {
    MiniLevel m = BuildLevel(m_events, THIN_PIN_ONLY);
    Frames(2);
    // Drops the start events, so the comparison below sees just what the end of the level sends.
    m_calls.clear();
    m.Task(Tool::ThinSpin).m_finished = true;
    Frames(1);

    ASSERT_TRUE(m.manager->m_isGameFinished);
    EXPECT_TRUE(m.manager->m_isWin);
    EXPECT_EQ(engine::Prefs::GetInt(UserData::LAST_LEVEL), 1);
    EXPECT_EQ(engine::Prefs::GetInt(UserData::LEVEL_INDEX), 1);
    // Map 0 has two levels, so after the first win the map stays and only the index inside it
    // moves on.
    EXPECT_EQ(engine::Prefs::GetInt(UserData::LAST_MAP), 0);
    // The number in the key is one above the map's ID: playing map 0 is booked under 1.
    EXPECT_EQ(engine::Prefs::GetInt("MAP_NORMAL_1"), 1);
    EXPECT_EQ(engine::Prefs::GetInt(UserData::UNLOCK_SKIN_UI_COUNT), 1);
    EXPECT_EQ(m_calls, (std::vector<std::string>{"ended won Level 1 / 1 saved"}));
    EXPECT_FALSE(m.character->m_noseEffectTM->Object().ActiveSelf());
    // The effect is moved far to the side as well as switched off.
    EXPECT_GE(m.character->m_noseEffectTM->Position().x, 9.0f);

    const int slideOutsAtEnd = m.ToolOf(Tool::ThinSpin).m_slideOuts;
    // Each step of the end sequence is bracketed by a check shortly before and shortly after it:
    // the HUD and the tool leave at about 0.5 s, the patient is cleaned between 1.3 and 1.4 s, and
    // the win page is due between 3.45 and 3.55 s. The 0.1 s gaps are six frames wide, so a change
    // to one of these delays has to be matched here.
    RunEndTimerTo(m, 0.45f);
    EXPECT_TRUE(m.hud->ActiveSelf());
    RunEndTimerTo(m, 0.55f);
    EXPECT_FALSE(m.hud->ActiveSelf());
    EXPECT_EQ(m.ToolOf(Tool::ThinSpin).m_slideOuts, slideOutsAtEnd + 1);

    RunEndTimerTo(m, 1.3f);
    EXPECT_FALSE(m.character->m_isClean);
    RunEndTimerTo(m, 1.4f);
    EXPECT_TRUE(m.character->m_isClean);
    EXPECT_EQ(m.face->m_animator->CurrentState(), "FUN");

    // The camera is still at rest at 2.95 s and under way by 3.45 s, so its move starts before the
    // win page is announced.
    RunEndTimerTo(m, 2.95f);
    EXPECT_NEAR(m.camera->GetTransform().Position().x, 0.0f, 1e-3f);  // still on the in-game view
    RunEndTimerTo(m, 3.45f);
    EXPECT_GT(m.camera->GetTransform().Position().x, 0.01f);  // on its way to the end view
    EXPECT_FALSE(Called("winPage"));
    RunEndTimerTo(m, 3.55f);
    EXPECT_TRUE(Called("winPage"));
    RunEndTimerTo(m, 6);
    EXPECT_NEAR(m.camera->GetTransform().Position().x, 4.0f, 0.05f);
    EXPECT_GT(m.Task(Tool::ThinSpin).m_endFrames, 0);

    // A second end must be ignored. The 60 frames are a full second, twice the delay after which a
    // loss would send its event.
    m.manager->EndGame(false);
    Frames(60);
    EXPECT_TRUE(m.manager->m_isWin);
    EXPECT_FALSE(Called("lose"));
    EXPECT_EQ(engine::Prefs::GetInt(UserData::LAST_LEVEL), 1);
}

TEST_F(LevelTest, WinningTheLastLevelOfAMapMovesToTheNextMap) {
    // One level won, standing on the second level of map 0. The values go into the store before
    // the first frame, in which the level is set up from them.
    UserData::SetLastMapID(0);  // map 0 has two levels
    UserData::SetLevelIndex(1);
    UserData::SetLastLevel(1);
    MiniLevel m = BuildLevel(m_events, THIN_PIN_ONLY);
    Frames(1);
    m.Task(Tool::ThinSpin).m_finished = true;
    Frames(1);

    EXPECT_EQ(engine::Prefs::GetInt(UserData::LAST_MAP), 1);
    // The index starts again at 0 on the new map, while the overall count carries on to 2.
    EXPECT_EQ(engine::Prefs::GetInt(UserData::LEVEL_INDEX), 0);
    EXPECT_EQ(engine::Prefs::GetInt(UserData::LAST_LEVEL), 2);
    EXPECT_EQ(engine::Prefs::GetInt("MAP_NORMAL_1"), 1);  // booked on the map the level was played on
    // The level just won, then the new level count.
    EXPECT_TRUE(Called("ended won Level 2 / 2 saved"));
}

TEST_F(LevelTest, ALossOpensTheLosePageAfterHalfASecondAndBooksNothing) {
    MiniLevel m = BuildLevel(m_events, THIN_PIN_ONLY);
    Frames(2);
    m_calls.clear();
    ASSERT_TRUE(m.hand->IsShowing()) << "given up before the first touch";
    m.manager->EndGame(false);
    // The first result stands: this later win neither changes m_isWin nor sends another event.
    m.manager->EndGame(true);
    EXPECT_FALSE(m.manager->m_isWin);
    // The second number stays at 0 and "saved" is missing, because a loss does not raise the level
    // count.
    EXPECT_EQ(m_calls, (std::vector<std::string>{"ended lost Level 1 / 0"}));  // once, for the first end

    RunEndTimerTo(m, 0.45f);
    EXPECT_FALSE(Called("lose"));
    RunEndTimerTo(m, 0.55f);
    EXPECT_TRUE(Called("lose"));
    EXPECT_FALSE(m.hand->IsShowing()) << "the gesture hint went with the tool";
    // The patient stays as the level left them: dirty, targets in place, and cross instead of laughing.
    EXPECT_TRUE(m.face->IsState(Head::STATE::ANGRY));
    // By this time a won level would have cleaned the patient. The wait to 5 s further down
    // likewise goes past the moment of the win page.
    RunEndTimerTo(m, 1.4f);
    EXPECT_FALSE(m.character->m_isClean);
    RunEndTimerTo(m, 5);
    EXPECT_FALSE(m.character->m_isClean);
    EXPECT_EQ(m.face->m_animator->CurrentState(), "ANGRY");
    EXPECT_EQ(m.Task(Tool::ThinSpin).m_endFrames, 0) << "no target of a lost level shrinks away";
    EXPECT_FALSE(Called("winPage"));
    EXPECT_EQ(engine::Prefs::GetInt(UserData::LAST_LEVEL), 0);
    // The key must not exist at all, which is stricter than reading a value of 0.
    EXPECT_FALSE(engine::Prefs::HasKey(UserData::UNLOCK_SKIN_UI_COUNT));
    // Both updates come from the two frames before the end; the frames run since then added none.
    EXPECT_EQ(m.Task(Tool::ThinSpin).m_updates, 2);  // the task is not played after the end
}

TEST_F(LevelTest, ATwoTaskLevelPausesBeforeTheSecondToolReplacesTheFirst) {
    UserData::SetLastLevel(2);  // a two-task level count
    MiniLevel m = BuildLevel(m_events, {{Tool::ThinSpin, 0}, {Tool::Vacuum, 1}});
    Frames(1);
    ASSERT_EQ(m.level->m_taskList.size(), 2u);
    ScriptedTool& pin = m.ToolOf(Tool::ThinSpin);
    // An x offset of 0.5 is clamped to a third and gives a pitch of -10 degrees, which the Euler
    // angles report as 350.
    pin.m_holder->SetLocalPosition({0.5f, 0, 0});
    Frames(1);
    ASSERT_NEAR(m.character->m_headHolder->LocalEulerAngles().x, 350.0f, 1e-3f);

    m.Task(Tool::ThinSpin).m_finished = true;
    Frames(1);
    EXPECT_FALSE(m.level->m_currTask);
    EXPECT_FALSE(m.manager->m_isGameFinished);
    const int pinUpdates = pin.m_updates;
    // Brings the angle from the 0 to 360 range back to a negative pitch, so the differences below
    // are plain subtractions.
    const float pitchAtPause = m.character->m_headHolder->LocalEulerAngles().x - 360;
    EXPECT_NEAR(pitchAtPause, -9.75f, 1e-3f);  // the task vanished this frame: the fast step

    // In the pause the head eases back by 0.025 degrees a frame: 70 frames are 1.75 degrees, from
    // -9.75 to -8. The first step, in the frame the task ended, was 0.25 degrees.
    Frames(70);  // 1.17 s into the pause
    EXPECT_FALSE(m.level->m_currTask);
    EXPECT_EQ(pin.m_updates, pinUpdates);
    // The finished tool remains the current one during the pause, though it gets no updates until
    // it is replaced.
    EXPECT_EQ(m.level->GetCurrTool(), &pin);
    EXPECT_NEAR(m.character->m_headHolder->LocalEulerAngles().x - 360, pitchAtPause + 70 * 0.025f, 1e-3f);
    EXPECT_EQ(m.ToolOf(Tool::Vacuum).m_updates, 0);

    // The switch has to come between 70 and 76 frames after the pause began, that is between about
    // 1.17 and 1.27 s.
    Frames(6);  // 1.27 s
    EXPECT_EQ(m.level->GetTool(), Tool::Vacuum);
    EXPECT_EQ(m.level->GetCurrTool(), &m.ToolOf(Tool::Vacuum));
    EXPECT_FALSE(pin.Object().ActiveSelf());
    EXPECT_EQ(m.Task(Tool::Vacuum).m_activations, 1);
    Frames(1);
    EXPECT_GT(m.ToolOf(Tool::Vacuum).m_updates, 0);

    // No task follows this one, so the level ends in the same frame, without the pause seen above.
    m.Task(Tool::Vacuum).m_finished = true;
    Frames(1);
    EXPECT_TRUE(m.manager->m_isGameFinished);
    EXPECT_TRUE(m.manager->m_isWin);
}

TEST_F(LevelTest, TheHeadTiltsWithTheToolsHolderOffsetClampedAtAThird) {
    struct Case {
        float x, y, pitch, yaw;
    };
    // Pitch is -30 times x and yaw is 22.5 times y, each offset first clamped to a third either
    // way. So x = 0.1 gives -3, while x = -1 counts as -1/3 and gives 10; y = 1 gives 7.5.
    const Case cases[] = {
        {0.5f, -0.1f, -10, -2.25f}, {0.1f, 0.2f, -3, 4.5f}, {-1, 1, 10, 7.5f}, {0, 0, 0, 0}};
    MiniLevel m = BuildLevel(m_events, THIN_PIN_ONLY);
    Frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        m.ToolOf(Tool::ThinSpin).m_holder->SetLocalPosition({c.x, c.y, 0});
        // One frame is enough for the full angle: while a task is running the head follows the
        // offset directly, without easing.
        Frames(1);
        const engine::Vector3 angles = m.character->m_headHolder->LocalEulerAngles();
        // Compares modulo a full turn, so a reported 350 matches an expected -10.
        EXPECT_NEAR(std::remainder(angles.x - c.pitch, 360.0f), 0, 1e-3f);
        EXPECT_NEAR(std::remainder(angles.y - c.yaw, 360.0f), 0, 1e-3f);
    }
}

// Holds a target of half progress under the tool for 24 frames of 4 ms and counts the pulses of the kind.
void LevelTest::HoldTarget(Tool kind, engine::HapticType pulse, int expectedPulses) {
    // The kind under test is the only one in the unlock list, so the first level has to hand it
    // out.
    MiniLevel m = BuildLevel(m_events, {{kind, 0}});
    // Here engine is the fixture's member. In front of a double colon the same name still means
    // the namespace, because that lookup skips variables.
    engine.RunFrames(1, 0.004f);
    ScriptedTask& task = m.Task(kind);
    ASSERT_EQ(m.level->GetTool(), kind);
    task.m_acne = m.acne;
    m.acne->m_currFactor = 0.5f;
    task.m_working = true;
    // 24 frames of 4 ms are 96 ms. A gap of 10 ms is first passed after three frames, which gives
    // 8 pulses; a gap of 15 ms takes four frames, which gives 6.
    engine.RunFrames(24, 0.004f);
    EXPECT_EQ(engine::Haptics::Count(pulse), expectedPulses);
    // The total equals the count of the one kind, so no other kind of pulse was mixed in.
    EXPECT_EQ(engine::Haptics::TotalCount(), expectedPulses);
    // Copies the pointers so that the calling test can go on with the same level; the scene
    // objects outlive this function.
    m_held = m;
}

TEST_F(LevelTest, HoldingTheThinPinOnATargetNarrowsTheViewAndPulsesAtMostEvery10Ms) {
    HoldTarget(Tool::ThinSpin, engine::HapticType::Medium, 8);  // every third 4 ms frame
    EXPECT_FLOAT_EQ(m_held.camera->m_fovOffset, -3.5f);
    EXPECT_FLOAT_EQ(m_held.ToolOf(Tool::ThinSpin).m_actionFactor, 0.5f);
    m_held.Task(Tool::ThinSpin).m_working = false;  // the finger is lifted
    engine.RunFrames(1, 0.004f);
    EXPECT_EQ(m_held.camera->m_fovOffset, 0);
    EXPECT_EQ(m_held.ToolOf(Tool::ThinSpin).m_actionFactor, 0);
    // The last pulse fell on the 24th frame. Had the pacing run on through the break, the five
    // frames since then would make 20 ms and bring a ninth pulse; counted from the new touch it is
    // only 8 ms.
    engine.RunFrames(2, 0.004f);
    m_held.Task(Tool::ThinSpin).m_working = true;
    engine.RunFrames(2, 0.004f);  // the pacing restarted when the finger was lifted
    EXPECT_EQ(engine::Haptics::Count(engine::HapticType::Medium), 8);
}

TEST_F(LevelTest, AVacuumTaskThatReportsItsWorkPulsesLightlyAtMostEvery15Ms) {
    HoldTarget(Tool::Vacuum, engine::HapticType::Light, 6);  // every fourth 4 ms frame
    // The narrowed view belongs to the squeezing tool; the vacuum pulses but leaves the camera
    // alone.
    EXPECT_EQ(m_held.camera->m_fovOffset, 0);
}

TEST_F(LevelTest, ScreenAndWorldConversionsMeetOnTheDepthPlane) {
    engine::SceneObject* rig = engine::CreateObject("Camera");
    // The conversions are static and get no camera passed in, so they depend on the one that
    // carries this tag.
    rig->SetTag(engine::Camera::MAIN_CAMERA_TAG);
    engine::Camera* camera = rig->AddComponent<engine::Camera>();
    camera->SetAspect(0.5625f);
    rig->GetTransform().SetPosition({0.3f, 0.2f, -10});
    const engine::Vector3 points[] = {{0, 0, 0}, {0.4f, -0.2f, 0.02f}, {-1, 2, 3}};
    for (const engine::Vector3& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y << ", " << p.z);
        const engine::Vector3 screen = LevelManager::GetScreenPos(p);
        EXPECT_EQ(screen.z, 0);
        // The screen position has lost its depth, its z being 0, so the caller has to name the z
        // plane on which the point is to be found.
        const engine::Vector3 back = LevelManager::GetWorldPos(screen, p.z);
        EXPECT_NEAR(back.x, p.x, 1e-3f);
        EXPECT_NEAR(back.y, p.y, 1e-3f);
        EXPECT_NEAR(back.z, p.z, 1e-4f);
    }
    rig->GetTransform().SetForward(engine::math::RIGHT);  // every ray through the centre runs along the plane
    const engine::Vector3 centre{camera->PixelWidth() / 2, camera->PixelHeight() / 2, 0};
    const engine::Vector3 origin = camera->ScreenPointToRay(centre).origin;
    // The ray runs along the plane and has no single meeting point with it. The ray's origin comes
    // back instead of the result of a division by zero.
    const engine::Vector3 parallel = LevelManager::GetWorldPos(centre, 5);
    EXPECT_NEAR(parallel.x, origin.x, 1e-4f);
    EXPECT_NEAR(parallel.z, origin.z, 1e-4f);
}

}  // namespace
