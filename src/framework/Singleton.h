#pragma once
// A component type that has one instance in the game, found in the loaded scenes or created on first use.

#include <engine/core/Component.h>
#include <engine/core/Engine.h>
#include <engine/core/Log.h>
#include <engine/core/Ref.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <typeinfo>

namespace Tav {

// The readable name of a type as the compiler spells it, namespaces included ("Tav::TavAdsHandler").
std::string DemangleTypeName(const char* mangled);

// The readable name of T, namespaces included.
template <class T> std::string TypeName() { return DemangleTypeName(typeid(T).name()); }

// Base of a component type T with one instance: `class Foo : public Tav::Singleton<Foo>`.
// Derived classes that override OnDestroy must call Singleton<T>::OnDestroy() from theirs.
template <class T> class Singleton : public engine::Component {
public:
    // The instance: the one already known, else the first live T in the loaded scenes, else a new
    // object that survives scene loads. Null once an instance has been destroyed (the game is quitting).
    static T* Instance();
    static void Initialize() { (void)Instance(); }  // makes sure the instance exists

    static bool IsInstalled() { return Current().bInstalled; }            // an Instance call settled on one
    static bool IsQuitting() { return Current().applicationIsQuitting; }  // an instance was destroyed
    static bool InitializedData() { return Current().bInitializedData; }  // free flag for the derived type
    static void SetInitializedData(bool value) { Current().bInitializedData = value; }

protected:
    void OnDestroy() override { Current().applicationIsQuitting = true; }

private:
    // Tests run many engines one after another in one process, so the shared state belongs to one
    // engine's lifetime: it is reset (flags false, no instance) when a different engine is running.
    struct State {
        uint64_t generation = 0;
        engine::Ref<T> _instance;
        bool bInstalled = false;
        bool bInitializedData = false;
        bool applicationIsQuitting = false;
    };

    static State& Current();

    static inline State s_state;
    static inline std::recursive_mutex _lock;  // a T's Awake may ask for the instance while it is created
};

template <class T> typename Singleton<T>::State& Singleton<T>::Current() {
    if (engine::Engine* running = engine::Engine::Current()) {
        if (running->Generation() != s_state.generation) {
            s_state = State{};
            s_state.generation = running->Generation();
        }
    }
    return s_state;
}

template <class T> T* Singleton<T>::Instance() {
    if (Current().applicationIsQuitting) {
        engine::Log::Warning("Singleton", "[Singleton] Instance '" + TypeName<T>() +
                                              "' already destroyed on application quit. Won't create again"
                                              " - returning null.");
        return nullptr;
    }
    std::lock_guard guard(_lock);
    State& state = Current();
    if (!state._instance) {
        if (!engine::Engine::Current()) {
            engine::Log::Warning("Singleton", "[Singleton] No engine is running; no instance of '" +
                                                  TypeName<T>() + "' can be found or created.");
            return nullptr;
        }
        T* found = engine::FindObjectOfType<T>();
        state._instance = found ? found->template RefAs<T>() : engine::Ref<T>();
        if (engine::FindObjectsOfType<T>().size() > 1) {
            engine::Log::Error("Singleton",
                               "[Singleton] Something went really wrong  - there should never be "
                               "more than 1 singleton! Reopening the scene might fix it.");
            return found;
        }
        if (!found) {
            const std::string objectName = TypeName<T>() + "(Singleton)";
            engine::SceneObject* object = engine::CreateObject(objectName);
            found = object->AddComponent<T>();
            state._instance = found->template RefAs<T>();
            engine::DontDestroyOnLoad(object);
            engine::Log::Info("Singleton", "[Singleton] An instance of " + TypeName<T>() +
                                               " is needed in the scene, so '" + objectName +
                                               "' was created with DontDestroyOnLoad.");
        } else {
            engine::Log::Info("Singleton", "[Singleton] Using instance already created: " + found->Name());
        }
    }
    state.bInstalled = true;
    return state._instance.Get();
}

}  // namespace Tav
