/*
 * Runs a game's frame loop and owns what lives in it: objects, components, coroutine sequences and
 * scenes. RunFrame drives each frame, and the hooks it calls may create, disable or destroy things
 * while lists are being walked. So removal goes in steps: a request sets flags and queues, the
 * flush runs OnDisable and OnDestroy, and ReleaseDestroyed frees memory and compacts the lists.
 * Scene loads asked for inside a frame wait for ActivateScenes near its end; outside a frame they
 * build at once. SceneManager's static functions work on the registry of the one running engine,
 * so an Engine must exist before they are called.
 */
#include "engine/core/Engine.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <map>

namespace engine {
namespace {

Engine* g_current = nullptr;
std::atomic<uint64_t> g_nextGeneration{1};

constexpr double TIME_TOLERANCE = 1e-6;  // frame times summed in floats must not miss a wait by a hair

}  // namespace

// The entry owns its coroutine frame through root, which KillEntry or the engine's destructor must
// destroy. A dead entry has no frame left and stays in the list until CompactSequences, so that
// walks by index are not disturbed.
struct Engine::SequenceEntry {
    SequenceId id = 0;
    Component* owner = nullptr;
    Sequence::Handle root;
    bool running = false;
    // Set when a stop arrives while the sequence itself is executing; ResumeEntry acts on it once
    // control comes back.
    bool stopRequested = false;
    bool dead = false;
};

struct Engine::PendingLoad {
    std::string name;
    LoadSceneMode mode = LoadSceneMode::Single;
};

struct Engine::SceneRegistry {
    std::map<std::string, SceneManager::Builder> builders;
    std::vector<std::unique_ptr<Scene>> scenes;  // loaded scenes, the persistent one first
    Scene* active = nullptr;
    Scene* persistent = nullptr;
    Scene* building = nullptr;  // the scene whose builder runs now
    std::vector<PendingLoad> pendingLoads;
    std::vector<std::string> pendingUnloads;
    std::vector<std::shared_ptr<AsyncOperation>> asyncLoads;
    std::vector<std::pair<int, SceneManager::LoadedListener>> listeners;
    int nextListenerId = 1;
    int nextHandle = 1;
    int asyncLoadFrames = 3;
    // Counts the ActivateScenes passes each background load has been through; the entry is erased
    // on activation, since a later operation could be allocated at the same address and inherit
    // the count.
    std::map<AsyncOperation*, int> framesLoaded;
};

Engine::Engine(EngineConfig config)
    : m_config(config), m_generation(g_nextGeneration++), m_scenes(std::make_unique<SceneRegistry>()) {
    // The facades below receive pointers into this object, so a second engine would take them over
    // from the first.
    assert(g_current == nullptr && "only one engine runs at a time");
    g_current = this;
    m_clock.fixedDeltaTime = config.fixedDeltaTime;
    Time::Install(&m_clock);
    Input::Install(&m_input);
    Screen::SetSize(config.screenWidth, config.screenHeight);

    // The persistent scene is created first and gets handle 1. BuildScene, unloading and the name
    // lookup all skip it by its m_persistent flag, not by its name.
    auto persistent = std::make_unique<Scene>();
    persistent->m_name = "DontDestroyOnLoad";
    persistent->m_persistent = true;
    persistent->m_handle = m_scenes->nextHandle++;
    m_scenes->persistent = persistent.get();
    m_scenes->scenes.push_back(std::move(persistent));
}

Engine::~Engine() {
    // Everything goes, the objects that survive scene loads too, with their OnDisable and OnDestroy.
    std::vector<SceneObject*> roots;
    // The roots are gathered before anything is destroyed, because the hooks run by DestroyNow may
    // change the scenes' root lists.
    for (auto& scene : m_scenes->scenes) {
        for (SceneObject* root : scene->m_roots) roots.push_back(root);
    }
    for (SceneObject* root : roots) {
        if (!root->m_gone) DestroyNow(*root);
    }
    // Takes care of what the hooks above queued with Destroy. Time, Input and g_current are still
    // installed here, so OnDisable and OnDestroy can use the facades; they are taken down last for
    // that reason.
    FlushDestroyed();
    for (auto& entry : m_sequences) {
        // A coroutine handle does not free its frame when it goes, so frames still alive are
        // destroyed by hand, before the objects they may refer to.
        if (entry->root) entry->root.destroy();
    }
    m_sequences.clear();
    m_objects.clear();
    Time::Install(nullptr);
    Input::Install(nullptr);
    g_current = nullptr;
}

Engine* Engine::Current() { return g_current; }

Engine& Engine::Get() {
    assert(g_current && "no engine is running");
    return *g_current;
}

void Engine::SetInputSource(InputSource* source) { m_inputSource = source; }

int Engine::AddStageHook(FrameStage stage, StageHook hook) {
    m_stageHooks.push_back(
        std::make_unique<StageHookEntry>(StageHookEntry{m_nextHookId, stage, std::move(hook)}));
    return m_nextHookId++;
}

// The entry is only flagged first, so a hook removed in the middle of a pass is skipped by the
// rest of it. With no pass running it is erased at once.
void Engine::RemoveStageHook(int id) {
    for (auto& entry : m_stageHooks) {
        if (entry->id == id) entry->removed = true;
    }
    // A hook may remove itself while it runs: its function object is freed only after the pass.
    if (m_hookPassDepth == 0) std::erase_if(m_stageHooks, [](const auto& e) { return e->removed; });
}

void Engine::RunStageHooks(FrameStage stage, float deltaSeconds) {
    // Walked by index over stable entries, with no copy: the frame loop allocates nothing here.
    ++m_hookPassDepth;
    const size_t count = m_stageHooks.size();  // hooks added during the pass wait for the next one
    for (size_t i = 0; i < count; ++i) {
        StageHookEntry& entry = *m_stageHooks[i];
        if (entry.stage == stage && !entry.removed) entry.hook(deltaSeconds);
    }
    // A hook may itself start another pass. Erasing waits for the outermost one to end, since it
    // would shift the indexes an outer loop is still using.
    if (--m_hookPassDepth == 0) std::erase_if(m_stageHooks, [](const auto& e) { return e->removed; });
}

void Engine::RunFrame(float realDeltaSeconds) {
    assert(!m_inFrame && "frames do not nest");
    m_inFrame = true;

    // Clock.
    const float real = std::max(realDeltaSeconds, 0.0f);
    m_clock.unscaledDeltaTime = real;
    // The cap applies before the scale, and to game time only. With a cap of 0.1 and a scale of
    // 0.5, a real delta of 0.5 gives a deltaTime of 0.05, while unscaledTime advances by the full
    // 0.5.
    m_clock.deltaTime = std::min(real, m_clock.maximumDeltaTime) * m_clock.timeScale;
    m_clock.unscaledTime += real;
    m_clock.gameTime += m_clock.deltaTime;
    ++m_clock.frameCount;

    // Input.
    InputSample sample = m_input.current;
    // Without an input source the last sample is used again, so the back press is cleared;
    // otherwise one press would be repeated frame after frame.
    sample.backPressed = false;
    sample.screenWidth = sample.screenHeight = 0;
    if (m_inputSource) sample = m_inputSource->Poll(m_input.current);
    Input::Advance(m_input, sample);

    // Finished web requests are handed back before anything of the frame looks at them.
    RunStageHooks(FrameStage::Network, real);

    // Fixed physics steps.
    m_fixedAccumulator += m_clock.deltaTime;
    // Unused time is carried over. With a step of 0.02, a frame of 0.05 runs two steps and leaves
    // 0.01; another 0.05 makes 0.06 and runs three. The tolerance can leave the accumulator a hair
    // below zero, which the next frame evens out.
    int steps = 0;
    while (m_fixedAccumulator + TIME_TOLERANCE >= m_clock.fixedDeltaTime &&
           steps < m_config.maxFixedStepsPerFrame) {
        // The count is taken before the walk, so components attached by a hook wait for the next
        // one. Growth may move the vector, hence the index; a slot is null once its component is
        // destroyed.
        const size_t count = m_components.size();
        for (size_t i = 0; i < count; ++i) {
            Component* c = m_components[i];
            if (c && c->m_started && c->m_enableCalled) c->FixedUpdate();
        }
        RunStageHooks(FrameStage::FixedStep, m_clock.fixedDeltaTime);
        m_fixedAccumulator -= m_clock.fixedDeltaTime;
        ++steps;
    }
    // Reaching the limit drops whatever is left. With 0.5 accumulated, a step of 0.02 and a limit
    // of 8, the steps use 0.16 and the other 0.34 is discarded.
    if (steps == m_config.maxFixedStepsPerFrame) m_fixedAccumulator = 0;  // a long stall is not replayed

    RunStartPhase();
    {
        const size_t count = m_components.size();
        for (size_t i = 0; i < count; ++i) {
            Component* c = m_components[i];
            if (c && c->m_started && c->m_enableCalled) c->Update();
        }
    }
    // This walk serves all waits except end-of-frame ones, which the second walk after Render
    // resumes.
    RunSequences(false);
    {
        const size_t count = m_components.size();
        for (size_t i = 0; i < count; ++i) {
            Component* c = m_components[i];
            if (c && c->m_started && c->m_enableCalled) c->LateUpdate();
        }
    }
    RunStageHooks(FrameStage::Interface, m_clock.deltaTime);
    RunStageHooks(FrameStage::Render, m_clock.deltaTime);
    RunSequences(true);
    // The order matters: destroy hooks run first, scene changes then destroy and build more, and
    // one release frees the memory of both. m_inFrame stays true throughout, so a LoadScene called
    // from these hooks is queued rather than run in the middle of the work.
    FlushDestroyed();
    ActivateScenes();
    ReleaseDestroyed();
    CompactSequences();
    m_inFrame = false;
}

void Engine::RunFrames(int count, float deltaSeconds) {
    for (int i = 0; i < count && !m_quitRequested; ++i) RunFrame(deltaSeconds);
}

void Engine::RunSeconds(float seconds, float deltaSeconds) {
    // A delta of zero or less would never move the clock, and the loop below would not end.
    if (deltaSeconds <= 0) return;
    // Measured on unscaled time, so the time scale does not change the number of frames. One
    // second at 0.25 takes 4 frames; 1.1 seconds takes 5, as a frame is not cut short.
    const double end = m_clock.unscaledTime + seconds;
    while (m_clock.unscaledTime + TIME_TOLERANCE < end && !m_quitRequested) RunFrame(deltaSeconds);
}

// ---- Components

void Engine::OnComponentAttached(Component& c) {
    // The index lets DestroyComponentNow clear the slot without a search; ReleaseDestroyed
    // renumbers it after compacting.
    c.m_registryIndex = m_components.size();
    m_components.push_back(&c);
    if (m_batchDepth > 0) {
        c.m_inBatch = true;
        m_batchPending.push_back(&c);
        return;
    }
    SyncComponent(c);
}

void Engine::SyncComponent(Component& c) {
    // Members of an open batch are held back here, whatever asks for the sync, until
    // EndCreationBatch clears their flag.
    if (c.m_destroyed || c.m_inBatch) return;
    SceneObject& object = *c.m_object;
    if (object.m_gone) return;
    // Awake depends on the object being active, not on the component being enabled: a disabled
    // component on an active object is woken but gets no OnEnable.
    if (object.m_activeInHierarchy && !c.m_awoken) {
        c.m_awoken = true;
        c.Awake();
        if (c.m_destroyed) return;
    }
    const bool want = object.m_activeInHierarchy && c.m_enabled;
    if (want && !c.m_enableCalled) {
        // The flag changes before the hook runs, so a nested sync from within OnEnable does not
        // call it again.
        c.m_enableCalled = true;
        c.OnEnable();
        // Start runs once in a component's life, so enabling it again later queues nothing. If
        // OnEnable disabled the component, it is queued all the same and RunStartPhase passes over
        // it.
        if (!c.m_started && !c.m_startQueued) {
            c.m_startQueued = true;
            m_startQueue.push_back(&c);
        }
    } else if (!want && c.m_enableCalled) {
        // With the flag cleared first, StartSequence refuses whatever OnDisable tries to start, so
        // no sequence outlives the disabling.
        c.m_enableCalled = false;
        StopAllSequences(c);
        c.OnDisable();
    }
}

void Engine::BeginCreationBatch() { ++m_batchDepth; }

void Engine::EndCreationBatch() {
    assert(m_batchDepth > 0);
    // Inner batches only count down; everything collected waits for the outermost to close.
    if (--m_batchDepth > 0) return;
    std::vector<Component*> pending;
    pending.swap(m_batchPending);
    // All flags are cleared before the first Awake, so a hook that activates another member of the
    // batch can wake it right away. When its own turn comes, SyncComponent finds nothing left to
    // do.
    for (Component* c : pending) c->m_inBatch = false;
    for (Component* c : pending) SyncComponent(*c);
}

void Engine::RunStartPhase() {
    // Components enabled during a Start get theirs in the same pass, before any of them updates.
    for (int pass = 0; pass < 16 && !m_startQueue.empty(); ++pass) {
        std::vector<Component*> queue;
        // Starts that enable more components add to the emptied member list, which the next pass
        // takes. If A's Start creates B and B's Start creates C, three passes run. After 16 passes
        // the remainder stays queued for the next frame, so an endless chain cannot hang this one.
        queue.swap(m_startQueue);
        for (Component* c : queue) {
            c->m_startQueued = false;
            if (c->m_destroyed || c->m_started || !c->m_enableCalled) continue;  // queued again when enabled
            c->m_started = true;
            c->Start();
        }
    }
}

// ---- Objects

SceneObject* Engine::CreateObject(std::string name, Transform* parent) {
    auto owned = std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name)));
    SceneObject* object = owned.get();
    m_objects.push_back(std::move(owned));
    if (parent) {
        object->m_scene = parent->Object().m_scene;
        object->m_transform.m_parent = parent;
        parent->m_children.push_back(&object->m_transform);
        object->m_activeInHierarchy = parent->Object().m_activeInHierarchy;
    } else {
        // While a builder runs, roots join the scene being built, even when another scene is the
        // active one.
        Scene* scene = m_scenes->building ? m_scenes->building : &DefaultScene();
        object->m_scene = scene;
        scene->m_roots.push_back(object);
    }
    return object;
}

