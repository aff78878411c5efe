/*
 * Checks when and in which order the engine calls component hooks as objects are created, switched
 * on and off, and destroyed. Recorder components append a line per hook to one shared list, and
 * the tests compare that list, often clearing it just before the step they care about. Awake,
 * OnEnable and OnDisable happen inside the call that causes them, Start and the updates in a
 * frame, and destruction at the frame's end. Callbacks on Recorder let a test change the scene
 * from inside a hook.
 */
#include "support/EngineFixture.h"

#include <engine/core/Engine.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using testsupport::EngineTest;

namespace {

// Shared by all recorders, so it keeps the order between objects too. Being global it outlives the
// engine, which lets the shutdown test read it afterwards.
std::vector<std::string> g_calls;

// Writes "<name>.<Hook>" for every hook the engine calls.
class Recorder : public Component {
public:
    // A label tells two recorders on one object apart; without one the object's name is used.
    explicit Recorder(std::string label = "") : m_label(std::move(label)) {}
    // The callbacks run after their hook has been logged, so hooks they set off appear later in
    // the list than the hook itself.
    std::function<void(Recorder&)> onUpdate;
    std::function<void(Recorder&)> onAwake;
    std::function<void(Recorder&)> onEnable;
    std::function<void(Recorder&)> onDestroy;
    // Kept apart from the shared list, so it goes on counting when a test clears that.
    int updates = 0;

protected:
    void Awake() override {
        Log("Awake");
        if (onAwake) onAwake(*this);
    }
    void OnEnable() override {
        Log("OnEnable");
        if (onEnable) onEnable(*this);
    }
    void Start() override { Log("Start"); }
    void Update() override {
        ++updates;
        Log("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override {
        Log("OnDestroy");
        if (onDestroy) onDestroy(*this);
    }

private:
    void Log(const char* hook) { g_calls.push_back((m_label.empty() ? Name() : m_label) + "." + hook); }
    std::string m_label;
};

class Lifecycle : public EngineTest {
protected:
    // Drops the lines left by earlier tests before the body creates anything.
    Lifecycle() { g_calls.clear(); }
};

}  // namespace

TEST_F(Lifecycle, HooksRunInTheirDocumentedOrderOverAnObjectsLife) {
    SceneObject* object = CreateObject("a");
    object->AddComponent<Recorder>();
    Frames(2);
    // Logs OnDisable at once. The object is then already disabled when it is destroyed, so the
    // flush adds only OnDestroy and no second OnDisable.
    object->SetActive(false);
    Destroy(object);
    Frames(1);
    const std::vector<std::string> expected = {"a.Awake",      "a.OnEnable",   "a.Start",
                                               "a.Update",     "a.LateUpdate", "a.Update",
                                               "a.LateUpdate", "a.OnDisable",  "a.OnDestroy"};
    EXPECT_EQ(g_calls, expected);
}

TEST_F(Lifecycle, AComponentOnAnInactiveObjectWakesOnlyWhenTheObjectIsActivated) {
    SceneObject* object = CreateObject("a");
    object->SetActive(false);
    object->AddComponent<Recorder>();
    Frames(1);
    EXPECT_TRUE(g_calls.empty());
    // Awake and OnEnable are expected straight after this call, before another frame has run.
    object->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    Frames(1);
    EXPECT_EQ(g_calls.size(), 5u);  // Start, Update, LateUpdate follow in the next frame
    EXPECT_EQ(g_calls[2], "a.Start");
}

TEST_F(Lifecycle, DeactivatingAParentDisablesEveryDescendantAndReactivatingEnablesThemAgain) {
    SceneObject* parent = CreateObject("parent");
    SceneObject* child = CreateObject("child", &parent->GetTransform());
    SceneObject* grandchild = CreateObject("grandchild", &child->GetTransform());
    // Switched off before the recorder is added below it, so that recorder has not been woken when
    // the parent is first touched.
    child->SetActive(false);
    auto* inner = grandchild->AddComponent<Recorder>();
    Frames(1);
    g_calls.clear();

    parent->SetActive(false);
    EXPECT_TRUE(g_calls.empty()) << "already inactive below an inactive child";
    child->SetActive(true);
    EXPECT_TRUE(g_calls.empty()) << "still below an inactive parent";
    // ActiveSelf is the object's own flag. ActiveInHierarchy also needs every ancestor to be on,
    // and the parent is still off here.
    EXPECT_FALSE(grandchild->ActiveInHierarchy());
    EXPECT_TRUE(grandchild->ActiveSelf());

    parent->SetActive(true);
    // Awake appears only now because this is the first time the whole chain is active. Had the
    // recorder been awake before, OnEnable alone would follow.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"grandchild.Awake", "grandchild.OnEnable"}));
    EXPECT_TRUE(inner->IsActiveAndEnabled());
    g_calls.clear();
    parent->SetActive(false);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"grandchild.OnDisable"}));
}

