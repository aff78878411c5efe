/*
 * Checks the patient's head on a headless engine: the face's animation states, the choice of skin,
 * the gathering and handing out of tasks, the clean look after a level, and the ambient light. The
 * fixture installs a progress store in a temporary folder, so the level count that picks a skin is
 * under the test's control. Builder functions hang components on scene objects and fill by hand
 * the fields the components work from. Most tests then call the components directly; the ambient
 * one runs frames, because its component applies its values during the update.
 */
#include "gameplay/Head.h"

#include "data/UserData.h"
#include "effects/CombineEffect.h"
#include "gameplay/Character.h"
#include "gameplay/TaskEntity.h"
#include "support/EngineFixture.h"
#include "support/RunProgram.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/render/Animator.h>
#include <engine/render/Material.h>
#include <engine/render/RenderSettings.h>
#include <engine/render/Renderer.h>
#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Tool = ToolEntity::Tool;
using State = Head::STATE;

// A face with the six state animations and "FUN".
Head* MakeFace(engine::SceneObject* object) {
    Head* face = object->AddComponent<Head>();
    engine::Animator* animator = object->AddComponent<engine::Animator>();
    for (const char* name : {"IDLE", "TOOL_MOVING", "PAIN", "END_PAIN", "ANGRY", "FUN"})
        animator->AddState(name);
    face->m_animator = animator->RefAs<engine::Animator>();
    return face;
}

// A headless engine with a fresh progress store.
class HeadTest : public testsupport::EngineTest {
protected:
    HeadTest() {
        m_store = engine::PreferenceStore::Open(m_folder.Path() / "prefs.db").store;
        engine::Prefs::Install(m_store.get());
        UserData::Init();
    }
    // Install was given a raw pointer to the store that m_store owns. Members are destroyed after
    // this body, so the pointer has to be withdrawn here, before the store goes away.
    ~HeadTest() override {
        engine::Prefs::Install(nullptr);
        UserData::ResetCache();
    }

    // Declared before m_store so that it is destroyed after it: the store's file lies in this
    // folder.
    testsupport::TempDir m_folder;
    std::unique_ptr<engine::PreferenceStore> m_store;
};

TEST_F(HeadTest, AFaceReplaysOnlyChangedStatesAndEndPainAlwaysPlaysAgain) {
    struct Case {
        const char* name;
        std::vector<State> requests;
        int plays;
        const char* shown;  // the animation last played
        State finalState;
    };
    // END_PAIN leaves the face in IDLE. A second END_PAIN therefore differs from the current state
    // and plays again, while an IDLE request right after it changes nothing and END_PAIN stays on
    // show. The first row also shows that a new face does not count as being in IDLE yet.
    const Case cases[] = {
        {"first request plays", {State::IDLE}, 1, "IDLE", State::IDLE},
        {"pain twice", {State::PAIN, State::PAIN}, 1, "PAIN", State::PAIN},
        {"end pain twice", {State::END_PAIN, State::END_PAIN}, 2, "END_PAIN", State::IDLE},
        {"idle after end pain", {State::END_PAIN, State::IDLE}, 1, "END_PAIN", State::IDLE},
        {"pain after end pain", {State::PAIN, State::END_PAIN, State::PAIN}, 3, "PAIN", State::PAIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new face for each case, because the play count adds up over an animator's life.
        Head* face = MakeFace(engine::CreateObject("Face"));
        for (State s : c.requests) face->SetSate(s);
        EXPECT_EQ(face->m_animator->PlayCount(), c.plays);
        EXPECT_EQ(face->m_animator->CurrentState(), c.shown);
        EXPECT_FLOAT_EQ(face->m_animator->TransitionDuration(), 0.1f);
        EXPECT_TRUE(face->IsState(c.finalState));
    }
}

TEST_F(HeadTest, TheSkinInUseCyclesWithTheLevelsWon) {
    struct Case {
        int lastLevel, shown;
    };
    // The index is the level count modulo the four skins: 6 gives 2 and 9 gives 1. In C++ the
    // remainder of -1 by 4 is -1, which is no valid index, hence the last row.
    const Case cases[] = {{0, 0}, {3, 3}, {6, 2}, {9, 1}, {-1, 0}};  // a damaged negative count reads as 0
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastLevel);
        UserData::SetLastLevel(c.lastLevel);
        HeadSkinHandler* skins = engine::CreateObject("Skins")->AddComponent<HeadSkinHandler>();
        std::vector<Head*> faces;
        for (int i = 0; i < 4; ++i) {
            engine::SceneObject* skin = engine::CreateObject("Skin", &skins->GetTransform());
            // The face sits on a child of the skin here, while the cleaning test puts it on the
            // skin object itself; the handler has to find it in both places.
            faces.push_back(MakeFace(engine::CreateObject("Face", &skin->GetTransform())));
            skins->m_skins.push_back(skin->SelfRef());
        }
        EXPECT_EQ(skins->SetUp(), faces[c.shown]);
        EXPECT_EQ(skins->GetHead(), faces[c.shown]);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(skins->m_skins[i]->ActiveSelf(), i == c.shown) << "skin " << i;
    }
}

// A head with one task object per kind given, gathered the way the scene does it.
HeadManager* MakeHead(const std::vector<Tool>& kinds) {
    engine::SceneObject* headObj = engine::CreateObject("Head");
    HeadManager* head = headObj->AddComponent<HeadManager>();
    for (Tool kind : kinds) {
        engine::SceneObject* taskObj =
            engine::CreateObject(ToolEntity::ToolName(kind), &headObj->GetTransform());
        taskObj->AddComponent<TaskEntity>()->m_type = kind;
        taskObj->SetActive(false);  // gathered even while off
    }
    // Has to run after the loop, since it gathers the task objects that exist under the head at
    // that moment.
    head->OnValidate();
    return head;
}