// Lets objects be created before any scene is loaded. The makeshift scene is an ordinary one, so
// the next Single load removes it with its objects.
Scene& Engine::DefaultScene() {
    if (!m_scenes->active) {
        auto scene = std::make_unique<Scene>();
        scene->m_name = "Untitled";
        scene->m_handle = m_scenes->nextHandle++;
        m_scenes->active = scene.get();
        m_scenes->scenes.push_back(std::move(scene));
    }
    return *m_scenes->active;
}

size_t Engine::ObjectCount() const {
    return static_cast<size_t>(
        std::count_if(m_objects.begin(), m_objects.end(), [](const auto& o) { return !o->m_gone; }));
}

void Engine::ForEachLiveObject(const std::function<bool(SceneObject&)>& visit) const {
    // Objects created by the visitor are not visited. References stay valid while the list grows,
    // because each object is held by its own pointer.
    const size_t count = m_objects.size();
    for (size_t i = 0; i < count; ++i) {
        SceneObject& object = *m_objects[i];
        if (object.m_gone || object.m_destroyPending) continue;
        if (!visit(object)) return;
    }
}

SceneObject* Engine::FindObject(const std::string& name) const {
    SceneObject* found = nullptr;
    ForEachLiveObject([&](SceneObject& object) {
        if (object.ActiveInHierarchy() && object.Name() == name) found = &object;
        return found == nullptr;
    });
    return found;
}

