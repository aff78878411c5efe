/*
 * Holds one object's components and finds them by type. The object owns its components through
 * unique_ptr and holds its transform by value; lookups hand out raw pointers that own nothing. A
 * lookup tries dynamic_cast on the list in order and skips components marked destroyed, which may
 * still sit in the list. Searches up and down the hierarchy follow the transforms and return to
 * objects through Object(). The Component templates at the end forward to the same lookups and
 * need the full SceneObject type.
 */
#pragma once
// A named object in a scene: a layer, an active flag, a transform and components.

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/core/Transform.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

class Scene;
class Engine;

class SceneObject {
public:
    // Copying is barred because the transform is built around this object's address and each
    // component has a single owner. Declaring this also leaves the class without a move
    // constructor.
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    static SceneObject* Create(std::string name,
                               Transform* parent = nullptr);  // in the parent's or active scene

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    int Layer() const { return m_layer; }
    void SetLayer(int layer) { m_layer = layer; }
    const std::string& Tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }

    bool ActiveSelf() const { return m_activeSelf; }
    bool ActiveInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);  // cascades enable/disable hooks

    Transform& GetTransform() { return m_transform; }
    const Transform& GetTransform() const { return m_transform; }
    Scene* GetScene() const { return m_scene; }
    bool IsDestroyPending() const { return m_destroyPending; }
    Ref<SceneObject> SelfRef() const { return Ref<SceneObject>(const_cast<SceneObject*>(this), m_lifetime); }

    template <class T, class... Args> T* AddComponent(Args&&... args);  // Awake/OnEnable at once when active
    template <class T> T* GetComponent() const;                         // first of type T, or nullptr
    template <class T> std::vector<T*> GetComponents() const;
    // Calls visit(T*) for each component of type T in order without making a list (for every frame's
    // lookups); visit returns false to stop. Components must not be added while it runs.
    template <class T, class Visit> void ForEachComponent(Visit&& visit) const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;  // depth first, this object first
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }

    int RootIndex() const;  // order among its scene's roots

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    friend class Scene;
    SceneObject(Engine& engine, std::string name);
    void OnParentChanged(Transform* oldParent);
    void RefreshActive();
    void SetSceneRecursive(Scene* scene);
    Component* Attach(std::unique_ptr<Component> component);
    // Shared walk behind both child lookups. With firstOnly, out must be empty on entry, because
    // anything in it ends the walk after the first child.
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    Engine* m_engine;
    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = true;
    bool m_destroyPending = false;
    bool m_gone = false;  // destroyed; memory goes at the end of the frame
    Scene* m_scene = nullptr;
    // Receives this object while it is still being built: the members declared below do not exist
    // yet when the transform's constructor runs.
    Transform m_transform{*this};
    // Members are destroyed in reverse order, so the components go before the transform and the
    // name, which their destructors can still reach.
    std::vector<std::unique_ptr<Component>> m_components;
    Lifetime m_lifetime;
};

template <class T, class... Args> T* SceneObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "only components can be added to a scene object");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    // Attach gives back a plain Component*, and the move empties the local pointer, so the typed
    // pointer had to be saved first.
    Attach(std::move(component));
    return raw;
}

// The cast also matches derived classes: asking for a base type returns whichever component
// derived from it comes first in the list.
template <class T> T* SceneObject::GetComponent() const {
    for (const auto& c : m_components) {
        if (c->m_destroyed) continue;
        if (T* typed = dynamic_cast<T*>(c.get())) return typed;
    }
    return nullptr;
}

template <class T> std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : m_components) {
        if (c->m_destroyed) continue;
        if (T* typed = dynamic_cast<T*>(c.get())) out.push_back(typed);
    }
    return out;
}

template <class T, class Visit> void SceneObject::ForEachComponent(Visit&& visit) const {
    // An addition from visit could reallocate the vector and leave this loop's iterators dangling.
    for (const auto& c : m_components) {
        if (c->m_destroyed) continue;
        if (T* typed = dynamic_cast<T*>(c.get())) {
            if (!visit(typed)) return;
        }
    }
}

template <class T>
void SceneObject::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    // An inactive object ends the search of its whole branch, so its children are not looked at
    // either.
    if (!includeInactive && !m_activeInHierarchy) return;
    for (const auto& c : m_components) {
        if (c->m_destroyed) continue;
        if (T* typed = dynamic_cast<T*>(c.get())) {
            out.push_back(typed);
            if (firstOnly) return;
        }
    }
    for (const Transform* child : m_transform.Children()) {
        child->Object().CollectInChildren(out, includeInactive, firstOnly);
        // Passes an early stop up through the recursion: if the first of two children yields a
        // match, the second is not searched.
        if (firstOnly && !out.empty()) return;
    }
}

// Unless includeInactive is set, an inactive starting object gives nullptr even when it has a T
// itself.
template <class T> T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> found;
    CollectInChildren(found, includeInactive, true);
    return found.empty() ? nullptr : found.front();
}

template <class T> std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> found;
    CollectInChildren(found, includeInactive, false);
    return found;
}

template <class T> T* SceneObject::GetComponentInParent() const {
    // Starts at this object, so its own component wins over a parent's. Active flags are not
    // consulted on the way up.
    for (const Transform* t = &m_transform; t; t = t->Parent()) {
        if (T* found = t->Object().GetComponent<T>()) return found;
    }
    return nullptr;
}

// Needs m_object to be set. AddComponent constructs the component before passing it to Attach, so
// a component's constructor is too early for these lookups.
template <class T> T* Component::GetComponent() const { return m_object->GetComponent<T>(); }

template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return m_object->GetComponentInChildren<T>(includeInactive);
}

template <class T> T* Component::GetComponentInParent() const { return m_object->GetComponentInParent<T>(); }

}  // namespace engine
