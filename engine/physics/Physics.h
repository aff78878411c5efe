#pragma once
// The physics world of the running engine: settings, ray casts, overlap queries and contact reports.
// One world per engine, created when the first collider or body wakes and gone when the last one is
// destroyed; it steps at the engine's fixed rate. Bullet stays behind this header.

#include <engine/math/Math.h>
#include <engine/physics/LayerMask.h>

#include <vector>

namespace engine {

class Collider;
class Rigidbody;

// Whether a query reports trigger colliders.
enum class QueryTriggerInteraction { Ignore, Collide };

// One place where a ray met a collider.
struct RaycastHit {
    Vector3 point{0};    // world position of the hit
    Vector3 normal{0};   // world surface normal there, facing the ray
    float distance = 0;  // from the ray's origin
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the body the collider is part of, or nullptr
    int triangleIndex = -1;          // mesh colliders of triangles: the triangle hit, else -1
    Vector3 barycentric{0};          // weights of that triangle's three corners at the point
    Vector2 textureCoord{0};         // the mesh's uv there, when it has uv; else zero
};

// One contact between two colliders, as one of them sees it.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    Rigidbody* rigidbody = nullptr;    // the other collider's body, or nullptr
    Collider* thisCollider = nullptr;  // the collider of the object that receives the report
    Vector3 point{0};                  // a world contact point (the last one known, on exit)
    Vector3 normal{0};                 // world normal, pointing from the other collider to this one
    Vector3 relativeVelocity{0};       // this body's velocity minus the other's at first touch
};

// Mix-in for components that want contact reports; the world delivers them after its step, never from
// inside the simulation. Reports go to the enabled listeners on both colliders' objects. A collider that
// is disabled or destroyed leaves its contacts without an exit report.
class CollisionListener {
public:
    virtual ~CollisionListener() = default;
    virtual void OnCollisionEnter(const Collision&) {}  // two solid colliders began to touch
    virtual void OnCollisionExit(const Collision&) {}   // they stopped touching
    virtual void OnTriggerEnter(Collider&) {}           // another collider entered a trigger of this object,
                                                        // or this object entered that trigger
    virtual void OnTriggerExit(Collider&) {}
};

// The static face of the running engine's physics world.
class Physics {
public:
    static Vector3 Gravity();  // world gravity, (0, -9.81, 0) unless changed for the running engine
    static void SetGravity(Vector3 gravity);  // for the running engine; bodies in the world follow at once

    // Nearest hit along the ray within maxDistance on the layers of mask.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = math::INFINITY_F,
                        LayerMask mask = LayerMask::All(),
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    static bool Raycast(const Ray& ray, float maxDistance = math::INFINITY_F,
                        LayerMask mask = LayerMask::All(),
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);  // any hit
    // Every collider along the ray, one hit each, nearest first; hits is cleared first. Returns the count.
    static int RaycastAll(const Ray& ray, std::vector<RaycastHit>& hits, float maxDistance = math::INFINITY_F,
                          LayerMask mask = LayerMask::All(),
                          QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    // Colliders touching or inside the sphere; results is cleared first. Returns the count.
    static int OverlapSphere(Vector3 center, float radius, std::vector<Collider*>& results,
                             LayerMask mask = LayerMask::All(),
                             QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    static bool AreTouching(const Collider& a, const Collider& b);  // in contact after the last step

    // Which layers' colliders meet in the simulation: by default every layer meets every layer. Objects on
    // two layers that ignore each other are never tested for contact (no push, no contact or trigger
    // report); queries still see both. Applies to the running world at once, and to objects that change
    // layer from the next step. Out-of-range layers are skipped. Process-wide, like the layer names.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);  // false for out-of-range layers
    static void ResetLayerCollisions();  // every layer meets every layer again, for tests

    static void Simulate(float step);  // one step now; the engine calls it at the fixed rate
    static void SyncTransforms();      // pushes moved transforms to the world; queries do it themselves
    static bool HasWorld();            // a world exists for the running engine
    static int BodyCount();            // collision objects in the world; 0 without one
};

}  // namespace engine