void Engine::DontDestroyOnLoad(SceneObject* object) {
    // The whole tree moves, even when a child is passed in, because scene loads destroy from the
    // roots down.
    SceneObject& root = object->m_transform.Root().Object();
    Scene* persistent = m_scenes->persistent;
    if (root.m_scene == persistent) return;
    if (root.m_scene) {
        // The root must leave its old list, or the next Single load would still find it there and
        // destroy it.
        auto& roots = root.m_scene->m_roots;
        roots.erase(std::remove(roots.begin(), roots.end(), &root), roots.end());
    }
    root.SetSceneRecursive(persistent);
    persistent->m_roots.push_back(&root);
}

namespace {

// Only collects the subtree, each parent before its children; the callers set the flags.
void MarkPending(SceneObject& object, std::vector<SceneObject*>& subtree) {
    subtree.push_back(&object);
    for (Transform* child : object.GetTransform().Children()) MarkPending(child->Object(), subtree);
}

}  // namespace

void Engine::Destroy(SceneObject* object) {
    if (!object || object->m_destroyPending || object->m_gone) return;
    std::vector<SceneObject*> subtree;
    MarkPending(*object, subtree);
    for (SceneObject* o : subtree) {
        // Flagging the whole subtree hides it from the object lookups at once and makes a later
        // Destroy of a child do nothing, as the child goes with this object. Components still
        // receive their updates until the flush.
        o->m_destroyPending = true;
        for (auto& c : o->m_components) c->m_destroyPending = true;
    }
    m_destroyQueue.push_back(object);
}

