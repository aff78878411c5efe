#pragma once
// Collision shapes on scene objects. A collider without a Rigidbody on its object is static; with one,
// it becomes part of that body. Shapes follow their object's world scale; changing a shape's size or
// mesh at run time rebuilds it.

#include <engine/core/Component.h>
#include <engine/math/Math.h>
#include <engine/physics/Physics.h>
#include <engine/physics/PhysicsMaterial.h>
#include <engine/render/Mesh.h>

#include <memory>

namespace engine {

class Rigidbody;
struct ColliderState;  // the physics world's record of a collider

// The kinds of collision shape.
enum class ColliderKind { Box, Sphere, Capsule, Mesh };

// A collider's shape in its object's local space, before the object's scale.
struct ColliderShape {
    ColliderKind kind = ColliderKind::Box;
    Vector3 center{0};    // offset from the object's origin
    Vector3 size{1};      // box edges
    float radius = 0.5f;  // sphere and capsule
    float height = 2.0f;  // capsule, end to end
    int axis = 1;         // capsule: 0 = x, 1 = y, 2 = z
    MeshPtr mesh;         // mesh collider
    bool convex = false;  // mesh collider: the convex hull of the vertices instead of the triangles
};

// Base of every collider: trigger flag, material and the link to the physics world.
class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    virtual ColliderShape Shape() const = 0;  // what the physics world builds

    bool IsTrigger() const { return m_isTrigger; }
    void SetIsTrigger(bool trigger);  // triggers report overlaps and never push
    const PhysicsMaterialPtr& SharedMaterial() const { return m_material; }  // nullptr: the default material
    void SetSharedMaterial(PhysicsMaterialPtr material);
    Rigidbody* AttachedRigidbody() const;  // the body this collider is part of, or nullptr when static
    Bounds GetBounds() const;              // world-space box around the built shape; empty without one
    bool HasShape() const;                 // false while it is disabled or its shape could not be built
    bool Raycast(const Ray& ray, RaycastHit& hit,
                 float maxDistance = math::INFINITY_F) const;  // against this collider only

protected:
    void Awake() override;      // joins the world's users
    void OnEnable() override;   // enters the world
    void OnDisable() override;  // leaves it, contacts dropped
    void OnDestroy() override;  // the last user takes the world along
    void ShapeChanged();        // a size, centre or mesh changed: the shape is rebuilt at once

private:
    friend class Rigidbody;
    friend class PhysicsWorld;
    std::unique_ptr<ColliderState> m_state;
    bool m_isTrigger = false;
    PhysicsMaterialPtr m_material;
};

// A box of the given edge lengths around its centre.
class BoxCollider : public Collider {
public:
    ColliderShape Shape() const override;        // its shape for the physics world
    Vector3 Size() const { return m_size; }      // edge lengths before the object's scale
    void SetSize(Vector3 size);                  // negative lengths are taken as positive
    Vector3 Center() const { return m_center; }  // offset from the object's origin, before its scale
    void SetCenter(Vector3 center);              // rebuilds the shape

private:
    Vector3 m_size{1};
    Vector3 m_center{0};
};

// A sphere; under non-uniform scale its radius follows the largest axis.
class SphereCollider : public Collider {
public:
    ColliderShape Shape() const override;        // its shape for the physics world
    float Radius() const { return m_radius; }    // before the object's scale
    void SetRadius(float radius);                // rebuilds the shape
    Vector3 Center() const { return m_center; }  // offset from the object's origin, before its scale
    void SetCenter(Vector3 center);              // rebuilds the shape

private:
    float m_radius = 0.5f;
    Vector3 m_center{0};
};

// A capsule along one local axis; its height counts the two caps.
class CapsuleCollider : public Collider {
public:
    ColliderShape Shape() const override;      // its shape for the physics world
    float Radius() const { return m_radius; }  // before the object's scale
    void SetRadius(float radius);              // rebuilds the shape
    float Height() const { return m_height; }  // end to end along its axis
    void SetHeight(float height);              // a height below twice the radius gives a sphere
    int Direction() const { return m_axis; }
    void SetDirection(int axis);                 // 0 = x, 1 = y, 2 = z; other values are taken as y
    Vector3 Center() const { return m_center; }  // offset from the object's origin, before its scale
    void SetCenter(Vector3 center);              // rebuilds the shape

private:
    float m_radius = 0.5f;
    float m_height = 2.0f;
    int m_axis = 1;
    Vector3 m_center{0};
};

// A mesh's triangles (static colliders only) or its convex hull. On a Rigidbody's object a triangle mesh
// is used as its convex hull, since moving triangle meshes do not collide reliably.
class MeshCollider : public Collider {
public:
    ColliderShape Shape() const override;                 // its shape for the physics world
    const MeshPtr& SharedMesh() const { return m_mesh; }  // nullptr: collides with nothing
    void SetSharedMesh(MeshPtr mesh);         // rebuilds the shape, also for the same mesh edited in place
    bool Convex() const { return m_convex; }  // hull of the vertices instead of the triangles
    void SetConvex(bool convex);              // rebuilds the shape

private:
    MeshPtr m_mesh;
    bool m_convex = false;
};

}  // namespace engine
