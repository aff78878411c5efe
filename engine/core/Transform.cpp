/*
 * Keeps a tree of transforms in which local position, rotation and scale are the stored values and
 * the world matrix is a cache. Setters change local values and mark the subtree stale; the next
 * matrix read rebuilds what it needs, ancestors first. World-space setters convert into the
 * parent's space before storing. Rotation and LossyScale bypass the cache and multiply along the
 * parent chain on each call.
 */
#include "engine/core/Transform.h"

#include "engine/core/SceneObject.h"

#include <algorithm>
#include <cassert>

namespace engine {

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_parent) return;
    // IsChildOf counts the transform itself, so this also refuses making it its own parent. A
    // cycle would keep the loops that climb m_parent from ending. With asserts disabled, the call
    // leaves the tree unchanged.
    if (parent && parent->IsChildOf(*this)) {
        assert(!"a transform cannot become a child of its own descendant");
        return;
    }
    // Read before the links change, because all three are computed through m_parent.
    const Vector3 worldPos = Position();
    const Quaternion worldRot = Rotation();
    const Vector3 worldScale = LossyScale();
    Transform* oldParent = m_parent;
    if (m_parent) m_parent->RemoveChild(this);
    m_parent = parent;
    if (parent) parent->m_children.push_back(this);
    if (worldPositionStays) {
        if (parent) {
            m_localPosition = parent->InverseTransformPoint(worldPos);
            m_localRotation = glm::normalize(glm::inverse(parent->Rotation()) * worldRot);
            const Vector3 ps = parent->LossyScale();
            // Divides per axis: a world scale of 6 under a parent scale of 2 gives 3. A parent
            // axis of 0 has no inverse, so 0 is stored.
            m_localScale = {ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                            ps.z != 0 ? worldScale.z / ps.z : 0};
        } else {
            m_localPosition = worldPos;
            m_localRotation = worldRot;
            m_localScale = worldScale;
        }
    }
    MarkDirty();
    // Comes last, so the owner sees the new links and local values already in place.
    m_owner->OnParentChanged(oldParent);
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->m_parent) t = t->m_parent;
    return *t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return m_children[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty() && current) {
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* child : current->m_children) {
            if (child->Object().Name() == name) {
                next = child;
                break;
            }
        }
        current = next;
        // "Arm/Hand" first looks for "Arm" among the children, then for "Hand" below it. Of
        // children with equal names the first wins, and a missing name leaves current null, which
        // ends the loop.
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    // An empty path never leaves the starting transform, which counts as not found.
    return const_cast<Transform*>(current == this ? nullptr : current);
}

int Transform::GetSiblingIndex() const {
    if (!m_parent) return m_owner->RootIndex();
    const auto& siblings = m_parent->m_children;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!m_parent) return;
    auto& siblings = m_parent->m_children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    // Clamped after the erase, when the list is one shorter: with 4 siblings, index 4 becomes 3,
    // the last place. SetAsLastSibling relies on this when it passes the full child count.
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(m_parent ? m_parent->ChildCount() : 0); }

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->m_parent) {
        if (t == &other) return true;
    }
    return false;
}

void Transform::SetLocalPosition(Vector3 p) {
    m_localPosition = p;
    MarkDirty();
}

void Transform::SetLocalRotation(Quaternion q) {
    m_localRotation = glm::normalize(q);
    MarkDirty();
}

Vector3 Transform::LocalEulerAngles() const { return math::EulerAngles(m_localRotation); }
void Transform::SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(math::Euler(degrees)); }

void Transform::SetLocalScale(Vector3 s) {
    m_localScale = s;
    MarkDirty();
}

const Matrix4& Transform::LocalToWorldMatrix() const {
    if (m_dirty) {
        const Matrix4 local = math::TRS(m_localPosition, m_localRotation, m_localScale);
        // The recursion cleans the ancestors before this transform is marked clean, which is the
        // rule MarkDirty depends on.
        m_localToWorld = m_parent ? m_parent->LocalToWorldMatrix() * local : local;
        m_dirty = false;
    }
    return m_localToWorld;
}