void Engine::Destroy(Component* component) {
    if (!component || component->m_destroyPending || component->m_destroyed) return;
    component->m_destroyPending = true;
    m_componentDestroyQueue.push_back(component);
}

void Engine::FlushDestroyed() {
    // OnDestroy may destroy more; the queues are walked until they stay empty.
    for (size_t i = 0; i < m_destroyQueue.size(); ++i) {
        SceneObject* object = m_destroyQueue[i];
        if (!object->m_gone) DestroyNow(*object);
    }
    m_destroyQueue.clear();
    for (size_t i = 0; i < m_componentDestroyQueue.size(); ++i) {
        Component* c = m_componentDestroyQueue[i];
        // A component whose object went in the loop above has already had its hooks.
        if (!c->m_destroyed && !c->m_object->m_gone) DestroyComponentNow(*c);
    }
    m_componentDestroyQueue.clear();
}

void Engine::DestroyComponentNow(Component& c) {
    if (c.m_enableCalled) {
        c.m_enableCalled = false;
        StopAllSequences(c);
        c.OnDisable();
    }
    StopAllSequences(c);
    // A component that was never woken gets no OnDestroy, so the hook can rely on Awake having
    // run.
    if (c.m_awoken && !c.m_destroyed) c.OnDestroy();
    c.m_destroyed = true;
    c.m_lifetime.End();
    // The slot is cleared, not erased: a frame walk may be in progress, and shifting the later
    // components would make it skip one.
    if (c.m_registryIndex < m_components.size() && m_components[c.m_registryIndex] == &c) {
        m_components[c.m_registryIndex] = nullptr;
    }
    m_releaseNeeded = true;
}

