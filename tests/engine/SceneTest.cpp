/*
 * Loads, unloads and activates scenes and checks which objects survive and at what moment the
 * switch takes place. Scenes are registered as builder functions that create their objects, and
 * static counters in the components show what was destroyed or is still alive. A load asked for
 * between frames happens at once, one asked for inside a frame waits for that frame's end, and an
 * async load needs several frames plus permission to activate. That is why the tests place Frames
 * calls between asking and checking.
 */
#include "support/EngineFixture.h"

#include <engine/core/Engine.h>

#include <gtest/gtest.h>

using namespace engine;
using testsupport::EngineTest;

namespace {

class Marker : public Component {
public:
    int destroyed = 0;
    // Static, because a count kept in the component could not be read once the component is gone.
    static inline int s_destroyed = 0;

protected:
    void OnDestroy() override { ++s_destroyed; }
};

// A component counted from construction to destruction: its memory is gone once the count drops.
class Held : public Component {
public:
    static inline int s_alive = 0;
    Held() { ++s_alive; }
    ~Held() override { --s_alive; }
};

class Scenes : public EngineTest {
protected:
    Scenes() {
        // The counter outlives a single test, so it starts from zero for each one.
        Marker::s_destroyed = 0;
        SceneManager::Register("Menu", [](Scene&) { CreateObject("menu-root")->AddComponent<Marker>(); });
        SceneManager::Register("Game", [](Scene&) {
            SceneObject* root = CreateObject("game-root");
            CreateObject("game-child", &root->GetTransform())->AddComponent<Marker>();
        });
    }
};

}  // namespace

TEST_F(Scenes, ASingleLoadReplacesTheSceneButKeepsObjectsMarkedToSurvive) {
    ASSERT_TRUE(SceneManager::LoadScene("Menu"));
    SceneObject* keeper = CreateObject("keeper");
    keeper->AddComponent<Marker>();
    SceneObject* keeperChild = CreateObject("keeper-child", &keeper->GetTransform());
    // Survival belongs to a whole tree: marking the child marks its root, so the keeper's own
    // marker stays too.
    DontDestroyOnLoad(keeperChild);  // marks its root
    Frames(1);

    ASSERT_TRUE(SceneManager::LoadScene("Game"));
    Frames(1);
    EXPECT_EQ(Marker::s_destroyed, 1) << "only the menu's marker goes";
    EXPECT_EQ(engine.FindObject("menu-root"), nullptr);
    EXPECT_NE(engine.FindObject("keeper"), nullptr);
    EXPECT_NE(engine.FindObject("game-child"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "Game");
    // One marker is the keeper's and the other is the new scene's.
    EXPECT_EQ(FindObjectsOfType<Marker>().size(), 2u);
}

TEST_F(Scenes, ASingleLoadFreesTheOldSceneBeforeItBuildsTheNewOne) {
    Held::s_alive = 0;
    int aliveWhileBuilding = -1;
    SceneManager::Register("Old", [](Scene&) {
        for (int i = 0; i < 3; ++i) CreateObject("old")->AddComponent<Held>();
    });
    SceneManager::Register("New", [&aliveWhileBuilding](Scene&) {
        // Sampled before the builder adds anything, so a component of the old scene that is not
        // yet freed would show in the number.
        aliveWhileBuilding = Held::s_alive;
        CreateObject("new")->AddComponent<Held>();
    });
    SceneObject* survivor = nullptr;
    ASSERT_TRUE(SceneManager::LoadScene("Old"));
    survivor = CreateObject("survivor");
    survivor->AddComponent<Held>();
    DontDestroyOnLoad(survivor);
    // Three from the old scene and one on the survivor.
    ASSERT_EQ(Held::s_alive, 4);

    // The load is asked for from inside Update, where objects can't be freed on the spot because
    // the frame is still walking over them. The component then disables itself so that the next
    // frame does not ask again.
    struct Loader : Component {
        void Update() override {
            SceneManager::LoadScene("New");
            SetEnabled(false);
        }
    };
    survivor->AddComponent<Loader>();
    Frames(1);
    EXPECT_EQ(aliveWhileBuilding, 1) << "only the survivor's component is alive as the new scene is built";
    EXPECT_EQ(Held::s_alive, 2);
    EXPECT_NE(engine.FindObject("new"), nullptr);
}

TEST_F(Scenes, ALoadAskedForDuringAFrameHappensAtItsEnd) {
    SceneManager::LoadScene("Menu");
    struct Loader : Component {
        bool sawMenuAfterAsking = false;
        void Update() override {
            SceneManager::LoadScene("Game");
            sawMenuAfterAsking = Engine::Get().FindObject("menu-root") != nullptr;
            SetEnabled(false);
        }
    };
    // The loader has to survive its own load, since its flag is read afterwards through the raw
    // pointer.
    DontDestroyOnLoad(CreateObject("loader"));
    auto* loader = engine.FindObject("loader")->AddComponent<Loader>();
    Frames(1);
    EXPECT_TRUE(loader->sawMenuAfterAsking);
    EXPECT_EQ(engine.FindObject("menu-root"), nullptr);
    EXPECT_NE(engine.FindObject("game-root"), nullptr);
}

TEST_F(Scenes, AnAdditiveLoadKeepsTheActiveSceneAndItsObjects) {
    SceneManager::LoadScene("Menu");
    SceneManager::LoadScene("Game", LoadSceneMode::Additive);
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "Menu");
    EXPECT_EQ(SceneManager::LoadedScenes().size(), 2u);
    // Only the root is counted; the child hangs below it and is reached through its transform.
    EXPECT_EQ(SceneManager::GetSceneByName("Game")->RootObjects().size(), 1u);
    SceneManager::UnloadScene("Game");
    Frames(1);
    EXPECT_EQ(engine.FindObject("game-root"), nullptr);
    EXPECT_NE(engine.FindObject("menu-root"), nullptr);
}