TEST_F(HeadTest, TheHeadGivesTheLevelsTasksInOrderAndSwitchesTheOthersOff) {
    HeadManager* head = MakeHead({Tool::ThinSpin, Tool::Strips, Tool::Vacuum, Tool::Tweezers});
    ASSERT_EQ(head->m_tasks.size(), 4u);

    // The request order differs from the order of the children, where ThinSpin comes first, so the
    // result must follow the request. A kind without a task is left out and does not appear as a
    // null entry.
    const std::vector<TaskEntity*> tasks = head->SetUp({Tool::Strips, Tool::Shavers, Tool::ThinSpin});
    ASSERT_EQ(tasks.size(), 2u);  // no shaver task under this head
    EXPECT_EQ(tasks[0]->m_type, Tool::Strips);
    EXPECT_EQ(tasks[1]->m_type, Tool::ThinSpin);
    // MakeHead left every task object inactive, so this also proves that SetUp switches the
    // requested ones on.
    for (const engine::Ref<TaskEntity>& task : head->m_tasks) {
        const bool inLevel = task->m_type == Tool::Strips || task->m_type == Tool::ThinSpin;
        EXPECT_EQ(task->Object().ActiveSelf(), inLevel) << ToolEntity::ToolName(task->m_type);
    }
    EXPECT_EQ(head->GetTask(Tool::Shavers), nullptr);
    EXPECT_TRUE(head->SetUp(std::vector<Tool>{}).empty());
}

TEST_F(HeadTest, CleaningTwiceAppliesTheCleanLookOnceAndLeavesTheFacesState) {
    HeadManager* head = MakeHead({Tool::ThinSpin});
    engine::SceneObject* nose = engine::CreateObject("Nose", &head->GetTransform());
    nose->AddComponent<engine::MeshFilter>();
    engine::MeshRenderer* noseRenderer = nose->AddComponent<engine::MeshRenderer>();
    noseRenderer->SetSharedMaterial(std::make_shared<engine::Material>());
    head->m_noseMeshRenderer = noseRenderer->RefAs<engine::MeshRenderer>();
    head->m_cleanNoseTex = std::make_shared<engine::Texture>("CleanNose", 4, 4);
    HeadSkinHandler* skins =
        engine::CreateObject("Skins", &head->GetTransform())->AddComponent<HeadSkinHandler>();
    // With a single skin the index is 0 for whatever level count is stored.
    engine::SceneObject* skin = engine::CreateObject("Skin", &skins->GetTransform());
    Head* face = MakeFace(skin);
    skins->m_skins.push_back(skin->SelfRef());
    head->m_skinHandler = skins->RefAs<HeadSkinHandler>();
    engine::SceneObject* zone = engine::CreateObject("NoseZone", &head->GetTransform());
    head->m_noseZone = zone->SelfRef();

    CharacterEntity* character = engine::CreateObject("Character")->AddComponent<CharacterEntity>();
    character->m_headManager = head->RefAs<HeadManager>();
    character->SetUp();
    ASSERT_EQ(character->GetHead(), face);
    // A state other than the initial one, so the last check can tell that cleaning did not touch
    // it.
    face->SetSate(State::PAIN);

    character->EndGame();
    EXPECT_FALSE(zone->ActiveSelf());
    character->Clean();
    character->Clean();
    EXPECT_TRUE(character->m_isClean);
    EXPECT_EQ(noseRenderer->GetMaterial()->MainTexture(), head->m_cleanNoseTex);
    EXPECT_EQ(face->m_animator->CurrentState(), "FUN");
    EXPECT_EQ(face->m_animator->PlayCount(), 2);  // PAIN, then FUN once
    // FUN is played on the animator without becoming the face's state, so the state still reads
    // PAIN although another animation is showing.
    EXPECT_TRUE(face->IsState(State::PAIN));

    character->SetUp();  // the next level starts dirty
    EXPECT_FALSE(character->m_isClean);
}

TEST_F(HeadTest, TheAmbientComponentKeepsTheScenesLightAndLinearFog) {
    LevelAmbientColor* ambient = engine::CreateObject("Ambient")->AddComponent<LevelAmbientColor>();
    ambient->m_ambientColor = {0.2f, 0.3f, 0.4f, 1};
    ambient->m_intensity = 0.6f;
    ambient->m_fogNear = 5;
    ambient->m_fogFar = 40;
    ambient->m_fogCol = {0.9f, 0.8f, 0.7f, 1};
    // The fields were filled after AddComponent, so the component has to read them during the
    // frame and not when it is created.
    Frames(1);
    EXPECT_TRUE(engine::RenderSettings::Fog());
    EXPECT_EQ(engine::RenderSettings::GetFogMode(), engine::FogMode::Linear);
    EXPECT_FLOAT_EQ(engine::RenderSettings::FogStartDistance(), 5);
    EXPECT_FLOAT_EQ(engine::RenderSettings::FogEndDistance(), 40);
    EXPECT_FLOAT_EQ(engine::RenderSettings::ReflectionIntensity(), 0.6f);
    EXPECT_FLOAT_EQ(engine::RenderSettings::AmbientLight().g, 0.3f);

    // Fog is switched off behind the component's back. One frame must bring it back, which shows
    // that the settings are written again while running and not just once at the start.
    engine::RenderSettings::SetFog(false);
    ambient->m_fogFar = 60;  // tuned while running
    Frames(1);
    EXPECT_TRUE(engine::RenderSettings::Fog());
    EXPECT_FLOAT_EQ(engine::RenderSettings::FogEndDistance(), 60);
}

}  // namespace