// Runs the hooks now and leaves the memory in place until ReleaseDestroyed, so pointers held by
// walks in progress stay readable.
void Engine::DestroyNow(SceneObject& object) {
    std::vector<SceneObject*> subtree;
    MarkPending(object, subtree);
    for (SceneObject* o : subtree) {
        // Set here as well, because scene loads, unloads and the engine's destructor come straight
        // here without going through Destroy.
        o->m_destroyPending = true;
        for (auto& c : o->m_components) c->m_destroyPending = true;
    }
    // First every OnDisable, then every OnDestroy, so that no destroy hook sees a half-disabled tree.
    for (SceneObject* o : subtree) {
        // The size is read again each time, since a hook may attach a component to the object.
        for (size_t i = 0; i < o->m_components.size(); ++i) {
            Component& c = *o->m_components[i];
            if (c.m_enableCalled) {
                c.m_enableCalled = false;
                StopAllSequences(c);
                c.OnDisable();
            }
        }
    }
    for (SceneObject* o : subtree) {
        for (size_t i = 0; i < o->m_components.size(); ++i) {
            Component& c = *o->m_components[i];
            // This checks the enabled state again, so a component enabled after the first walk
            // still gets its OnDisable before OnDestroy.
            if (!c.m_destroyed) DestroyComponentNow(c);
        }
    }
    // A root leaves its scene's root list when the memory goes (ReleaseDestroyed), in one pass for every
    // object destroyed this frame rather than one search each.
    if (Transform* parent = object.m_transform.m_parent) {
        // Only the top object is unlinked; links inside the subtree can stay, as all of it goes
        // together.
        parent->RemoveChild(&object.m_transform);
        object.m_transform.m_parent = nullptr;
    }
    for (SceneObject* o : subtree) {
        o->m_gone = true;
        o->m_activeInHierarchy = false;
        o->m_lifetime.End();
    }
    m_releaseNeeded = true;
}

void Engine::ReleaseDestroyed() {
    if (!m_releaseNeeded) return;
    m_releaseNeeded = false;
    // Every list that may still name a destroyed thing forgets it before the memory goes.
    auto componentGone = [](Component* c) { return c->m_destroyed || c->m_object->m_gone; };
    // These filters read the component and its object, so they must run before either is freed
    // below.
    std::erase_if(m_startQueue, componentGone);
    std::erase_if(m_batchPending, componentGone);
    std::erase_if(m_componentDestroyQueue, componentGone);
    std::erase_if(m_destroyQueue, [](SceneObject* o) { return o->m_gone; });
    for (auto& scene : m_scenes->scenes) {
        std::erase_if(scene->m_roots, [](SceneObject* o) { return o->m_gone; });
    }
    for (auto& object : m_objects) {
        // The components of a gone object are freed together with it.
        if (object->m_gone) continue;
        std::erase_if(object->m_components,
                      [](const std::unique_ptr<Component>& c) { return c->m_destroyed; });
    }
    std::erase_if(m_objects, [](const std::unique_ptr<SceneObject>& o) { return o->m_gone; });
    std::erase(m_components, nullptr);
    // Closing the gaps moves components forward: from A, null, C, the last goes from index 2 to 1.
    // A stale index would keep DestroyComponentNow from clearing the right slot.
    for (size_t i = 0; i < m_components.size(); ++i) m_components[i]->m_registryIndex = i;
}

// ---- Sequences