Matrix4 Transform::WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

// The fourth column of the matrix holds the translation.
Vector3 Transform::Position() const { return Vector3(LocalToWorldMatrix()[3]); }

void Transform::SetPosition(Vector3 p) {
    // The local position lives in the parent's space, so this transform's own rotation and scale
    // play no part.
    m_localPosition = m_parent ? m_parent->InverseTransformPoint(p) : p;
    MarkDirty();
}

Quaternion Transform::Rotation() const {
    return m_parent ? glm::normalize(m_parent->Rotation() * m_localRotation) : m_localRotation;
}

void Transform::SetRotation(Quaternion q) {
    q = glm::normalize(q);
    m_localRotation = m_parent ? glm::normalize(glm::inverse(m_parent->Rotation()) * q) : q;
    MarkDirty();
}

Vector3 Transform::EulerAngles() const { return math::EulerAngles(Rotation()); }
void Transform::SetEulerAngles(Vector3 degrees) { SetRotation(math::Euler(degrees)); }

// Multiplies scales axis by axis and ignores rotations, so it is only approximate when a rotated
// child sits under an uneven scale.
Vector3 Transform::LossyScale() const {
    return m_parent ? m_parent->LossyScale() * m_localScale : m_localScale;
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    SetPosition(p);
    SetRotation(q);
}

Vector3 Transform::Forward() const { return Rotation() * math::FORWARD; }
Vector3 Transform::Up() const { return Rotation() * math::UP; }
Vector3 Transform::Right() const { return Rotation() * math::RIGHT; }
void Transform::SetForward(Vector3 forward) { SetRotation(math::LookRotation(forward, math::UP)); }

Vector3 Transform::TransformPoint(Vector3 local) const {
    return Vector3(LocalToWorldMatrix() * Vector4(local, 1));
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    return Vector3(WorldToLocalMatrix() * Vector4(world, 1));
}

Vector3 Transform::TransformDirection(Vector3 local) const { return Rotation() * local; }
Vector3 Transform::InverseTransformDirection(Vector3 world) const { return glm::inverse(Rotation()) * world; }
// With w = 0 the translation drops out but scale still applies, whereas TransformDirection only
// rotates.
Vector3 Transform::TransformVector(Vector3 local) const {
    return Vector3(LocalToWorldMatrix() * Vector4(local, 0));
}

Vector3 Transform::InverseTransformVector(Vector3 world) const {
    return Vector3(WorldToLocalMatrix() * Vector4(world, 0));
}

void Transform::Translate(Vector3 delta, Space space) {
    // In Self space the delta is rotated but not scaled, so its length in world units stays the
    // same.
    SetPosition(Position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(Vector3 eulerDegrees, Space space) {
    const Quaternion q = math::Euler(eulerDegrees);
    if (space == Space::Self) {
        // Multiplying on the right turns about the transform's own axes; the world branch
        // multiplies on the left to turn about the world's.
        SetLocalRotation(m_localRotation * q);
    } else {
        SetRotation(q * Rotation());
    }
}

void Transform::Rotate(Vector3 axis, float degrees, Space space) {
    const Quaternion q = math::AngleAxis(degrees, axis);
    if (space == Space::Self) {
        SetLocalRotation(m_localRotation * q);
    } else {
        SetRotation(q * Rotation());
    }
}

void Transform::LookAt(Vector3 worldTarget, Vector3 worldUp) {
    const Vector3 dir = worldTarget - Position();
    // A target at the transform's own position gives no direction, so the rotation is kept.
    if (glm::dot(dir, dir) <= 0) return;
    SetRotation(math::LookRotation(dir, worldUp));
}

void Transform::MarkDirty() {
    // Set before the early return, so a change to an already stale transform is still recorded.
    m_changed = true;
    // A clean transform has clean ancestors, so a stale one has only stale descendants: stop here.
    if (m_dirty) return;
    m_dirty = true;
    for (Transform* child : m_children) child->MarkDirty();
}

void Transform::RemoveChild(Transform* child) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end()) m_children.erase(it);
}

}  // namespace engine