TEST_F(Lifecycle, AnEnableHookThatSwitchesAnotherTreeOnMidwayLeavesBothTreesWhollyEnabled) {
    SceneObject* parent = CreateObject("parent");
    SceneObject* other = CreateObject("other");
    for (const char* name : {"a", "b", "c"})
        CreateObject(name, &parent->GetTransform())->AddComponent<Recorder>();
    for (const char* name : {"o1", "o2"})
        CreateObject(name, &other->GetTransform())->AddComponent<Recorder>();
    // Set after the recorder was added, so its first OnEnable has already passed and the callback
    // waits for the reactivation below.
    parent->GetTransform().GetChild(0)->Object().GetComponent<Recorder>()->onEnable = [other](Recorder&) {
        other->SetActive(true);
    };
    parent->SetActive(false);
    other->SetActive(false);
    Frames(1);
    g_calls.clear();

    parent->SetActive(true);
    // The nested activation runs to its end inside a's OnEnable: a is logged, then o1 and o2, and
    // only then do b and c get their turn.
    const std::vector<std::string> expected = {"a.OnEnable", "o1.OnEnable", "o2.OnEnable", "b.OnEnable",
                                               "c.OnEnable"};
    EXPECT_EQ(g_calls, expected) << "the walk of the parent's children goes on after the nested one";
}

TEST_F(Lifecycle, DisablingAComponentStopsItsUpdatesButNotItsNeighbours) {
    SceneObject* object = CreateObject("a");
    auto* first = object->AddComponent<Recorder>("first");
    auto* second = object->AddComponent<Recorder>("second");
    Frames(1);
    first->SetEnabled(false);
    Frames(3);
    // One update from the first frame and none from the three while disabled. The neighbour ran in
    // all four, so it has 4.
    EXPECT_EQ(first->updates, 1);
    EXPECT_EQ(second->updates, 4);
    first->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(first->updates, 2);
}

TEST_F(Lifecycle, AnObjectCreatedDuringUpdateStartsBeforeItsFirstUpdateInTheNextFrame) {
    SceneObject* spawner = CreateObject("spawner");
    auto* recorder = spawner->AddComponent<Recorder>();
    Recorder* spawned = nullptr;
    recorder->onUpdate = [&](Recorder& self) {
        if (!spawned) spawned = CreateObject("spawned")->AddComponent<Recorder>();
        self.onUpdate = nullptr;
    };
    Frames(1);
    ASSERT_NE(spawned, nullptr);
    // The new recorder exists once the spawner's Update has run, but the pass in progress must not
    // pick it up.
    EXPECT_EQ(spawned->updates, 0) << "no update in the frame it was created";
    Frames(1);
    EXPECT_EQ(spawned->updates, 1);
    const auto start = std::find(g_calls.begin(), g_calls.end(), "spawned.Start");
    const auto update = std::find(g_calls.begin(), g_calls.end(), "spawned.Update");
    ASSERT_NE(start, g_calls.end());
    EXPECT_LT(start, update);
    // The line directly after Awake has to be OnEnable, so no other hook may come between the two.
    EXPECT_EQ(*(std::find(g_calls.begin(), g_calls.end(), "spawned.Awake") + 1), "spawned.OnEnable");
}

TEST_F(Lifecycle, DestructionWaitsForTheEndOfTheFrameAndTakesTheChildren) {
    SceneObject* victim = CreateObject("victim");
    SceneObject* child = CreateObject("child", &victim->GetTransform());
    auto* childRecorder = child->AddComponent<Recorder>();
    auto* killer = CreateObject("killer")->AddComponent<Recorder>();
    Frames(1);
    // Refs turn false when their object is gone. The raw pointers must not be followed after the
    // flush, so the later checks use these.
    Ref<SceneObject> victimRef = victim->SelfRef();
    Ref<Recorder> childRef = childRecorder->RefAs<Recorder>();
    bool seenPendingInSameFrame = false;
    // Looks from inside Update because the pending state lasts only from Destroy to the end of
    // that same frame.
    killer->onUpdate = [&](Recorder& self) {
        Destroy(victim);
        // Still there for the rest of the frame, but marked.
        seenPendingInSameFrame = victimRef && victim->IsDestroyPending() && childRecorder->IsDestroyPending();
        self.onUpdate = nullptr;
    };
    // Removes the child's Update from the first frame, so the one found below must belong to the
    // frame of the destruction.
    g_calls.clear();
    Frames(1);
    EXPECT_TRUE(seenPendingInSameFrame);
    EXPECT_FALSE(victimRef);
    EXPECT_FALSE(childRef);
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "child.Update"), g_calls.end())
        << "a child destroyed later in the frame still updates this frame";
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "child.OnDestroy"), g_calls.end());
    EXPECT_EQ(FindObjectOfType<Recorder>(), killer);
}