SequenceId Engine::StartSequence(Component& owner, Sequence sequence) {
    // Zero means that nothing was started; ids count up from 1.
    if (!sequence.IsValid()) return 0;
    if (!owner.m_enableCalled) {
        Log::Warning("Sequence", "not started: '" + owner.Name() + "' is inactive or disabled");
        return 0;
    }
    auto entry = std::make_unique<SequenceEntry>();
    entry->id = m_nextSequenceId++;
    entry->owner = &owner;
    entry->root = sequence.Release();
    SequenceEntry& e = *entry;
    // Listed before it first runs, so the sequence can already be stopped from inside its own
    // first stretch. It may even finish there, in which case the returned id names a sequence that
    // is no longer running.
    m_sequences.push_back(std::move(entry));
    const SequenceId id = e.id;
    ResumeEntry(e);  // up to its first wait, at once
    return id;
}

void Engine::ResumeEntry(SequenceEntry& e) {
    Sequence::promise_type& root = e.root.promise();
    // With a nested sequence in progress, the leaf is resumed instead of the root. The wait is
    // read from the root in either case, and is reset first so that an old condition cannot
    // linger.
    Sequence::Handle next = root.leaf ? root.leaf : e.root;
    root.wait = SequenceWait{};
    // A sequence may start another while it runs, so the outer entry is kept and put back
    // afterwards.
    SequenceEntry* outer = m_runningEntry;
    m_runningEntry = &e;
    e.running = true;
    next.resume();
    e.running = false;
    m_runningEntry = outer;
    if (e.stopRequested || e.root.done()) {
        e.stopRequested = false;
        KillEntry(e);
    }
}

void Engine::KillEntry(SequenceEntry& e) {
    if (e.dead) return;
    if (e.running) {
        e.stopRequested = true;  // it stops at its next wait; its frame cannot be freed under its feet
        return;
    }
    // Marked before the frame is destroyed: destructors of the coroutine's locals run then, and
    // one that stops sequences again must find nothing to do.
    e.dead = true;
    if (e.root) e.root.destroy();
    e.root = {};
}

void Engine::StopSequence(Component& owner, SequenceId id) {
    for (auto& e : m_sequences) {
        if (e->id == id && e->owner == &owner) KillEntry(*e);
    }
}

void Engine::StopAllSequences(Component& owner) {
    for (size_t i = 0; i < m_sequences.size(); ++i) {
        if (m_sequences[i]->owner == &owner) KillEntry(*m_sequences[i]);
    }
}

bool Engine::IsSequenceRunning(const Component& owner, SequenceId id) const {
    for (const auto& e : m_sequences) {
        if (e->id == id && e->owner == &owner) return !e->dead && !e->stopRequested;
    }
    return false;
}

void Engine::RunSequences(bool endOfFrame) {
    // Sequences started during the walk have already run to their first wait and are next looked
    // at in the following walk.
    const size_t count = m_sequences.size();
    const double now = m_clock.gameTime;
    const double realNow = m_clock.unscaledTime;
    for (size_t i = 0; i < count; ++i) {
        SequenceEntry& e = *m_sequences[i];
        if (e.dead || e.running) continue;
        const SequenceWait& wait = e.root.promise().wait;
        bool ready = false;
        switch (wait.kind) {
        case SequenceWait::Kind::EndOfFrame: ready = endOfFrame; break;
        case SequenceWait::Kind::None: ready = !endOfFrame; break;
        // Until is a point on the game clock, not a duration. For 1.0, a clock at 0.9999995
        // already counts as ready, where a strict comparison would cost another frame.
        case SequenceWait::Kind::Seconds: ready = !endOfFrame && now + TIME_TOLERANCE >= wait.until; break;
        case SequenceWait::Kind::RealSeconds:
            ready = !endOfFrame && realNow + TIME_TOLERANCE >= wait.until;
            break;
        // A wait stamped with frame 10 is ready from frame 11 on, so it cannot be resumed twice in
        // one frame.
        case SequenceWait::Kind::NextFrame: ready = !endOfFrame && m_clock.frameCount > wait.frame; break;
        case SequenceWait::Kind::Until: ready = !endOfFrame && wait.predicate && wait.predicate(); break;
        }
        if (ready && !e.dead) ResumeEntry(e);
    }
}

void Engine::CompactSequences() {
    // Called at the end of the frame, once RunSequences no longer walks the list.
    std::erase_if(m_sequences, [](const std::unique_ptr<SequenceEntry>& e) { return e->dead; });
}

// ---- Scenes

