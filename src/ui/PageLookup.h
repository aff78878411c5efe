#pragma once
// Small lookups the end-of-level pages use to fill in references their builders did not give.

#include <engine/core/Ref.h>
#include <engine/core/SceneObject.h>

#include <string_view>

namespace PageLookup {

// The first object below root (depth first, inactive ones included, root excluded) with that name.
inline engine::SceneObject* FindNamed(engine::SceneObject& root, std::string_view name) {
    for (engine::Transform* child : root.GetTransform().Children()) {
        if (child->Object().Name() == name) return &child->Object();
        if (engine::SceneObject* below = FindNamed(child->Object(), name)) return below;
    }
    return nullptr;
}

// The component T on the object named name below root, or null.
template <class T> T* FindNamedComponent(engine::SceneObject& root, std::string_view name) {
    engine::SceneObject* object = FindNamed(root, name);
    return object ? object->GetComponent<T>() : nullptr;
}

// A reference to the object named name below root, unless the reference is already set and editor is off.
inline void Resolve(engine::Ref<engine::SceneObject>& ref, engine::SceneObject& root, std::string_view name,
                    bool editor) {
    if (!editor && ref.Get()) return;
    engine::SceneObject* object = FindNamed(root, name);
    ref = object ? object->SelfRef() : engine::Ref<engine::SceneObject>{};
}

// The same for a component T on that object.
template <class T>
void Resolve(engine::Ref<T>& ref, engine::SceneObject& root, std::string_view name, bool editor) {
    if (!editor && ref.Get()) return;
    T* component = FindNamedComponent<T>(root, name);
    ref = component ? component->template RefAs<T>() : engine::Ref<T>{};
}

// Switches an optional object on or off.
inline void SetActive(const engine::Ref<engine::SceneObject>& object, bool active) {
    if (engine::SceneObject* o = object.Get()) o->SetActive(active);
}

}  // namespace PageLookup