TEST_F(Scenes, AnUnknownSceneIsRefusedAndTheCurrentOneStays) {
    SceneManager::LoadScene("Menu");
    EXPECT_FALSE(SceneManager::LoadScene("Nowhere"));
    // The async form has no bool to return, so callers must test its pointer before using it.
    EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere"), nullptr);
    Frames(1);
    EXPECT_NE(engine.FindObject("menu-root"), nullptr);
}

TEST_F(Scenes, AnAsyncLoadReportsProgressOverFramesAndHoldsAtNinetyPercent) {
    SceneManager::LoadScene("Menu");
    std::shared_ptr<AsyncOperation> op = SceneManager::LoadSceneAsync("Game");
    ASSERT_NE(op, nullptr);
    // Forbidden before the first frame runs; otherwise the load could activate during the loop
    // below.
    op->SetAllowSceneActivation(false);
    EXPECT_FLOAT_EQ(op->Progress(), 0.0f);
    std::vector<float> seen;
    for (int i = 0; i < 6; ++i) {
        Frames(1);
        seen.push_back(op->Progress());
    }
    // Progress may stand still, as it does once held at 0.9, but must not go back.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_GT(seen.front(), 0.0f);
    EXPECT_LT(seen.front(), 0.9f);
    EXPECT_FLOAT_EQ(seen.back(), 0.9f);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(engine.FindObject("game-root"), nullptr) << "held: not activated";
    EXPECT_NE(engine.FindObject("menu-root"), nullptr);

    int completions = 0;
    op->OnCompleted([&](AsyncOperation& done) {
        ++completions;
        EXPECT_TRUE(done.IsDone());
    });
    op->SetAllowSceneActivation(true);
    // Permission alone changes nothing: activation is left to the next frame, so the caller's
    // objects are not freed under it.
    EXPECT_EQ(engine.FindObject("game-root"), nullptr);
    Frames(1);
    EXPECT_TRUE(op->IsDone()) << "activates on the frame after it is allowed";
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_NE(engine.FindObject("game-root"), nullptr);
    EXPECT_EQ(engine.FindObject("menu-root"), nullptr);
}

TEST_F(Scenes, AnAsyncLoadAllowedDuringAFrameActivatesOnlyInTheNextOne) {
    std::shared_ptr<AsyncOperation> op = SceneManager::LoadSceneAsync("Game");
    op->SetAllowSceneActivation(false);
    // Enough frames for the load to reach its hold, so that permission is the only thing still
    // missing.
    Frames(5);
    struct Allower : Component {
        std::shared_ptr<AsyncOperation> op;
        void Update() override {
            op->SetAllowSceneActivation(true);
            SetEnabled(false);
        }
    };
    SceneObject* holder = CreateObject("holder");
    DontDestroyOnLoad(holder);
    // The component shares ownership of the operation, which keeps it valid for the Update that
    // uses it.
    holder->AddComponent<Allower>()->op = op;
    Frames(1);  // its Start and Update run; allowed during this frame
    EXPECT_FALSE(op->IsDone());
    Frames(1);
    EXPECT_TRUE(op->IsDone());
}

TEST_F(Scenes, TheLoadedListenerHearsEveryActivatedScene) {
    std::vector<std::string> loaded;
    const int id = SceneManager::AddSceneLoadedListener(
        [&](Scene& scene, LoadSceneMode) { loaded.push_back(scene.Name()); });
    SceneManager::LoadScene("Menu");
    auto op = SceneManager::LoadSceneAsync("Game", LoadSceneMode::Additive);
    // The additive load activates within these frames and is heard like the direct one. The load
    // after the removal adds no third name.
    Frames(5);
    SceneManager::RemoveSceneLoadedListener(id);
    SceneManager::LoadScene("Menu");
    EXPECT_EQ(loaded, (std::vector<std::string>{"Menu", "Game"}));
}

TEST_F(Scenes, LoadingBetweenFramesForgetsObjectsThatWereWaitingToStartOrToBeDestroyed) {
    // Both lists name things the load frees at once; the next frame must not touch them.
    SceneManager::LoadScene("Menu");
    SceneObject* doomed = CreateObject("doomed");
    doomed->AddComponent<Marker>();
    Destroy(doomed);
    // Only the component is marked here, while its object stays; both kinds of pending destruction
    // are thus waiting when the load comes.
    Destroy(engine.FindObject("menu-root")->GetComponent<Marker>());
    SceneManager::LoadScene("Game");
    Frames(2);
    EXPECT_EQ(engine.FindObject("doomed"), nullptr);
    EXPECT_EQ(FindObjectsOfType<Marker>().size(), 1u);
    // The doomed object's marker and the menu's marker are each counted once, although they were
    // both marked for destruction and freed by the load.
    EXPECT_EQ(Marker::s_destroyed, 2);
}