Scene* Engine::BuildScene(const std::string& name, LoadSceneMode mode) {
    auto it = m_scenes->builders.find(name);
    if (it == m_scenes->builders.end()) return nullptr;
    const SceneManager::Builder builder = it->second;  // a builder may register scenes
    if (mode == LoadSceneMode::Single) {
        // Collected from all scenes first, because destroy hooks can alter the root lists while
        // they are being read.
        std::vector<SceneObject*> roots;
        for (auto& scene : m_scenes->scenes) {
            if (scene->m_persistent) continue;
            for (SceneObject* root : scene->m_roots) roots.push_back(root);
        }
        for (SceneObject* root : roots) {
            if (!root->m_gone) DestroyNow(*root);
        }
        for (auto& scene : m_scenes->scenes) {
            if (!scene->m_persistent) scene->m_loaded = false;
        }
        std::erase_if(m_scenes->scenes, [](const std::unique_ptr<Scene>& s) { return !s->m_persistent; });
        // Cleared with the scenes it pointed into; the new scene takes its place below. An
        // Additive load leaves an existing active scene as it is.
        m_scenes->active = nullptr;
        // The old scene's memory goes before the new one is built, which then reuses it: a level change
        // never holds two levels at once.
        ReleaseDestroyed();
    }
    auto owned = std::make_unique<Scene>();
    owned->m_name = name;
    owned->m_handle = m_scenes->nextHandle++;
    Scene* scene = owned.get();
    m_scenes->scenes.push_back(std::move(owned));
    if (!m_scenes->active) m_scenes->active = scene;

    // A builder run outside a frame may load another scene at once, so the outer one is restored
    // afterwards.
    Scene* outerBuilding = m_scenes->building;
    m_scenes->building = scene;
    BeginCreationBatch();
    builder(*scene);
    m_scenes->building = outerBuilding;
    // Closing the batch wakes the components after building has been restored. A root created in
    // an Awake therefore joins the active scene, which after an Additive load may not be the new
    // one.
    EndCreationBatch();

    // A copy, so that a listener may add or remove listeners while they are being called.
    const auto listeners = m_scenes->listeners;
    for (const auto& [id, listener] : listeners) listener(*scene, mode);
    return scene;
}

void Engine::ActivateScenes() {
    SceneRegistry& reg = *m_scenes;
    std::vector<PendingLoad> loads;
    // Taken out first: a load requested by a builder or hook during this step waits for the next
    // frame. Loads come before unloads, so a replacement scene exists before the old one goes.
    loads.swap(reg.pendingLoads);
    for (const PendingLoad& load : loads) BuildScene(load.name, load.mode);

    std::vector<std::string> unloads;
    unloads.swap(reg.pendingUnloads);
    for (const std::string& name : unloads) {
        auto it = std::find_if(reg.scenes.begin(), reg.scenes.end(), [&](const std::unique_ptr<Scene>& s) {
            return !s->m_persistent && s->m_name == name;
        });
        // The same scene may have been queued twice; the second request then finds nothing.
        if (it == reg.scenes.end()) continue;
        Scene* scene = it->get();
        const std::vector<SceneObject*> roots = scene->m_roots;
        for (SceneObject* root : roots) {
            if (!root->m_gone) DestroyNow(*root);
        }
        scene->m_loaded = false;
        if (reg.active == scene) reg.active = nullptr;
        reg.scenes.erase(it);
        // The first remaining ordinary scene in load order takes over. If none is left, active
        // stays null until a load or DefaultScene fills it.
        if (!reg.active) {
            for (auto& s : reg.scenes) {
                if (!s->m_persistent) {
                    reg.active = s.get();
                    break;
                }
            }
        }
    }

    // Background loads advance together; only the oldest may activate, as a real loader's queue would.
    bool activated = false;
    for (size_t i = 0; i < reg.asyncLoads.size();) {
        std::shared_ptr<AsyncOperation> op = reg.asyncLoads[i];
        if (op->m_progress < 0.9f) {
            // With 3 load frames the progress goes 0.3, 0.6, 0.9. The last value is the constant
            // itself, since a rounded product might stay below 0.9 and fail the test above.
            // Activation comes in a later pass at the earliest.
            const int loaded = ++reg.framesLoaded[op.get()];
            op->m_progress = loaded >= reg.asyncLoadFrames ? 0.9f
                                                           : 0.9f * static_cast<float>(loaded) /
                                                                 static_cast<float>(reg.asyncLoadFrames);
            ++i;
            continue;
        }
        // After an activation the next operation moves to index 0, and the activated flag keeps it
        // from following in the same frame. The frame test puts activation at least one frame
        // after permission: allowed in frame 10, it happens in 11 or later.
        if (i == 0 && !activated && op->m_allow && m_clock.frameCount > op->m_allowedFrame) {
            activated = true;
            reg.asyncLoads.erase(reg.asyncLoads.begin());
            reg.framesLoaded.erase(op.get());
            BuildScene(op->m_sceneName, op->m_mode);
            op->m_progress = 1.0f;
            op->m_done = true;
            // Moved out before the calls. The operation is already done, so a callback registered
            // from within one runs immediately and does not touch the list being walked.
            const auto callbacks = std::move(op->m_completed);
            op->m_completed.clear();
            for (const auto& callback : callbacks) callback(*op);
            continue;  // the next one waits for the next frame
        }
        ++i;
    }
}

