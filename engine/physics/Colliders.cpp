/*
 * Holds the settings of the box, sphere, capsule and mesh colliders and hands them to the physics
 * world as a plain description. The setters store their value, made positive or put in range where
 * needed, and then call ShapeChanged, which marks the built shape stale and rebuilds it while the
 * collider is enabled. The world calls Shape during that rebuild, so the value has to be stored
 * before the call.
 */
#include "engine/physics/Collider.h"

#include <algorithm>

namespace engine {

ColliderShape BoxCollider::Shape() const {
    ColliderShape shape;
    shape.kind = ColliderKind::Box;
    shape.size = m_size;
    shape.center = m_center;
    return shape;
}

void BoxCollider::SetSize(Vector3 size) {
    m_size = glm::abs(size);
    ShapeChanged();
}

void BoxCollider::SetCenter(Vector3 center) {
    m_center = center;
    ShapeChanged();
}

ColliderShape SphereCollider::Shape() const {
    ColliderShape shape;
    shape.kind = ColliderKind::Sphere;
    shape.radius = m_radius;
    shape.center = m_center;
    return shape;
}

void SphereCollider::SetRadius(float radius) {
    m_radius = std::abs(radius);
    ShapeChanged();
}

void SphereCollider::SetCenter(Vector3 center) {
    m_center = center;
    ShapeChanged();
}

ColliderShape CapsuleCollider::Shape() const {
    ColliderShape shape;
    shape.kind = ColliderKind::Capsule;
    shape.radius = m_radius;
    shape.height = m_height;
    shape.axis = m_axis;
    shape.center = m_center;
    return shape;
}

void CapsuleCollider::SetRadius(float radius) {
    m_radius = std::abs(radius);
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    m_height = std::abs(height);
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    m_axis = axis >= 0 && axis <= 2 ? axis : 1;
    ShapeChanged();
}

void CapsuleCollider::SetCenter(Vector3 center) {
    m_center = center;
    ShapeChanged();
}

ColliderShape MeshCollider::Shape() const {
    ColliderShape shape;
    shape.kind = ColliderKind::Mesh;
    shape.mesh = m_mesh;
    shape.convex = m_convex;
    return shape;
}

void MeshCollider::SetSharedMesh(MeshPtr mesh) {
    m_mesh = std::move(mesh);
    ShapeChanged();
}

void MeshCollider::SetConvex(bool convex) {
    // An unchanged flag stops here, which spares rebuilding a hull or a triangle tree.
    if (m_convex == convex) return;
    m_convex = convex;
    ShapeChanged();
}

}  // namespace engine
