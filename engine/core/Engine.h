#pragma once
// The engine: owns every scene object, runs the frame loop and the scene loads.
//
// Frame order, the one place it is written down:
//   input → network hand-back → fixed physics steps → Start (new components) → Update → timed sequences → LateUpdate
//   → interface and event system → render → end-of-frame sequences → deferred destruction
//   → scene activation.
// One engine runs at a time; the static facades (Time, Input, SceneManager, Find…) reach it.

#include <engine/core/Input.h>
#include <engine/core/Ref.h>
#include <engine/core/Scene.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Sequence.h>
#include <engine/core/Time.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct EngineConfig {
    int screenWidth = 540;  // portrait by default
    int screenHeight = 960;
    float fixedDeltaTime = 0.02f;  // the physics step
    int maxFixedStepsPerFrame = 8;
};

// Stages that engine facilities (web requests, physics, interface, renderer) hook into.
enum class FrameStage { Network, FixedStep, Interface, Render };

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();  // destroys every object, persistent ones too

    static Engine* Current();                             // the running engine, or nullptr
    static Engine& Get();                                 // the running engine; asserts that one runs
    uint64_t Generation() const { return m_generation; }  // differs for every engine of the process

    // Frames.
    void RunFrame(float realDeltaSeconds);               // one whole frame in the documented order
    void RunFrames(int count, float deltaSeconds);       // the fixed-step driver for tests and the bot
    void RunSeconds(float seconds, float deltaSeconds);  // frames of deltaSeconds for that much real time
    bool InFrame() const { return m_inFrame; }
    void SetInputSource(InputSource* source);  // nullptr: the pointer stays where it is
    void RequestQuit() { m_quitRequested = true; }
    bool QuitRequested() const { return m_quitRequested; }

    using StageHook = std::function<void(float deltaSeconds)>;
    int AddStageHook(FrameStage stage, StageHook hook);  // returns an id for removal
    void RemoveStageHook(int id);

    // Objects.
    SceneObject* CreateObject(std::string name, Transform* parent = nullptr);
    void Destroy(SceneObject* object);  // it and its children go at the end of the frame
    void Destroy(Component* component);
    void DontDestroyOnLoad(SceneObject* object);  // its root survives single scene loads
    void FlushDestroyed();                        // the deferred destruction step
    size_t ObjectCount() const;                   // live objects, pending ones included

    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;  // the first live one in the loaded scenes
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    // The same into found (emptied first), whose storage is kept: a lookup every frame allocates nothing.
    template <class T> void FindObjectsOfType(std::vector<T*>& found, bool includeInactive = false) const;
    SceneObject* FindObject(const std::string& name) const;  // the first active object of that name

    // Creation batches: components added while one is open are woken (Awake, OnEnable) together when the
    // outermost batch closes, in creation order, so that a scene's objects can refer to each other.
    void BeginCreationBatch();
    void EndCreationBatch();

    // Used by scene objects and components.
    void SyncComponent(Component& component);  // runs whichever of Awake/OnEnable/OnDisable is due
    void OnComponentAttached(Component& component);
    SequenceId StartSequence(Component& owner, Sequence sequence);
    void StopSequence(Component& owner, SequenceId id);
    void StopAllSequences(Component& owner);
    bool IsSequenceRunning(const Component& owner, SequenceId id) const;

private:
    friend class SceneManager;
    friend class SceneObject;
    struct SequenceEntry;
    struct SceneRegistry;
    struct PendingLoad;

    void RunStartPhase();
    void RunSequences(bool endOfFrame);
    void ResumeEntry(SequenceEntry& entry);
    void KillEntry(SequenceEntry& entry);
    void CompactSequences();
    void ActivateScenes();
    void DestroyNow(SceneObject& object);
    void DestroyComponentNow(Component& component);
    void ReleaseDestroyed();
    void RunStageHooks(FrameStage stage, float deltaSeconds);
    Scene* BuildScene(const std::string& name, LoadSceneMode mode);
    Scene& DefaultScene();
    void ForEachLiveObject(const std::function<bool(SceneObject&)>& visit) const;  // false stops

    EngineConfig m_config;
    uint64_t m_generation;
    Time::State m_clock;
    Input::State m_input;
    InputSource* m_inputSource = nullptr;
    bool m_inFrame = false;
    bool m_quitRequested = false;
    double m_fixedAccumulator = 0;

    std::vector<std::unique_ptr<SceneObject>> m_objects;  // creation order
    std::vector<Component*> m_components;                 // creation order; null where destroyed
    std::vector<Component*> m_startQueue;
    std::vector<SceneObject*> m_destroyQueue;
    std::vector<Component*> m_componentDestroyQueue;
    std::vector<Component*> m_batchPending;
    int m_batchDepth = 0;
    bool m_releaseNeeded = false;

    std::vector<std::unique_ptr<SequenceEntry>> m_sequences;
    SequenceEntry* m_runningEntry = nullptr;
    SequenceId m_nextSequenceId = 1;

    struct StageHookEntry {
        int id;
        FrameStage stage;
        StageHook hook;
        bool removed = false;  // removed during a pass; erased once no pass runs
    };
    std::vector<std::unique_ptr<StageHookEntry>> m_stageHooks;  // stable while a hook runs
    int m_hookPassDepth = 0;
    int m_nextHookId = 1;

    std::unique_ptr<SceneRegistry> m_scenes;
};

// Short forms that act on the running engine.
inline SceneObject* CreateObject(std::string name, Transform* parent = nullptr) {
    return Engine::Get().CreateObject(std::move(name), parent);
}
inline void Destroy(SceneObject* object) {
    if (object) Engine::Get().Destroy(object);
}
inline void Destroy(Component* component) {
    if (component) Engine::Get().Destroy(component);
}
inline void DontDestroyOnLoad(SceneObject* object) {
    if (object) Engine::Get().DontDestroyOnLoad(object);
}
template <class T> T* FindObjectOfType(bool includeInactive = false) {
    return Engine::Get().FindObjectOfType<T>(includeInactive);
}
template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    return Engine::Get().FindObjectsOfType<T>(includeInactive);
}

// Keeps a creation batch open for its scope.
class CreationBatch {
public:
    CreationBatch() { Engine::Get().BeginCreationBatch(); }
    ~CreationBatch() { Engine::Get().EndCreationBatch(); }
    CreationBatch(const CreationBatch&) = delete;
    CreationBatch& operator=(const CreationBatch&) = delete;
};

template <class T> T* Engine::FindObjectOfType(bool includeInactive) const {
    T* found = nullptr;
    ForEachLiveObject([&](SceneObject& object) {
        if (!includeInactive && !object.ActiveInHierarchy()) return true;
        found = object.GetComponent<T>();
        return found == nullptr;
    });
    return found;
}

template <class T> std::vector<T*> Engine::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> found;
    FindObjectsOfType(found, includeInactive);
    return found;
}

template <class T> void Engine::FindObjectsOfType(std::vector<T*>& found, bool includeInactive) const {
    found.clear();
    ForEachLiveObject([&](SceneObject& object) {
        if (!includeInactive && !object.ActiveInHierarchy()) return true;
        object.ForEachComponent<T>([&found](T* c) {
            found.push_back(c);
            return true;
        });
        return true;
    });
}

}  // namespace engine