// ---- SceneManager: the static face of the running engine's registry

void SceneManager::Register(std::string name, Builder builder) {
    Engine::Get().m_scenes->builders[std::move(name)] = std::move(builder);
}

bool SceneManager::IsRegistered(const std::string& name) {
    return Engine::Get().m_scenes->builders.contains(name);
}

bool SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    Engine& engine = Engine::Get();
    if (!IsRegistered(name)) {
        Log::Error("Scenes", "no scene named '" + name + "' is registered; the current scene stays");
        return false;
    }
    // Building at once inside a frame would destroy objects whose hooks are still executing. True
    // therefore means accepted, not yet built.
    if (engine.m_inFrame) {
        engine.m_scenes->pendingLoads.push_back({name, mode});  // at the end of this frame
    } else {
        engine.BuildScene(name, mode);
        // No frame end follows here to free what was destroyed.
        engine.ReleaseDestroyed();
    }
    return true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    Engine& engine = Engine::Get();
    if (!IsRegistered(name)) {
        Log::Error("Scenes", "no scene named '" + name + "' is registered; nothing is loaded");
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>();
    op->m_sceneName = name;
    op->m_mode = mode;
    op->m_allowedFrame = Time::FrameCount();
    engine.m_scenes->asyncLoads.push_back(op);
    return op;
}

bool SceneManager::UnloadScene(const std::string& name) {
    // The persistent scene is not found by name, so it cannot be unloaded this way.
    if (!GetSceneByName(name)) return false;
    Engine::Get().m_scenes->pendingUnloads.push_back(name);
    return true;
}

Scene* SceneManager::GetActiveScene() { return Engine::Get().m_scenes->active; }

bool SceneManager::SetActiveScene(Scene* scene) {
    if (!scene || scene->m_persistent || !scene->m_loaded) return false;
    Engine::Get().m_scenes->active = scene;
    return true;
}

Scene* SceneManager::GetSceneByName(const std::string& name) {
    for (auto& scene : Engine::Get().m_scenes->scenes) {
        if (!scene->m_persistent && scene->m_name == name) return scene.get();
    }
    return nullptr;
}

std::vector<Scene*> SceneManager::LoadedScenes() {
    std::vector<Scene*> out;
    for (auto& scene : Engine::Get().m_scenes->scenes) {
        if (!scene->m_persistent) out.push_back(scene.get());
    }
    return out;
}

int SceneManager::AddSceneLoadedListener(LoadedListener listener) {
    Engine::SceneRegistry& reg = *Engine::Get().m_scenes;
    // An id is not reused after removal, so an old id cannot remove a newer listener.
    reg.listeners.emplace_back(reg.nextListenerId, std::move(listener));
    return reg.nextListenerId++;
}

void SceneManager::RemoveSceneLoadedListener(int id) {
    std::erase_if(Engine::Get().m_scenes->listeners, [id](const auto& entry) { return entry.first == id; });
}

void SceneManager::SetAsyncLoadFrames(int frames) {
    // With 1, the first pass already brings the progress to 0.9 and a later one activates the
    // scene.
    Engine::Get().m_scenes->asyncLoadFrames = std::max(frames, 1);
}

std::vector<SceneObject*> Scene::RootObjects() const {
    std::vector<SceneObject*> roots;
    roots.reserve(m_roots.size());
    for (SceneObject* root : m_roots) {
        // Destroyed roots stay listed until ReleaseDestroyed, so they are filtered out here.
        if (!root->m_gone) roots.push_back(root);
    }
    return roots;
}

void AsyncOperation::SetAllowSceneActivation(bool allow) {
    // Only the change from forbidden to allowed restarts the one-frame delay; repeating true every
    // frame does not keep pushing activation back.
    if (allow && !m_allow) m_allowedFrame = Time::FrameCount();
    m_allow = allow;
}

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> callback) {
    // A late subscriber is called at once, as the list is not run again after completion.
    if (m_done) {
        callback(*this);
        return;
    }
    m_completed.push_back(std::move(callback));
}

}  // namespace engine
