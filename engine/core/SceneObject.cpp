/*
 * Keeps scene objects, their components and their place in the scene consistent as activity and
 * parents change. An object is active in the hierarchy when its own flag is set and its parent, if
 * it has one, is active too. RefreshActive recomputes that result, has the engine sync the
 * components, then descends to the children. Component forwards its enabling and sequence calls to
 * the engine through its owning object.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/Engine.h"

#include <algorithm>

namespace engine {

namespace {

// The components and children an activity change walks, copied first: hooks may add or destroy components
// and re-parent children. One stack each serves every nested walk, each walk reading its own stretch by
// index, so switching an object on or off allocates nothing once the stacks have grown (a face blinks).
std::vector<Component*>& ComponentWalk() {
    static std::vector<Component*> stack;
    return stack;
}

std::vector<Transform*>& ChildWalk() {
    static std::vector<Transform*> stack;
    return stack;
}

}  // namespace

SceneObject::SceneObject(Engine& engine, std::string name) : m_engine(&engine), m_name(std::move(name)) {}

SceneObject::~SceneObject() {
    // All tokens end before any component is freed, so a Ref used in a component's destructor
    // already reads null for its siblings and the object.
    for (auto& c : m_components) c->m_lifetime.End();
    m_lifetime.End();
}

SceneObject* SceneObject::Create(std::string name, Transform* parent) {
    return Engine::Get().CreateObject(std::move(name), parent);
}

void SceneObject::SetActive(bool active) {
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    RefreshActive();
}

void SceneObject::RefreshActive() {
    const Transform* parent = m_transform.Parent();
    const bool now = m_activeSelf && (!parent || parent->Object().m_activeInHierarchy);
    // The children depend on this result and not on m_activeSelf, so an unchanged result ends the
    // walk here.
    if (now == m_activeInHierarchy) return;
    // Stored before the walks, because each child reads it from its parent when it refreshes.
    m_activeInHierarchy = now;
    std::vector<Component*>& components = ComponentWalk();
    const size_t firstComponent = components.size();
    for (auto& c : m_components) components.push_back(c.get());
    const size_t endComponents = components.size();
    // Indexed because a nested walk may grow the stack and move its storage. If this walk holds
    // entries 0 to 2, a nested one starts at 3 and trims back to 3 when done.
    for (size_t i = firstComponent; i < endComponents; ++i) m_engine->SyncComponent(*components[i]);
    components.resize(firstComponent);
    std::vector<Transform*>& children = ChildWalk();
    const size_t firstChild = children.size();
    children.insert(children.end(), m_transform.Children().begin(), m_transform.Children().end());
    const size_t endChildren = children.size();
    for (size_t i = firstChild; i < endChildren; ++i) {
        Transform* child = children[i];
        // A hook may have moved the child elsewhere since the copy; OnParentChanged has then
        // refreshed it under its new parent.
        if (child->Parent() == &m_transform) child->Object().RefreshActive();
    }
    children.resize(firstChild);
}

Component* SceneObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // The owner is set and the component stored before the engine is told, so the engine sees it
    // fully attached.
    raw->m_object = this;
    m_components.push_back(std::move(component));
    m_engine->OnComponentAttached(*raw);
    return raw;
}

int SceneObject::RootIndex() const {
    if (!m_scene) return 0;
    const auto& roots = m_scene->m_roots;
    // An object that is not a root gets the number of roots, because find then returns the end.
    return static_cast<int>(std::find(roots.begin(), roots.end(), this) - roots.begin());
}

void SceneObject::SetSceneRecursive(Scene* scene) {
    m_scene = scene;
    for (Transform* child : m_transform.Children()) child->Object().SetSceneRecursive(scene);
}

// Expects the transform to hold the new parent already. The object leaves the old root list first,
// since SetSceneRecursive overwrites the m_scene that leads to it.
void SceneObject::OnParentChanged(Transform* oldParent) {
    Transform* parent = m_transform.Parent();
    if (!oldParent && m_scene) {
        auto& roots = m_scene->m_roots;
        roots.erase(std::remove(roots.begin(), roots.end(), this), roots.end());
    }
    if (parent) {
        SetSceneRecursive(parent->Object().m_scene);
    } else if (m_scene) {
        // An object that loses its parent stays in its scene and becomes the last root.
        m_scene->m_roots.push_back(this);
    }
    RefreshActive();
}

Component::~Component() = default;

Transform& Component::GetTransform() const { return m_object->GetTransform(); }
const std::string& Component::Name() const { return m_object->Name(); }

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    // Changed before the sync, so the engine reads the new value.
    m_enabled = enabled;
    m_object->m_engine->SyncComponent(*this);
}

SequenceId Component::StartSequence(Sequence sequence) {
    return m_object->m_engine->StartSequence(*this, std::move(sequence));
}

void Component::StopSequence(SequenceId id) { m_object->m_engine->StopSequence(*this, id); }
void Component::StopAllSequences() { m_object->m_engine->StopAllSequences(*this); }

bool Component::IsSequenceRunning(SequenceId id) const {
    return m_object->m_engine->IsSequenceRunning(*this, id);
}

}  // namespace engine