TEST_F(Lifecycle, AnOnDestroyThatDestroysAnotherObjectIsHonouredInTheSameFlush) {
    SceneObject* first = CreateObject("first");
    SceneObject* second = CreateObject("second");
    second->AddComponent<Recorder>();
    // Called while the engine is already destroying the first object, so the second joins a flush
    // in progress.
    first->AddComponent<Recorder>()->onDestroy = [&](Recorder&) { Destroy(second); };
    Frames(1);
    Destroy(first);
    Frames(1);
    // One frame must be enough for both. An engine that looked only at what was pending when the
    // flush began would still hold the second object here.
    EXPECT_EQ(engine.ObjectCount(), 0u);
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "second.OnDestroy"), g_calls.end());
}

TEST_F(Lifecycle, DestroyingASingleComponentLeavesTheObjectAndItsOtherComponents) {
    SceneObject* object = CreateObject("a");
    auto* doomed = object->AddComponent<Recorder>("doomed");
    auto* kept = object->AddComponent<Recorder>("kept");
    Frames(1);
    Destroy(doomed);
    Frames(1);
    EXPECT_EQ(object->GetComponents<Recorder>(), std::vector<Recorder*>{kept});
    // It updated in both frames, the one with the pending destruction included.
    EXPECT_EQ(kept->updates, 2);
}

TEST_F(Lifecycle, ANeverActivatedComponentGetsNoDestroyHook) {
    SceneObject* object = CreateObject("a");
    object->SetActive(false);
    object->AddComponent<Recorder>();
    Destroy(object);
    Frames(1);
    // OnDestroy is the counterpart of Awake: a component that was never woken has nothing to undo
    // and is removed silently.
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(Lifecycle, ACreationBatchWakesItsComponentsTogetherInCreationOrder) {
    Recorder* second = nullptr;
    bool secondExistedAtFirstAwake = false;
    {
        // Holds back Awake and OnEnable until the batch leaves its scope, so objects that refer to
        // each other can all be built first.
        CreationBatch batch;
        auto* first = CreateObject("first")->AddComponent<Recorder>();
        // Can still be set after AddComponent because the batch delays Awake. Outside a batch
        // Awake would already have run.
        first->onAwake = [&](Recorder&) { secondExistedAtFirstAwake = second != nullptr; };
        second = CreateObject("second")->AddComponent<Recorder>();
        EXPECT_TRUE(g_calls.empty());
    }
    // The first Awake saw the pointer assigned after it, which needs both objects to exist before
    // either wakes.
    EXPECT_TRUE(secondExistedAtFirstAwake);
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"first.Awake", "first.OnEnable", "second.Awake", "second.OnEnable"}));
}

TEST_F(Lifecycle, LookupsFindComponentsOnTheObjectInChildrenAndAcrossTheScene) {
    SceneObject* root = CreateObject("root");
    SceneObject* hidden = CreateObject("hidden", &root->GetTransform());
    hidden->SetActive(false);
    // Active itself but under an inactive parent, so plain lookups skip it and only those passed
    // true find it.
    auto* deep = CreateObject("deep", &hidden->GetTransform())->AddComponent<Recorder>();
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), deep);
    EXPECT_EQ(FindObjectOfType<Recorder>(), nullptr) << "inactive objects are not live";
    EXPECT_EQ(FindObjectOfType<Recorder>(true), deep);
    // The search upwards begins with the component's own object.
    EXPECT_EQ(deep->GetComponentInParent<Recorder>(), deep);
    hidden->SetActive(true);
    EXPECT_EQ(FindObjectOfType<Recorder>(), deep);
    EXPECT_EQ(engine.FindObject("deep"), &deep->Object());
    // The path is relative to root and does not contain root's own name.
    EXPECT_EQ(root->GetTransform().Find("hidden/deep"), &deep->GetTransform());
}

TEST(EngineShutdown, DestroysEveryObjectIncludingTheOnesThatSurviveSceneLoads) {
    g_calls.clear();
    {
        Engine engine;
        SceneObject* keeper = CreateObject("keeper");
        keeper->AddComponent<Recorder>();
        DontDestroyOnLoad(keeper);
        engine.RunFrames(1, testsupport::FRAME);
        // Cleared while the engine is still alive, so the list below holds only what its
        // destructor caused. The keeper is still enabled then, which is why OnDisable comes first.
        g_calls.clear();
    }
    EXPECT_EQ(g_calls, (std::vector<std::string>{"keeper.OnDisable", "keeper.OnDestroy"}));
    EXPECT_EQ(Engine::Current(), nullptr);
}
