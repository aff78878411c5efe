#pragma once
// Base of every behaviour attached to a scene object. The engine calls the hooks in this order:
// Awake (once, when the object is first active), OnEnable, Start (before the first Update),
// FixedUpdate (every physics step), Update, LateUpdate, OnDisable, OnDestroy.

#include <engine/core/Ref.h>
#include <engine/core/Sequence.h>

#include <string>
#include <vector>

namespace engine {

class SceneObject;
class Transform;
class Engine;

class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    SceneObject& Object() const { return *m_object; }  // the object carrying this component
    Transform& GetTransform() const;                   // that object's transform
    const std::string& Name() const;                   // that object's name

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled);                              // calls OnEnable/OnDisable as needed
    bool IsActiveAndEnabled() const { return m_enableCalled; }  // enabled on an active object
    bool IsDestroyPending() const { return m_destroyPending; }  // Destroy was asked; gone at frame end

    template <class T> T* GetComponent() const;  // on the same object
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;  // this object first, then below
    template <class T> T* GetComponentInParent() const;             // this object first, then above

    // Timed sequences owned by this component; they stop when it is disabled or destroyed.
    SequenceId StartSequence(Sequence sequence);  // runs to its first wait at once
    void StopSequence(SequenceId id);
    void StopAllSequences();
    bool IsSequenceRunning(SequenceId id) const;

    Ref<Component> SelfRef() const { return Ref<Component>(const_cast<Component*>(this), m_lifetime); }
    template <class T> Ref<T> RefAs() const {
        return Ref<T>(static_cast<T*>(const_cast<Component*>(this)), m_lifetime);
    }

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class SceneObject;
    friend class Engine;

    SceneObject* m_object = nullptr;
    Lifetime m_lifetime;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_enableCalled = false;  // OnEnable ran and OnDisable has not yet
    bool m_started = false;
    bool m_startQueued = false;
    bool m_destroyPending = false;
    bool m_destroyed = false;    // OnDestroy ran; memory goes at the end of the frame
    bool m_inBatch = false;      // added inside an open creation batch, not yet woken
    size_t m_registryIndex = 0;  // place in the engine's update list
};

}  // namespace engine
