#pragma once
// Position, rotation and scale of a scene object relative to its parent, and the hierarchy itself.

#include <engine/math/Math.h>

#include <string_view>
#include <vector>

namespace engine {

class SceneObject;

enum class Space { World, Self };

class Transform {
public:
    explicit Transform(SceneObject& owner) : m_owner(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& Object() const { return *m_owner; }  // the object this transform places

    // Hierarchy.
    Transform* Parent() const { return m_parent; }
    void SetParent(Transform* parent, bool worldPositionStays = true);  // nullptr makes it a root
    Transform& Root();
    int ChildCount() const { return static_cast<int>(m_children.size()); }
    Transform* GetChild(int index) const;  // nullptr when out of range
    const std::vector<Transform*>& Children() const { return m_children; }
    Transform* Find(std::string_view path) const;  // a direct child by name, or "a/b/c"
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    bool IsChildOf(const Transform& other) const;  // true for itself too

    // Local values, relative to the parent.
    Vector3 LocalPosition() const { return m_localPosition; }
    void SetLocalPosition(Vector3 p);
    Quaternion LocalRotation() const { return m_localRotation; }
    void SetLocalRotation(Quaternion q);
    Vector3 LocalEulerAngles() const;  // degrees, each in [0, 360)
    void SetLocalEulerAngles(Vector3 degrees);
    Vector3 LocalScale() const { return m_localScale; }
    void SetLocalScale(Vector3 s);

    // World values.
    Vector3 Position() const;
    void SetPosition(Vector3 p);
    Quaternion Rotation() const;
    void SetRotation(Quaternion q);
    Vector3 EulerAngles() const;  // degrees, each in [0, 360)
    void SetEulerAngles(Vector3 degrees);
    Vector3 LossyScale() const;  // world scale, exact without skew
    void SetPositionAndRotation(Vector3 p, Quaternion q);

    Vector3 Forward() const;           // local +z in world space
    Vector3 Up() const;                // local +y in world space
    Vector3 Right() const;             // local +x in world space
    void SetForward(Vector3 forward);  // turns so that +z points there

    // Conversions.
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const;  // rotation only
    Vector3 InverseTransformDirection(Vector3 world) const;
    Vector3 TransformVector(Vector3 local) const;  // rotation and scale
    Vector3 InverseTransformVector(Vector3 world) const;
    const Matrix4& LocalToWorldMatrix() const;
    Matrix4 WorldToLocalMatrix() const;

    // Motion.
    void Translate(Vector3 delta, Space space = Space::Self);
    void Rotate(Vector3 eulerDegrees, Space space = Space::Self);
    void Rotate(Vector3 axis, float degrees, Space space = Space::Self);
    void LookAt(Vector3 worldTarget, Vector3 worldUp = math::UP);

    bool HasChanged() const { return m_changed; }  // moved since the flag was cleared
    void ClearChanged() { m_changed = false; }

private:
    friend class SceneObject;
    friend class Engine;
    void MarkDirty();
    void RemoveChild(Transform* child);

    SceneObject* m_owner;
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    Vector3 m_localPosition{0};
    Quaternion m_localRotation{1, 0, 0, 0};
    Vector3 m_localScale{1};
    mutable Matrix4 m_localToWorld{1};
    mutable bool m_dirty = true;
    bool m_changed = true;
};

}  // namespace engine
