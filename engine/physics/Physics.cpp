/*
 * Runs collision and rigid-body motion on Bullet for the collider, rigidbody and hinge components,
 * and answers ray and overlap queries. Components count themselves in on waking; the first creates
 * the one world and the last to go deletes it. Enabling a collider or body, or changing a shape,
 * leads to Relink, which rebuilds how the whole object sits in the world. A fixed step carries
 * moved transforms into Bullet, simulates, writes awake bodies back to their transforms and
 * reports contact changes to listeners. Ray and overlap queries run the same sync first, so they
 * see transforms as they are now.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/Collider.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Rigidbody.h"

#include <engine/core/Engine.h>
#include <engine/core/Log.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <memory>

namespace engine {
namespace {

const Vector3 DEFAULT_GRAVITY{0, -9.81f, 0};
constexpr float MIN_EXTENT = 1e-5f;     // shapes never collapse below this half-size
constexpr float MAX_MARGIN = 0.04f;     // the solver's usual margin, for objects of metre size
constexpr float CONTACT_SLOP = 1e-3f;   // solid contacts closer than this count as touching
constexpr float SLEEP_LINEAR = 0.02f;   // a body slower than this for a while goes to sleep
constexpr float SLEEP_ANGULAR = 0.05f;  // radians per second
// Bullet treats a mass of 0 as an immovable body, so SetMass stops at this value.
constexpr float MIN_MASS = 1e-7f;
constexpr float MAX_RAY_LENGTH = 1e6f;

// Broadphase groups: static things never pair with static or kinematic ones, and triggers only with
// moving bodies.
constexpr int GROUP_DYNAMIC = btBroadphaseProxy::DefaultFilter;
constexpr int GROUP_STATIC = btBroadphaseProxy::StaticFilter;
constexpr int GROUP_KINEMATIC = btBroadphaseProxy::KinematicFilter;
constexpr int GROUP_TRIGGER = btBroadphaseProxy::SensorTrigger;
constexpr int MASK_DYNAMIC = btBroadphaseProxy::AllFilter;
// AllFilter has all bits set, so each XOR clears one: fixed things accept all groups but static
// and kinematic.
constexpr int MASK_FIXED = btBroadphaseProxy::AllFilter ^ GROUP_STATIC ^ GROUP_KINEMATIC;
constexpr int MASK_TRIGGER = GROUP_DYNAMIC | GROUP_KINEMATIC;

btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
// glm's quaternion constructor takes w first, while Bullet's takes it last.
Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }

// Gravity is kept with the engine generation it was set under. Under another generation
// Physics::Gravity falls back to the default, so a value set for one engine run does not leak into
// the next.
struct GravitySetting {
    uint64_t generation = 0;  // the engine it was set for; 0 when none ran
    Vector3 value = DEFAULT_GRAVITY;
    bool set = false;
};
GravitySetting g_gravity;

// Row a, bit b: objects on layer a meet objects on layer b in the simulation. Kept symmetric.
std::array<uint32_t, Layers::COUNT> g_layerCollisions = [] {
    std::array<uint32_t, Layers::COUNT> all;
    all.fill(0xFFFFFFFFu);
    return all;
}();

// Out-of-range layers meet everything, so a bad layer number cannot index outside the table. For
// valid ones bit b of row a decides: with only layers 3 and 5 ignoring each other, row 3 is
// 0xFFFFFFDF and its bit 5 reads 0.
bool LayersMeet(int a, int b) {
    if (a < 0 || a >= Layers::COUNT || b < 0 || b >= Layers::COUNT) return true;
    return (g_layerCollisions[static_cast<size_t>(a)] >> b) & 1u;
}

uint64_t CurrentGeneration() {
    const Engine* engine = Engine::Current();
    return engine ? engine->Generation() : 0;
}

// The tolerance grows with a's largest component and is at least 1e-5: at scale 100 a difference
// of 0.001 still counts as the same. This keeps rounding noise in a world scale from causing a
// shape rebuild.
bool SameScale(Vector3 a, Vector3 b) {
    const Vector3 d = glm::abs(a - b);
    const float tolerance = 1e-5f * std::max({1.0f, std::abs(a.x), std::abs(a.y), std::abs(a.z)});
    return d.x <= tolerance && d.y <= tolerance && d.z <= tolerance;
}

float MaxAbs(Vector3 v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

float DampingFor(float drag, float step) {
    if (drag <= 0 || step <= 0) return 0;
    // Bullet scales velocity by (1 - d)^step; the body should keep 1 / (1 + drag × step) per step.
    const float keep = 1.0f / (1.0f + drag * step);
    // Solves (1 - d)^step = keep for d. With drag 1 and a step of 0.02, keep is 1 / 1.02 = 0.98039
    // and d is 1 - 0.98039^50 = 0.628; Bullet's (1 - 0.628)^0.02 then gives 0.980 back.
    return math::Clamp(1.0f - std::pow(keep, 1.0f / step), 0.0f, 1.0f);
}

}  // namespace

// The world's record of one collision object: a static collider on its own, or a body whose compound
// shape holds the solid colliders of its object.
struct PhysicsBody {
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;  // bodies only
    Collider* collider = nullptr;               // the collider of a static or trigger object
    Rigidbody* rigidbody = nullptr;
    std::vector<Collider*> children;  // compound child i is children[i]
    Transform* transform = nullptr;
    Matrix4 syncedMatrix{0};  // the transform's matrix when the pose was last exchanged
    Vector3 syncedScale{1};
    int layer = 0;  // the object's layer when the broadphase last paired this body
    bool inWorld = false;
};

struct ColliderState {
    // The shape points at this tree without owning it, so the reference has to be held for as long
    // as the shape lives.
    std::shared_ptr<const btOptimizedBvh> bvh;  // triangle meshes: the tree over the triangles, shared
    std::unique_ptr<btCollisionShape> shape;
    // Bullet reads positions and indices straight out of the two vectors below, so they must not
    // be resized while the shape exists.
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    std::vector<float> vertices;  // triangle meshes: scaled local positions, three floats each
    std::vector<int> indices;     // triangle meshes: three per triangle
    Vector3 builtScale{1};
    bool builtHull = false;  // a mesh built as its convex hull
    bool dirty = true;       // the shape must be built again
    bool awake = false;      // counted as a user of the world
    bool active = false;     // enabled on an active object
    // Created when the collider first stands on its own, as a static or trigger object, and reused
    // after; out of the world while the collider is part of a body.
    std::unique_ptr<PhysicsBody> standalone;
    Rigidbody* attached = nullptr;
};

// The empty shape is declared before the body, so it is constructed first and destroyed last; the
// body refers to it whenever no collider supplies a shape.
struct RigidbodyState {
    btEmptyShape empty;  // the shape of a body without colliders
    PhysicsBody body;
    bool awake = false;
    bool active = false;
    // Moves asked for by MovePosition and MoveRotation wait here until the next step applies and
    // clears them.
    bool hasMovePosition = false;
    bool hasMoveRotation = false;
    Vector3 movePosition{0};
    Quaternion moveRotation{1, 0, 0, 0};
    float dampingStep = -1;  // the step the damping was computed for
};

// The constraint can exist while inWorld is false, for instance while one of its bodies is
// disabled. The body pointer is set exactly while the constraint exists.
struct HingeJointState {
    std::unique_ptr<btHingeConstraint> constraint;
    Rigidbody* body = nullptr;  // the body on the joint's object the hinge was made for
    bool inWorld = false;       // the constraint is in the world
    bool awake = false;
    bool active = false;
    bool released = false;  // its connected body was destroyed: nothing is held until it is remade
    bool warned = false;    // the missing body was logged
};

namespace {

// A pair of colliders in contact; first < second by address.
struct ContactRecord {
    Collider* first = nullptr;
    Collider* second = nullptr;
    Vector3 point{0};
    Vector3 normal{0};  // from second toward first
    bool trigger = false;

    // std::less gives pointers a total order, which plain < does not promise for unrelated
    // objects. The sort and merge in ReportContacts and the search in AreTouching rely on this one
    // order.
    bool operator<(const ContactRecord& o) const {
        return first != o.first ? std::less<Collider*>()(first, o.first)
                                : std::less<Collider*>()(second, o.second);
    }
    bool SamePair(const ContactRecord& o) const { return first == o.first && second == o.second; }
};

struct ContactEvent {
    ContactRecord record;
    bool enter = false;
};

// A ray hit as Bullet reports it, kept until FillHit turns it into a RaycastHit. For a compound's
// child, shapePart is -1 and triangle holds the child's index; for a triangle mesh, triangle is
// the triangle's index.
struct RawRayHit {
    const btCollisionObject* object = nullptr;
    float fraction = 1;
    btVector3 normal{0, 0, 0};
    int shapePart = -1;
    int triangle = -1;
};

}  // namespace

namespace {

// Bullet's default pools hold 4,096 contact manifolds and as many pair algorithms (about 4.4 MB); a level has
// a few dozen touching pairs at most, and a pool that runs dry takes more from the heap.
constexpr int CONTACT_POOL_SIZE = 256;

// The collision configuration, with its pools, is made once and kept for every later world. A world is
// made and dropped with each level; a configuration of its own would free and take those pools again every
// level, and the holes that leaves in the heap let the resident size creep up over a long session.
btDefaultCollisionConfiguration& SharedCollisionConfiguration() {
    static btDefaultCollisionConfiguration config = [] {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = CONTACT_POOL_SIZE;
        info.m_defaultMaxCollisionAlgorithmPoolSize = CONTACT_POOL_SIZE;
        return info;
    }();
    return config;
}

// Pairs only bodies whose broadphase groups accept each other and whose objects' layers meet.
struct LayerFilter : btOverlapFilterCallback {
    // Setting a filter callback replaces Bullet's own group and mask test, so it is repeated here.
    // Both sides must accept: a static wall's mask lets triggers through, but a trigger's mask
    // lacks the static group, so the two do not pair. The layers come from PhysicsBody::layer,
    // which therefore has to be set before a body is added.
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
        if (!(proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) ||
            !(proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask)) {
            return false;
        }
        const auto* a = static_cast<const PhysicsBody*>(
            static_cast<const btCollisionObject*>(proxy0->m_clientObject)->getUserPointer());
        const auto* b = static_cast<const PhysicsBody*>(
            static_cast<const btCollisionObject*>(proxy1->m_clientObject)->getUserPointer());
        return !a || !b || LayersMeet(a->layer, b->layer);
    }
};

}  // namespace

// The one physics world of the running engine.
class PhysicsWorld {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld();

    static PhysicsWorld* Instance();
    static void Acquire();  // a physics component woke
    static void Release();  // a physics component was destroyed

    static void Relink(SceneObject& object);  // rebuilds how the object's colliders and body sit in the world
    static void RemoveStandalone(Collider& collider);
    static void RemoveBody(Rigidbody& body);
    static void ApplyBodySettings(Rigidbody& body);
    static void ApplyGravity(Rigidbody& body);
    static void DropContacts(const Collider& collider);
    static Collider* Resolve(const PhysicsBody& body, int index);
    static const PhysicsMaterial& MaterialOf(const Collider* collider);
    static bool FillHit(const RawRayHit& raw, const Ray& ray, float length, RaycastHit& hit);
    static btTransform ChildWorldTransform(const Collider& collider);
    static void Teleport(Rigidbody& body);  // puts the body where its transform is, at once

    static void BuildJoint(HingeJoint& joint);  // makes the hinge from the current poses
    static void DropJoint(HingeJoint& joint);   // lets go and forgets the hinge
    static void ApplyJointLimits(HingeJoint& joint);
    static void UpdateJointInWorld(HingeJoint& joint);         // in the world exactly while it can hold
    static void JointsFollow(Rigidbody& body, bool entering);  // the body entered or left the world
    static void ForgetBody(Rigidbody& body);                   // the body is going away

    void Sync();
    void Refilter(PhysicsBody& body);  // pairs the body anew after its layer or the layer table changed
    void Step(float step);
    void ReportContacts();
    float RayLength(const Ray& ray, float maxDistance) const;

    LayerFilter m_layerFilter;  // outlives the broadphase that asks it
    btDefaultCollisionConfiguration& m_config = SharedCollisionConfiguration();
    btCollisionDispatcher m_dispatcher{&m_config};
    btDbvtBroadphase m_broadphase;
    btSequentialImpulseConstraintSolver m_solver;
    // Declared after the parts it points to, so it is built after them and destroyed before them.
    btDiscreteDynamicsWorld m_world{&m_dispatcher, &m_broadphase, &m_solver, &m_config};
    Engine* m_engine;
    int m_hookId = 0;
    // Bodies now in the world, owned by their components. AddToWorld and RemoveFromWorld keep this
    // list and each body's inWorld in step.
    std::vector<PhysicsBody*> m_bodies;
    std::vector<ContactRecord> m_contacts;  // pairs touching after the last step, sorted
    std::vector<ContactRecord> m_scratchContacts;
    std::vector<ContactEvent> m_events;
    std::vector<SceneObject*> m_relinks;
    std::vector<RawRayHit> m_rawHits;
    std::vector<CollisionListener*> m_listeners;
    bool m_delivering = false;

private:
    static void EnsureShape(Collider& collider, bool partOfBody);
    static void BuildShape(Collider& collider, bool hull);
    void AddToWorld(PhysicsBody& body, int group, int mask);
    void RemoveFromWorld(PhysicsBody& body);
    void Deliver(const ContactEvent& event);
};

namespace {

PhysicsWorld* g_world = nullptr;
int g_users = 0;
std::vector<HingeJoint*> g_joints;  // every joint alive, awake or not
constexpr float JOINT_ERP = 0.8f;   // share of a joint's drift corrected per step; stiff, as a grip should be

Vector3 Scaled(Vector3 v, Vector3 scale) { return v * scale; }

// Bullet calls this as contact points are added for objects flagged CF_CUSTOM_MATERIAL_CALLBACK,
// and the values written here replace its own combination. For a compound the index is the
// child's, so one body may carry colliders of different materials. A side that resolves to no
// collider uses the default material.
bool CombineMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int index0,
                      const btCollisionObjectWrapper* wrap1, int, int index1) {
    const auto* body0 = static_cast<const PhysicsBody*>(wrap0->getCollisionObject()->getUserPointer());
    const auto* body1 = static_cast<const PhysicsBody*>(wrap1->getCollisionObject()->getUserPointer());
    const PhysicsMaterial& m0 =
        PhysicsWorld::MaterialOf(body0 ? PhysicsWorld::Resolve(*body0, index0) : nullptr);
    const PhysicsMaterial& m1 =
        PhysicsWorld::MaterialOf(body1 ? PhysicsWorld::Resolve(*body1, index1) : nullptr);
    point.m_combinedFriction = PhysicsMaterial::Combine(m0.dynamicFriction, m0.frictionCombine,
                                                        m1.dynamicFriction, m1.frictionCombine);
    point.m_combinedRestitution =
        PhysicsMaterial::Combine(m0.bounciness, m0.bounceCombine, m1.bounciness, m1.bounceCombine);
    return true;
}

// Decides before the detailed test whether a query may hit the object. The layer is read from the
// scene object rather than from PhysicsBody::layer, so a query follows the current one. Testing
// body->collider is enough for triggers, because Relink keeps them out of a rigidbody's compound.
bool Accepts(const btCollisionObject* object, LayerMask mask, bool triggers) {
    const auto* body = static_cast<const PhysicsBody*>(object->getUserPointer());
    if (!body || !body->transform) return false;
    if (!mask.Contains(body->transform->Object().Layer())) return false;
    if (!triggers && body->collider && body->collider->IsTrigger()) return false;
    return true;
}

// Bullet gives the normal in world space for some shapes and in the object's space for others; the
// flag tells which, and the local kind is turned by the object's rotation. Hits without shape
// information leave both indices at -1.
void Record(RawRayHit& raw, btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) {
    raw.object = r.m_collisionObject;
    raw.fraction = r.m_hitFraction;
    raw.normal = normalInWorldSpace
                     ? r.m_hitNormalLocal
                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    raw.shapePart = r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -1;
    raw.triangle = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
}

// The nearest accepted hit.
struct ClosestRayCallback : btCollisionWorld::RayResultCallback {
    ClosestRayCallback(LayerMask mask, bool triggers) : m_mask(mask), m_triggers(triggers) {
        m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), m_mask, m_triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // Lowering the fraction makes Bullet skip anything farther, so the last hit recorded is
        // the nearest.
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        Record(m_hit, r, normalInWorldSpace);
        return r.m_hitFraction;
    }
    LayerMask m_mask;
    bool m_triggers;
    RawRayHit m_hit;
};

// Every accepted hit, into the world's scratch list.
struct AllRayCallback : btCollisionWorld::RayResultCallback {
    AllRayCallback(LayerMask mask, bool triggers, std::vector<RawRayHit>& out)
        : m_mask(mask), m_triggers(triggers), m_out(out) {
        m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), m_mask, m_triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        m_collisionObject = r.m_collisionObject;
        RawRayHit raw;
        Record(raw, r, normalInWorldSpace);
        m_out.push_back(raw);
        // The fraction is left at 1, so the ray is not shortened and farther hits still arrive.
        // They come in no promised order, and a triangle mesh may report several triangles;
        // RaycastAll sorts this out.
        return m_closestHitFraction;
    }
    LayerMask m_mask;
    bool m_triggers;
    std::vector<RawRayHit>& m_out;
};

// One collider's own hit, for Collider::Raycast.
struct SingleRayCallback : btCollisionWorld::RayResultCallback {
    SingleRayCallback() { m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest; }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        Record(m_hit, r, normalInWorldSpace);
        return r.m_hitFraction;
    }
    RawRayHit m_hit;
};

// Colliders overlapping a probe shape.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const btCollisionObject* probe, LayerMask mask, bool triggers,
                    std::vector<Collider*>& out)
        : m_probe(probe), m_mask(mask), m_triggers(triggers), m_out(out) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), m_mask, m_triggers);
    }
    // Bullet may hand the probe over as either side, so the other object and its index are picked
    // together. Points with a positive distance are near but not overlapping and are dropped. A
    // collider meeting the probe at several points is added once.
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int index0,
                             const btCollisionObjectWrapper* wrap1, int, int index1) override {
        if (point.getDistance() > 0) return 0;
        const bool otherIsFirst = wrap0->getCollisionObject() != m_probe;
        const btCollisionObject* other =
            otherIsFirst ? wrap0->getCollisionObject() : wrap1->getCollisionObject();
        const auto* body = static_cast<const PhysicsBody*>(other->getUserPointer());
        if (!body) return 0;
        Collider* collider = PhysicsWorld::Resolve(*body, otherIsFirst ? index0 : index1);
        if (collider && std::find(m_out.begin(), m_out.end(), collider) == m_out.end())
            m_out.push_back(collider);
        return 0;
    }
    const btCollisionObject* m_probe;
    LayerMask m_mask;
    bool m_triggers;
    std::vector<Collider*>& m_out;
};

}  // namespace

// ---- Triangle trees

namespace {

// The bounding-volume trees of the latest triangle meshes built, by their exact scaled triangles. Each level
// builds its nose and glue shell anew from the same numbers; the tree over them is made once and shared.
struct BvhEntry {
    std::vector<float> vertices;
    std::vector<int> indices;
    std::shared_ptr<const btOptimizedBvh> bvh;
};
constexpr size_t BVH_CACHE_SIZE = 8;  // meshes remembered; the oldest goes first

std::vector<BvhEntry>& BvhCache() {
    static std::vector<BvhEntry> cache;  // most recently used last
    return cache;
}

// The tree over the shape's triangles (its mesh interface holds vertices and indices), from the cache or
// built now and remembered.
std::shared_ptr<const btOptimizedBvh> TreeFor(const std::vector<float>& vertices, const std::vector<int>& indices,
                                              btBvhTriangleMeshShape& shape) {
    std::vector<BvhEntry>& cache = BvhCache();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        // The match is on exact numbers, so a mesh scaled even slightly differently gets its own
        // tree. A tree holds boxes and triangle numbers rather than pointers into the arrays,
        // which is why shapes with equal arrays can share it.
        if (it->vertices != vertices || it->indices != indices) continue;
        // Moves the match to the end, so that erasing from the front drops the entry unused for
        // longest.
        std::rotate(it, it + 1, cache.end());
        return cache.back().bvh;
    }
    const std::shared_ptr<btOptimizedBvh> bvh(new btOptimizedBvh());  // Bullet's aligned allocation
    bvh->build(shape.getMeshInterface(), true, shape.getLocalAabbMin(), shape.getLocalAabbMax());
    // A shape still using the dropped tree keeps it alive through its own shared reference.
    if (cache.size() == BVH_CACHE_SIZE) cache.erase(cache.begin());
    cache.push_back({vertices, indices, bvh});
    return bvh;
}

}  // namespace

// ---- The world

PhysicsWorld::PhysicsWorld(Engine& engine) : m_engine(&engine) {
    m_world.setGravity(ToBt(Physics::Gravity()));
    m_world.getPairCache()->setOverlapFilterCallback(&m_layerFilter);
    // This is one global for all of Bullet; the destructor clears it only while it still points to
    // this function.
    gContactAddedCallback = CombineMaterials;
    // From here the engine's fixed steps drive Simulate. The id is kept so that the destructor can
    // remove the hook.
    m_hookId = engine.AddStageHook(FrameStage::FixedStep, [](float step) { Physics::Simulate(step); });
}

PhysicsWorld::~PhysicsWorld() {
    // Every component removes its objects before the last one goes; this only guards against a stray one.
    for (HingeJoint* joint : g_joints) {
        // Constraints come out before the bodies they refer to.
        if (!joint->m_state->inWorld) continue;
        m_world.removeConstraint(joint->m_state->constraint.get());
        joint->m_state->inWorld = false;
    }
    for (PhysicsBody* body : m_bodies) {
        m_world.removeRigidBody(body->body.get());
        body->inWorld = false;
    }
    m_bodies.clear();
    if (gContactAddedCallback == CombineMaterials) gContactAddedCallback = nullptr;
    if (Engine::Current() == m_engine) m_engine->RemoveStageHook(m_hookId);
}

PhysicsWorld* PhysicsWorld::Instance() { return g_world; }

// Counts one more physics component and creates the world for the first. Components call this in
// Awake and note it in their awake flag, so that OnDestroy and the destructor between them call
// Release once.
void PhysicsWorld::Acquire() {
    ++g_users;
    if (!g_world) g_world = new PhysicsWorld(Engine::Get());
}

void PhysicsWorld::Release() {
    assert(g_users > 0);
    if (--g_users > 0) return;
    delete g_world;
    g_world = nullptr;
}

// The layer is stored before Bullet sees the body, as adding it can already ask LayerFilter about
// overlapping pairs. inWorld is set before JointsFollow, which lets a hinge in only when its
// bodies are marked as in the world.
void PhysicsWorld::AddToWorld(PhysicsBody& body, int group, int mask) {
    if (body.inWorld) return;
    body.layer = body.transform ? body.transform->Object().Layer() : 0;
    m_world.addRigidBody(body.body.get(), group, mask);
    body.inWorld = true;
    m_bodies.push_back(&body);
    if (body.rigidbody) JointsFollow(*body.rigidbody, true);
}

// inWorld is cleared first so that JointsFollow finds the body gone and takes its constraints out
// while Bullet still holds the body. This shortens m_bodies, so it must not run inside a loop over
// that list.
void PhysicsWorld::RemoveFromWorld(PhysicsBody& body) {
    if (!body.inWorld) return;
    body.inWorld = false;
    if (body.rigidbody)
        JointsFollow(*body.rigidbody, false);  // the world keeps constraints of removed bodies
    m_world.removeRigidBody(body.body.get());
    std::erase(m_bodies, &body);
}

void PhysicsWorld::RemoveStandalone(Collider& collider) {
    ColliderState& s = *collider.m_state;
    if (g_world && s.standalone) g_world->RemoveFromWorld(*s.standalone);
}

// Takes the body out of the world and empties its compound. The child shapes belong to the
// colliders, which may free or rebuild them afterwards, so the body must not keep pointing at
// them. The body object itself stays, with the empty shape, ready for the next Relink.
void PhysicsWorld::RemoveBody(Rigidbody& rigidbody) {
    RigidbodyState& s = *rigidbody.m_state;
    if (g_world) g_world->RemoveFromWorld(s.body);
    if (s.body.compound) {
        while (s.body.compound->getNumChildShapes() > 0) {
            // Taken from the end, since Bullet fills a removed slot with the last child.
            s.body.compound->removeChildShapeByIndex(s.body.compound->getNumChildShapes() - 1);
        }
    }
    s.body.children.clear();
    s.body.body->setCollisionShape(&s.empty);
}

// Builds the Bullet shape from the collider's description at its current world scale. The old
// shape is released first, because it points at the tree, the mesh interface and the vectors
// cleared after it; the collider must be out of the world by then. dirty is cleared even when no
// shape comes out, so a broken mesh is not tried and logged again on each relink, but only once
// the mesh, the scale or the hull choice changes.
void PhysicsWorld::BuildShape(Collider& collider, bool hull) {
    ColliderState& s = *collider.m_state;
    s.shape.reset();
    s.bvh.reset();
    s.meshInterface.reset();
    s.vertices.clear();
    s.indices.clear();
    const ColliderShape desc = collider.Shape();
    const Vector3 scale = collider.GetTransform().LossyScale();
    const Vector3 absScale = glm::abs(scale);
    s.builtScale = scale;
    s.builtHull = hull;
    s.dirty = false;

    switch (desc.kind) {
    case ColliderKind::Box: {
        // Only the size of the scale counts, so a mirrored object gets the same box. A box of size
        // 1 at scale 0.1 has half edges of 0.05 and so a margin of 0.005 instead of 0.04; a zero
        // edge gets a half-size of 1e-5.
        const Vector3 half = glm::max(glm::abs(desc.size * absScale) * 0.5f, Vector3(MIN_EXTENT));
        auto box = std::make_unique<btBoxShape>(ToBt(half));
        box->setMargin(std::min(MAX_MARGIN, 0.1f * std::min({half.x, half.y, half.z})));
        s.shape = std::move(box);
        break;
    }
    case ColliderKind::Sphere:
        s.shape =
            std::make_unique<btSphereShape>(std::max(std::abs(desc.radius) * MaxAbs(absScale), MIN_EXTENT));
        break;
    case ColliderKind::Capsule: {
        const int axis = desc.axis >= 0 && desc.axis <= 2 ? desc.axis : 1;
        // The two axes across the capsule set its radius, the larger scale winning. Bullet wants
        // the distance between the cap centres, not the full height: radius 0.5 and height 2 along
        // y at scale (1, 2, 1) give radius 0.5 and length 2 × 2 - 2 × 0.5 = 3. A height shorter
        // than the caps gives length 0, which is a sphere.
        const float across = std::max(absScale[(axis + 1) % 3], absScale[(axis + 2) % 3]);
        const float radius = std::max(std::abs(desc.radius) * across, MIN_EXTENT);
        const float length = std::max(std::abs(desc.height) * absScale[axis] - 2.0f * radius, 0.0f);
        if (axis == 0)
            s.shape = std::make_unique<btCapsuleShapeX>(radius, length);
        else if (axis == 2)
            s.shape = std::make_unique<btCapsuleShapeZ>(radius, length);
        else
            s.shape = std::make_unique<btCapsuleShape>(radius, length);
        break;
    }
    case ColliderKind::Mesh: {
        const Mesh* mesh = desc.mesh.get();
        if (!mesh) return;  // no mesh yet: the collider waits for one
        // A hull can do without triangles, while a triangle mesh needs at least one.
        if (mesh->vertices.empty() || !mesh->IsValid() || (!hull && mesh->TriangleCount() == 0)) {
            Log::Warning(
                "Physics",
                "mesh collider on '" + collider.Name() +
                    "' has an empty or broken mesh; it collides with nothing until a valid one is set");
            return;
        }
        if (hull) {
            auto shape = std::make_unique<btConvexHullShape>();
            Bounds bounds;
            // Starts the box at a vertex; started at the origin, it would be too large for a mesh
            // that lies far from there.
            bounds.center = mesh->vertices.front() * scale;
            for (const Vector3& v : mesh->vertices) {
                // The false puts off Bullet's bounding-box update, which recalcLocalAabb does once
                // for all points.
                shape->addPoint(ToBt(v * scale), false);
                bounds.Encapsulate(v * scale);
            }
            shape->recalcLocalAabb();
            // The margin lies outside the points, so it is kept small against the hull's size.
            const float largest = std::max({bounds.extents.x, bounds.extents.y, bounds.extents.z});
            // A largest half-size of 1 gives a margin of 0.002; from 20 on the cap of 0.04 holds.
            shape->setMargin(std::clamp(0.002f * largest, MIN_EXTENT, MAX_MARGIN));
            s.shape = std::move(shape);
            break;
        }
        s.vertices.reserve(mesh->vertices.size() * 3);
        for (const Vector3& v : mesh->vertices) {
            // Positions are stored already scaled, with the sign kept, so the Bullet shape needs
            // no scale of its own and FillHit can use the same numbers.
            const Vector3 p = v * scale;
            s.vertices.insert(s.vertices.end(), {p.x, p.y, p.z});
        }
        s.indices.assign(mesh->triangles.begin(), mesh->triangles.begin() + mesh->TriangleCount() * 3);
        btIndexedMesh part;
        part.m_numTriangles = mesh->TriangleCount();
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(s.indices.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = mesh->VertexCount();
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(s.vertices.data());
        part.m_vertexStride = 3 * sizeof(float);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        s.meshInterface = std::make_unique<btTriangleIndexVertexArray>();
        s.meshInterface->addIndexedMesh(part, PHY_INTEGER);
        // The last argument keeps Bullet from building a tree here; TreeFor finds one in the cache
        // or builds it from this shape's interface and bounds.
        auto triangles = std::make_unique<btBvhTriangleMeshShape>(s.meshInterface.get(), true, false);
        s.bvh = TreeFor(s.vertices, s.indices, *triangles);
        triangles->setOptimizedBvh(const_cast<btOptimizedBvh*>(s.bvh.get()));  // only read by collisions
        s.shape = std::move(triangles);
        break;
    }
    }
}

// Rebuilds the shape only when it is dirty, when it switches between hull and triangles, or when
// the world scale has moved past the tolerance. A triangle mesh in a rigidbody becomes a hull; the
// warning is given only while the last build was not one, so further relinks stay quiet.
void PhysicsWorld::EnsureShape(Collider& collider, bool partOfBody) {
    ColliderState& s = *collider.m_state;
    const ColliderShape desc = collider.Shape();
    const bool hull = desc.kind == ColliderKind::Mesh && (desc.convex || partOfBody);
    if (hull && !desc.convex && !s.builtHull && desc.mesh) {
        Log::Warning("Physics",
                     "mesh collider on '" + collider.Name() +
                         "' moves with a rigidbody; its convex hull is used instead of its triangles");
    }
    if (!s.dirty && s.builtHull == hull && SameScale(s.builtScale, collider.GetTransform().LossyScale()))
        return;
    BuildShape(collider, hull);
}

// World pose of the collider's shape. In a body it is the body's pose times the scaled centre, as
// compound children carry no rotation of their own; a standalone object's pose already includes
// the centre. Outside the world it is worked out from the transform.
btTransform PhysicsWorld::ChildWorldTransform(const Collider& collider) {
    const ColliderState& s = *collider.m_state;
    const Transform& t = collider.GetTransform();
    if (s.attached && s.attached->m_state->body.inWorld) {
        const btRigidBody& body = *s.attached->m_state->body.body;
        const Vector3 center = Scaled(collider.Shape().center, t.LossyScale());
        return body.getWorldTransform() * btTransform(btQuaternion::getIdentity(), ToBt(center));
    }
    if (s.standalone && s.standalone->inWorld) return s.standalone->body->getWorldTransform();
    const Vector3 center = Scaled(collider.Shape().center, t.LossyScale());
    return btTransform(ToBt(t.Rotation()), ToBt(t.Position() + t.Rotation() * center));
}

// Rebuilds everything one object has in the world: its bodies and colliders come out, then go back
// in by their current settings. Solid colliders join the compound of the first active rigidbody;
// triggers, and all colliders when there is no such body, become standalone objects. Taking
// everything out first matters because EnsureShape may free shapes that Bullet would otherwise
// still use. This changes m_bodies, so it must not be called from a loop over that list.
void PhysicsWorld::Relink(SceneObject& object) {
    PhysicsWorld* w = g_world;
    if (!w) return;
    Rigidbody* rigidbody = nullptr;
    for (Rigidbody* r : object.GetComponents<Rigidbody>()) {
        if (r->m_state->active && !rigidbody)
            rigidbody = r;
        else
            RemoveBody(*r);
    }
    if (rigidbody) RemoveBody(*rigidbody);
    const std::vector<Collider*> colliders = object.GetComponents<Collider>();
    for (Collider* c : colliders) RemoveStandalone(*c);

    Transform& transform = object.GetTransform();
    const Vector3 scale = transform.LossyScale();
    const Matrix4 matrix = transform.LocalToWorldMatrix();
    const Vector3 position = transform.Position();
    const Quaternion rotation = transform.Rotation();
    std::vector<Collider*> children;
    for (Collider* c : colliders) {
        ColliderState& s = *c->m_state;
        if (!s.active) {
            s.attached = nullptr;
            continue;
        }
        const bool part = rigidbody && !c->IsTrigger();
        s.attached = part ? rigidbody : nullptr;
        EnsureShape(*c, part);
        // Without a usable mesh the collider stays active but out of the world, and HasShape is
        // false.
        if (!s.shape) continue;
        if (part) {
            children.push_back(c);
            continue;
        }
        if (!s.standalone) {
            s.standalone = std::make_unique<PhysicsBody>();
            // Mass 0 makes a static object. No motion state is given, since Sync and Step exchange
            // poses by hand.
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, s.shape.get());
            s.standalone->body = std::make_unique<btRigidBody>(info);
            // Callbacks and queries find their way back from Bullet's object through this pointer.
            s.standalone->body->setUserPointer(s.standalone.get());
            s.standalone->collider = c;
        }
        PhysicsBody& b = *s.standalone;
        b.transform = &transform;
        b.body->setCollisionShape(s.shape.get());
        // Set anew on each link, because the collider may have become or stopped being a trigger.
        // A trigger still produces contacts for ReportContacts, but the solver does not push
        // anything apart for them.
        int flags = btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        if (c->IsTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        b.body->setCollisionFlags(flags);
        const PhysicsMaterial& material = MaterialOf(c);
        b.body->setFriction(material.dynamicFriction);
        b.body->setRestitution(material.bounciness);
        const Vector3 center = Scaled(c->Shape().center, scale);
        // A standalone object sits at the collider's centre, so the scaled offset is turned with
        // the object and added to its position. At scale 2, centre (0, 1, 0) and no rotation it
        // lies 2 above the object's origin.
        const btTransform pose(ToBt(rotation), ToBt(position + rotation * center));
        b.body->setWorldTransform(pose);
        b.body->setInterpolationWorldTransform(pose);
        b.syncedMatrix = matrix;
        b.syncedScale = scale;
        w->AddToWorld(b, c->IsTrigger() ? GROUP_TRIGGER : GROUP_STATIC,
                      c->IsTrigger() ? MASK_TRIGGER : MASK_FIXED);
    }

    if (!rigidbody) return;
    RigidbodyState& rs = *rigidbody->m_state;
    PhysicsBody& b = rs.body;
    b.transform = &transform;
    b.rigidbody = rigidbody;
    b.children = children;
    if (!children.empty()) {
        if (!b.compound)
            b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(children.size()));
        for (Collider* c : children) {
            const Vector3 center = Scaled(c->Shape().center, scale);
            // Added in the order of b.children, which makes a child index reported by Bullet an
            // index into that list.
            b.compound->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(center)),
                                      c->m_state->shape.get());
        }
        b.body->setCollisionShape(b.compound.get());
    } else {
        b.body->setCollisionShape(&rs.empty);
    }
    ApplyBodySettings(*rigidbody);
    const btTransform pose(ToBt(rotation), ToBt(position));
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    b.syncedMatrix = matrix;
    b.syncedScale = scale;
    if (rigidbody->IsKinematic())
        w->AddToWorld(b, GROUP_KINEMATIC, MASK_FIXED);
    else
        w->AddToWorld(b, GROUP_DYNAMIC, MASK_DYNAMIC);
    ApplyGravity(*rigidbody);  // after adding: adding gives every body the world's gravity
    // Woken, because a sleeping body would not notice that its shape has changed.
    if (!rigidbody->IsKinematic()) b.body->activate(true);
}

// Copies mass, constraints, damping and material from the component into Bullet. It reads the
// compound and the children, so Relink fills those first. SetMass and SetConstraints call it only
// while the body is in the world, as Relink applies everything on entry.
void PhysicsWorld::ApplyBodySettings(Rigidbody& rigidbody) {
    RigidbodyState& s = *rigidbody.m_state;
    btRigidBody& body = *s.body.body;
    if (rigidbody.m_isKinematic) {
        body.setMassProps(0, btVector3(0, 0, 0));
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT |
                               btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        body.setActivationState(DISABLE_DEACTIVATION);
    } else {
        btVector3 inertia(0, 0, 0);
        if (!s.body.children.empty()) {
            s.body.compound->calculateLocalInertia(rigidbody.m_mass, inertia);
        } else {
            // Bullet takes zero inertia as unable to turn, so a body without colliders gets a
            // tenth of its mass on each axis; mass 2 gives 0.2.
            inertia.setValue(0.1f * rigidbody.m_mass, 0.1f * rigidbody.m_mass, 0.1f * rigidbody.m_mass);
        }
        body.setMassProps(rigidbody.m_mass, inertia);
        body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT) |
                               btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        // setActivationState leaves DISABLE_DEACTIVATION in place, so a body that was kinematic
        // needs the forced call before it can sleep again.
        if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
    }
    // Torques use the world-space tensor, which reflects the old inertia until this call.
    body.updateInertiaTensor();
    const uint32_t c = rigidbody.m_constraints;
    // A factor of 0 cancels forces and impulses along that axis, which is what holds a frozen
    // axis.
    body.setLinearFactor(btVector3(c & RigidbodyConstraints::FREEZE_POSITION_X ? 0 : 1,
                                   c & RigidbodyConstraints::FREEZE_POSITION_Y ? 0 : 1,
                                   c & RigidbodyConstraints::FREEZE_POSITION_Z ? 0 : 1));
    body.setAngularFactor(btVector3(c & RigidbodyConstraints::FREEZE_ROTATION_X ? 0 : 1,
                                    c & RigidbodyConstraints::FREEZE_ROTATION_Y ? 0 : 1,
                                    c & RigidbodyConstraints::FREEZE_ROTATION_Z ? 0 : 1));
    const float step = Time::FixedDeltaTime();
    body.setDamping(DampingFor(rigidbody.m_drag, step), DampingFor(rigidbody.m_angularDrag, step));
    s.dampingStep = step;
    body.setSleepingThresholds(SLEEP_LINEAR, SLEEP_ANGULAR);
    // Bullet keeps one friction and one bounce per body, so the first child stands for all here;
    // CombineMaterials then sets the values of a contact point from the collider really touched.
    const PhysicsMaterial& material = MaterialOf(s.body.children.empty() ? nullptr : s.body.children.front());
    body.setFriction(material.dynamicFriction);
    body.setRestitution(material.bounciness);
}

// The flag matters as well as the value: without it Bullet writes the world's gravity into the
// body when it is added or when that gravity changes.
void PhysicsWorld::ApplyGravity(Rigidbody& rigidbody) {
    btRigidBody& body = *rigidbody.m_state->body.body;
    if (rigidbody.m_useGravity) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(ToBt(Physics::Gravity()));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
}

// Forgets the pairs of a collider that is leaving or changing kind, so no exit is reported for
// them. Erasing keeps the rest sorted, as the merge and the search need.
void PhysicsWorld::DropContacts(const Collider& collider) {
    if (!g_world) return;
    std::erase_if(g_world->m_contacts,
                  [&](const ContactRecord& r) { return r.first == &collider || r.second == &collider; });
}

// Finds the collider behind a Bullet object. A standalone object has just one; in a body the child
// index picks it. Without a usable index the answer is clear only for a single child, and
// otherwise it is null, which callers have to handle.
Collider* PhysicsWorld::Resolve(const PhysicsBody& body, int index) {
    if (body.collider) return body.collider;
    if (index >= 0 && index < static_cast<int>(body.children.size()))
        return body.children[static_cast<size_t>(index)];
    return body.children.size() == 1 ? body.children.front() : nullptr;
}

const PhysicsMaterial& PhysicsWorld::MaterialOf(const Collider* collider) {
    static const PhysicsMaterial defaults;
    return collider && collider->SharedMaterial() ? *collider->SharedMaterial() : defaults;
}

// Carries transforms moved since the last exchange into Bullet. A plain move sets the pose, a
// change of scale rebuilds the whole object, and a changed layer pairs the body anew. A body that
// has not moved costs little more than a layer and a matrix comparison, so queries can afford to
// call this each time.
void PhysicsWorld::Sync() {
    m_relinks.clear();
    for (PhysicsBody* b : m_bodies) {
        if (b->transform->Object().Layer() != b->layer) Refilter(*b);
        const Matrix4& matrix = b->transform->LocalToWorldMatrix();
        if (matrix == b->syncedMatrix) continue;
        const Vector3 scale = b->transform->LossyScale();
        if (!SameScale(scale, b->syncedScale)) {
            // Put off until the loop ends, since Relink adds to and removes from m_bodies.
            m_relinks.push_back(&b->transform->Object());
            continue;
        }
        const Quaternion rotation = b->transform->Rotation();
        Vector3 position = b->transform->Position();
        if (b->collider) position += rotation * Scaled(b->collider->Shape().center, scale);
        const btTransform pose(ToBt(rotation), ToBt(position));
        b->body->setWorldTransform(pose);
        // Setting the interpolation pose too makes this a jump: Bullet derives a kinematic body's
        // velocity from the difference between the two poses.
        b->body->setInterpolationWorldTransform(pose);
        if (b->rigidbody && !b->rigidbody->IsKinematic()) b->body->activate(true);
        // Queries look objects up by these boxes, so they have to follow now rather than in the
        // next step.
        m_world.updateSingleAabb(b->body.get());
        // Only the matrix is refreshed. syncedScale keeps the scale of the last link, so small
        // changes add up until they pass the tolerance.
        b->syncedMatrix = matrix;
    }
    for (size_t i = 0; i < m_relinks.size(); ++i) {
        SceneObject* object = m_relinks[i];
        // An object with several colliders may be listed once for each; only its first entry is
        // handled.
        if (std::find(m_relinks.begin(), m_relinks.begin() + static_cast<std::ptrdiff_t>(i), object) !=
            m_relinks.begin() + static_cast<std::ptrdiff_t>(i)) {
            continue;
        }
        for (Collider* c : object->GetComponents<Collider>()) c->m_state->dirty = true;
        Relink(*object);
    }
}

void PhysicsWorld::Refilter(PhysicsBody& b) {
    // Taken out and put back: the broadphase drops the body's pairs and looks for its overlaps again.
    const btBroadphaseProxy* proxy = b.body->getBroadphaseHandle();
    // Read before the removal, which destroys the proxy that stores them. m_bodies is not touched,
    // so loops over it may call this.
    const int group = proxy->m_collisionFilterGroup;
    const int mask = proxy->m_collisionFilterMask;
    b.layer = b.transform->Object().Layer();
    m_world.removeRigidBody(b.body.get());
    m_world.addRigidBody(b.body.get(), group, mask);
}

// One fixed step: outside moves go in, pending move requests are applied, hinges due to let go are
// removed, Bullet simulates, and the results go back to the transforms. Contacts are reported
// last, so listeners see the poses of this step.
void PhysicsWorld::Step(float step) {
    Sync();
    for (PhysicsBody* b : m_bodies) {
        if (!b->rigidbody) continue;
        Rigidbody& r = *b->rigidbody;
        RigidbodyState& s = *r.m_state;
        // Damping depends on the step length, so it is recomputed when that changes. SetDrag and
        // SetAngularDrag store -1, which no step equals, to force it.
        if (s.dampingStep != step) {
            b->body->setDamping(DampingFor(r.m_drag, step), DampingFor(r.m_angularDrag, step));
            s.dampingStep = step;
        }
        if (!s.hasMovePosition && !s.hasMoveRotation) continue;
        btTransform pose = b->body->getWorldTransform();
        if (s.hasMovePosition) pose.setOrigin(ToBt(s.movePosition));
        if (s.hasMoveRotation) pose.setRotation(ToBt(s.moveRotation));
        b->body->setWorldTransform(pose);  // a kinematic body gets its velocity from the move
        // A dynamic body jumps to its target without gaining speed, while a kinematic one keeps
        // its old interpolation pose for Bullet to compare with. A kinematic move from x = 0 to
        // 0.1 in a step of 0.02 counts as 5 units per second.
        if (!r.IsKinematic()) {
            b->body->setInterpolationWorldTransform(pose);
            b->body->activate(true);
        }
    }
    for (HingeJoint* joint : g_joints) {
        if (joint->m_state->inWorld) UpdateJointInWorld(*joint);  // a joint being destroyed lets go now
    }
    // Zero substeps tell Bullet to advance once by exactly this step, without its own time
    // accumulator.
    m_world.stepSimulation(step, 0, step);
    for (PhysicsBody* b : m_bodies) {
        if (!b->rigidbody) continue;
        Rigidbody& r = *b->rigidbody;
        RigidbodyState& s = *r.m_state;
        const bool moved = s.hasMovePosition || s.hasMoveRotation;
        s.hasMovePosition = s.hasMoveRotation = false;
        // There is nothing to write back for a kinematic body that was not asked to move, nor for
        // a sleeping one.
        if (r.IsKinematic() ? !moved : !b->body->isActive()) continue;
        btRigidBody& body = *b->body;
        const btVector3 spin = body.getAngularVelocity();
        if (spin.length() > r.m_maxAngularVelocity) {
            body.setAngularVelocity(spin * (r.m_maxAngularVelocity / spin.length()));
        }
        const btTransform& pose = body.getWorldTransform();
        b->transform->SetPositionAndRotation(FromBt(pose.getOrigin()),
                                             glm::normalize(FromBt(pose.getRotation())));
        // Records the matrix just written, or the next Sync would take it for an outside move, set
        // the pose again and wake the body.
        b->syncedMatrix = b->transform->LocalToWorldMatrix();
    }
    ReportContacts();
}

// Builds the sorted list of touching pairs from Bullet's manifolds, compares it with the list of
// the last step and turns the differences into enter and exit events. Pairs in both lists cause no
// event.
void PhysicsWorld::ReportContacts() {
    std::vector<ContactRecord>& current = m_scratchContacts;
    current.clear();
    const int manifolds = m_dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = m_dispatcher.getManifoldByIndexInternal(i);
        const auto* body0 = static_cast<const PhysicsBody*>(m->getBody0()->getUserPointer());
        const auto* body1 = static_cast<const PhysicsBody*>(m->getBody1()->getUserPointer());
        if (!body0 || !body1) continue;
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            Collider* a = Resolve(*body0, p.m_index0);
            Collider* b = Resolve(*body1, p.m_index1);
            // Colliders of one object do not report each other, such as a trigger around its own
            // body.
            if (!a || !b || &a->Object() == &b->Object()) continue;
            const bool trigger = a->IsTrigger() || b->IsTrigger();
            // Bullet keeps points for shapes that are merely close. Triggers need a real overlap,
            // while solid contacts get a little slack, as resting bodies can stay a hair apart.
            if (p.getDistance() > (trigger ? 0.0f : CONTACT_SLOP)) continue;
            ContactRecord record;
            record.trigger = trigger;
            record.point = FromBt(p.getPositionWorldOnB());
            const Vector3 normalOnB = FromBt(p.m_normalWorldOnB);  // points from b toward a
            // Ordering by address gives a pair the same record whichever side Bullet lists first.
            // The normal is flipped along with the order, so it still points from second toward
            // first.
            if (std::less<Collider*>()(a, b)) {
                record.first = a;
                record.second = b;
                record.normal = normalOnB;
            } else {
                record.first = b;
                record.second = a;
                record.normal = -normalOnB;
            }
            current.push_back(record);
        }
    }
    std::sort(current.begin(), current.end());
    // Several points of one pair are neighbours after sorting; one of them is kept to stand for
    // the pair.
    current.erase(std::unique(current.begin(), current.end(),
                              [](const ContactRecord& x, const ContactRecord& y) { return x.SamePair(y); }),
                  current.end());

    m_events.clear();
    size_t i = 0, j = 0;
    while (i < current.size() || j < m_contacts.size()) {
        // A merge walk over two sorted lists. With pairs AB and CD before and AB and EF now, AB is
        // passed over, CD gives an exit and EF an enter.
        if (j == m_contacts.size() || (i < current.size() && current[i] < m_contacts[j])) {
            m_events.push_back({current[i++], true});
        } else if (i == current.size() || m_contacts[j] < current[i]) {
            m_events.push_back({m_contacts[j++], false});
        } else {
            ++i;
            ++j;
        }
    }
    // Swapped before delivery, so AreTouching called from a listener already answers for this
    // step.
    m_contacts.swap(current);
    if (m_events.empty() || m_delivering) return;
    m_delivering = true;
    for (size_t k = 0; k < m_events.size(); ++k) Deliver(m_events[k]);
    m_delivering = false;
}

// Tells both colliders' objects about one event, each from its own side: the normal points from
// the other collider toward the one being told, and the relative velocity is its own minus the
// other's. Velocities are read after the step, so a body stopped by the hit already shows its
// speed from after it.
void PhysicsWorld::Deliver(const ContactEvent& event) {
    const ContactRecord& r = event.record;
    if (!r.first->m_state->active || !r.second->m_state->active) return;  // switched off by an earlier report
    for (int side = 0; side < 2; ++side) {
        Collider& self = side == 0 ? *r.first : *r.second;
        Collider& other = side == 0 ? *r.second : *r.first;
        // Listeners are gathered before the first is called, so one that adds a component does not
        // change the list being walked.
        m_listeners.clear();
        for (const auto& component : self.Object().Components()) {
            if (!component->IsActiveAndEnabled()) continue;
            if (auto* listener = dynamic_cast<CollisionListener*>(component.get()))
                m_listeners.push_back(listener);
        }
        if (m_listeners.empty()) continue;
        Collision collision;
        collision.collider = &other;
        collision.rigidbody = other.AttachedRigidbody();
        collision.thisCollider = &self;
        collision.point = r.point;
        collision.normal = side == 0 ? r.normal : -r.normal;
        const Vector3 mine = self.AttachedRigidbody() ? self.AttachedRigidbody()->Velocity() : Vector3(0);
        const Vector3 theirs = collision.rigidbody ? collision.rigidbody->Velocity() : Vector3(0);
        collision.relativeVelocity = mine - theirs;
        for (size_t k = 0; k < m_listeners.size(); ++k) {
            CollisionListener* listener = m_listeners[k];
            if (r.trigger) {
                if (event.enter)
                    listener->OnTriggerEnter(other);
                else
                    listener->OnTriggerExit(other);
            } else {
                if (event.enter)
                    listener->OnCollisionEnter(collision);
                else
                    listener->OnCollisionExit(collision);
            }
        }
    }
}

float PhysicsWorld::RayLength(const Ray& ray, float maxDistance) const {
    btVector3 lo, hi;
    m_broadphase.getBroadphaseAabb(lo, hi);
    // Nothing lies farther than the far corner of the world's bounds, so an endless ray stops there.
    const Vector3 o = ray.origin;
    const Vector3 far{std::max(std::abs(lo.x() - o.x), std::abs(hi.x() - o.x)),
                      std::max(std::abs(lo.y() - o.y), std::abs(hi.y() - o.y)),
                      std::max(std::abs(lo.z() - o.z), std::abs(hi.z() - o.z))};
    // With bounds from -10 to 10 on each axis and an origin at the centre, the far corner is 17.3
    // away and the ray is cut at 18.3. A shorter ray makes the hit fraction, a float between 0 and
    // 1, more precise in world units.
    const float reach = glm::length(far) + 1.0f;
    return std::min({maxDistance, reach, MAX_RAY_LENGTH});
}

// Turns a raw hit into a RaycastHit; length must be the one the ray was cast with, since Bullet
// gives only a fraction of it. Distance is measured in lengths of ray.direction, so it is a world
// distance for a unit direction. Triangle index, barycentric and texture coordinates are filled in
// only for standalone triangle meshes; hulls, other shapes and colliders in a rigidbody return
// without them.
bool PhysicsWorld::FillHit(const RawRayHit& raw, const Ray& ray, float length, RaycastHit& hit) {
    const auto* body = static_cast<const PhysicsBody*>(raw.object->getUserPointer());
    if (!body) return false;
    const bool compoundChild = body->rigidbody != nullptr;
    // For a body, a part of -1 marks the triangle as the child index; otherwise Resolve gets -1
    // and can answer only for a single child.
    Collider* collider = Resolve(*body, compoundChild && raw.shapePart == -1 ? raw.triangle : -1);
    if (!collider) return false;
    hit = RaycastHit{};
    hit.collider = collider;
    hit.rigidbody = collider->AttachedRigidbody();
    hit.distance = raw.fraction * length;
    hit.point = ray.origin + ray.direction * hit.distance;
    hit.normal = math::Normalized(FromBt(raw.normal));
    const ColliderState& s = *collider->m_state;
    if (compoundChild || s.indices.empty() || raw.triangle < 0 ||
        static_cast<size_t>(raw.triangle) * 3 + 2 >= s.indices.size()) {
        return true;
    }
    hit.triangleIndex = raw.triangle;
    const btTransform& pose = body->body->getWorldTransform();
    int corner[3];
    Vector3 p[3];
    for (int k = 0; k < 3; ++k) {
        corner[k] = s.indices[static_cast<size_t>(raw.triangle) * 3 + static_cast<size_t>(k)];
        // Uses the scaled vertices the shape was built from, not the mesh's own, so the corners
        // match what the ray hit even if the mesh was edited since.
        const float* v = &s.vertices[static_cast<size_t>(corner[k]) * 3];
        p[k] = FromBt(pose * btVector3(v[0], v[1], v[2]));
    }
    const Vector3 e0 = p[1] - p[0], e1 = p[2] - p[0], e2 = hit.point - p[0];
    const float d00 = glm::dot(e0, e0), d01 = glm::dot(e0, e1), d11 = glm::dot(e1, e1);
    const float d20 = glm::dot(e2, e0), d21 = glm::dot(e2, e1);
    // Weights by dot products. For corners (0,0,0), (1,0,0), (0,1,0) and a hit at (0.25, 0.5, 0),
    // d00 and d11 are 1, d01 is 0, d20 is 0.25 and d21 is 0.5, so v = 0.25, w = 0.5 and the first
    // corner gets 0.25. A triangle without area has a denom of 0 and keeps the default weights.
    const float denom = d00 * d11 - d01 * d01;
    if (denom != 0) {
        const float v = (d11 * d20 - d01 * d21) / denom;
        const float w = (d00 * d21 - d01 * d20) / denom;
        hit.barycentric = {1.0f - v - w, v, w};
    }
    const auto* meshCollider = dynamic_cast<const MeshCollider*>(collider);
    const Mesh* mesh = meshCollider ? meshCollider->SharedMesh().get() : nullptr;
    // Needs one uv per vertex and the vertex count of the built shape, or the corner indices could
    // point past the mesh's uv list.
    if (mesh && mesh->uv.size() == mesh->vertices.size() && s.vertices.size() == mesh->vertices.size() * 3) {
        hit.textureCoord = mesh->uv[static_cast<size_t>(corner[0])] * hit.barycentric.x +
                           mesh->uv[static_cast<size_t>(corner[1])] * hit.barycentric.y +
                           mesh->uv[static_cast<size_t>(corner[2])] * hit.barycentric.z;
    }
    return true;
}

// Writes the transform's pose straight into the body for SetPosition and SetRotation, without
// waiting for a sync. Outside the world it does nothing, as Relink takes the pose on entry.
void PhysicsWorld::Teleport(Rigidbody& rigidbody) {
    PhysicsBody& b = rigidbody.m_state->body;
    if (!b.inWorld || !g_world) return;
    const Transform& t = rigidbody.GetTransform();
    if (!SameScale(t.LossyScale(), b.syncedScale)) return;  // the next sync rebuilds the shapes and places it
    const btTransform pose(ToBt(t.Rotation()), ToBt(t.Position()));
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    g_world->m_world.updateSingleAabb(b.body.get());
    b.syncedMatrix = t.LocalToWorldMatrix();
    rigidbody.WakeUp();
}

// Makes the hinge from where the two objects stand now, which becomes its angle zero. It needs an
// active rigidbody on the joint's object other than the connected one; failing that, JointsFollow
// tries again when a body on that object enters the world. The constraint may be made while the
// connected body is out of the world; UpdateJointInWorld decides when it takes part.
void PhysicsWorld::BuildJoint(HingeJoint& joint) {
    DropJoint(joint);
    HingeJointState& s = *joint.m_state;
    if (!s.active) return;
    Rigidbody* own = nullptr;
    for (Rigidbody* r : joint.Object().GetComponents<Rigidbody>()) {
        if (r->m_state->active) {
            own = r;
            break;
        }
    }
    Rigidbody* other = joint.m_connectedBody;
    if (!own || own == other) {
        if (!s.warned) {
            Log::Warning("Physics",
                         "hinge joint on '" + joint.Name() +
                             (own ? "' is connected to its own body" : "' has no Rigidbody on its object") +
                             "; it holds nothing until that changes");
        }
        s.warned = true;
        return;
    }
    const Transform& ta = joint.GetTransform();
    const Quaternion rotA = ta.Rotation();
    const Vector3 worldAnchor = ta.TransformPoint(joint.m_anchor);
    const Vector3 axis =
        glm::dot(joint.m_axis, joint.m_axis) > 1e-12f ? glm::normalize(joint.m_axis) : math::RIGHT;
    btVector3 across, up;
    const btVector3 along = ToBt(axis);
    // Any two directions square to the axis will do, since both frames use the same pair.
    btPlaneSpace1(along, across, up);
    // The hinge turns about the frames' z axes; both frames start out as the same world frame.
    const btMatrix3x3 basisA(across.x(), up.x(), along.x(), across.y(), up.y(), along.y(), across.z(), up.z(),
                             along.z());
    // Only translation and rotation are undone, not scale, because Bullet bodies carry none.
    const btTransform frameA(basisA, ToBt(glm::inverse(rotA) * (worldAnchor - ta.Position())));
    Vector3 positionB{0};
    Quaternion rotB{1, 0, 0, 0};
    Vector3 worldConnected = worldAnchor;
    if (other) {
        const Transform& tb = other->GetTransform();
        positionB = tb.Position();
        rotB = tb.Rotation();
        if (joint.m_autoConfigure) joint.m_connectedAnchor = tb.InverseTransformPoint(worldAnchor);
        // With automatic configuration off the two anchors may lie apart, and the solver then
        // draws them together.
        worldConnected = tb.TransformPoint(joint.m_connectedAnchor);
    } else {
        if (joint.m_autoConfigure) joint.m_connectedAnchor = worldAnchor;
        worldConnected = joint.m_connectedAnchor;
    }
    // Seen from body B, the same world basis is B's inverse rotation times A's rotation times
    // basisA, so the angle starts at zero. Without a connected body rotB is the identity and this
    // frame is in world space.
    const btMatrix3x3 basisB = btMatrix3x3(ToBt(glm::normalize(glm::inverse(rotB) * rotA))) * basisA;
    const btTransform frameB(basisB, ToBt(glm::inverse(rotB) * (worldConnected - positionB)));
    btRigidBody& bodyB = other ? *other->m_state->body.body : btTypedConstraint::getFixedBody();
    // The constraint keeps references to both bodies, so ForgetBody has to drop it before either
    // is destroyed.
    s.constraint = std::make_unique<btHingeConstraint>(*own->m_state->body.body, bodyB, frameA, frameB);
    for (int axis = 0; axis < 6; ++axis) s.constraint->setParam(BT_CONSTRAINT_ERP, JOINT_ERP, axis);
    s.constraint->setParam(BT_CONSTRAINT_STOP_ERP, JOINT_ERP, 5);
    s.body = own;
    s.warned = false;
    ApplyJointLimits(joint);
    UpdateJointInWorld(joint);
}

// Bullet's world holds a plain pointer to the constraint, so it is taken out before it is freed.
void PhysicsWorld::DropJoint(HingeJoint& joint) {
    HingeJointState& s = *joint.m_state;
    if (s.inWorld && g_world) g_world->m_world.removeConstraint(s.constraint.get());
    s.inWorld = false;
    s.constraint.reset();
    s.body = nullptr;
}

// Changes the limits of the existing hinge without remaking it, so the zero pose stays. Limits are
// clamped to half a turn either way: -200 becomes -180 degrees, or -3.14 radians. Sleeping bodies
// are woken, as they would not react to a new limit otherwise.
void PhysicsWorld::ApplyJointLimits(HingeJoint& joint) {
    HingeJointState& s = *joint.m_state;
    if (!s.constraint) return;
    if (joint.m_useLimits) {
        const float low = glm::radians(std::clamp(joint.m_limits.min, -180.0f, 180.0f));
        const float high = glm::radians(std::clamp(joint.m_limits.max, -180.0f, 180.0f));
        s.constraint->setLimit(low, high);
    } else {
        s.constraint->setLimit(1.0f, -1.0f);  // a range that ends before it begins leaves the hinge free
    }
    if (s.body) s.body->WakeUp();
    if (joint.m_connectedBody) joint.m_connectedBody->WakeUp();
}

// Puts the constraint into the world or takes it out as its state calls for, and does nothing when
// it is already right. Its bodies must be in the world, and neither the joint nor its object may
// be marked for destruction. Testing s.constraint before s.body matters, because the body pointer
// is null without a constraint.
void PhysicsWorld::UpdateJointInWorld(HingeJoint& joint) {
    HingeJointState& s = *joint.m_state;
    const bool hold = g_world && s.constraint && s.active && !joint.IsDestroyPending() &&
                      !joint.Object().IsDestroyPending() && s.body->m_state->body.inWorld &&
                      (!joint.m_connectedBody || joint.m_connectedBody->m_state->body.inWorld);
    if (hold == s.inWorld) return;
    s.inWorld = hold;
    if (!hold) {
        if (g_world) g_world->m_world.removeConstraint(s.constraint.get());
        return;
    }
    // The second argument stops collisions between the linked bodies; a hinge to the world has no
    // second body to exclude.
    g_world->m_world.addConstraint(s.constraint.get(), joint.m_connectedBody != nullptr);
    s.body->WakeUp();
    if (joint.m_connectedBody) joint.m_connectedBody->WakeUp();
}

// Existing hinges on the body are rechecked when it enters or leaves. Joints whose connected body
// was destroyed are left alone until something remakes them.
void PhysicsWorld::JointsFollow(Rigidbody& body, bool entering) {
    for (HingeJoint* joint : g_joints) {
        HingeJointState& s = *joint->m_state;
        if (s.constraint) {
            if (s.body == &body || joint->m_connectedBody == &body) UpdateJointInWorld(*joint);
        } else if (entering && s.active && !s.released && &joint->Object() == &body.Object()) {
            BuildJoint(*joint);  // the body it was waiting for arrived
        }
    }
}

// Drops each hinge that refers to the body and clears pointers to it before it is freed. A joint
// losing its own body may be built again when another arrives. One losing its connected body is
// marked released, since its null pointer would otherwise make it a hinge to the world on the next
// build.
void PhysicsWorld::ForgetBody(Rigidbody& body) {
    for (HingeJoint* joint : g_joints) {
        HingeJointState& s = *joint->m_state;
        if (s.body == &body) DropJoint(*joint);
        if (joint->m_connectedBody == &body) {
            DropJoint(*joint);
            joint->m_connectedBody = nullptr;
            s.released = true;
        }
    }
}

// ---- Physics

Vector3 Physics::Gravity() {
    return g_gravity.set && g_gravity.generation == CurrentGeneration() ? g_gravity.value : DEFAULT_GRAVITY;
}

void Physics::SetGravity(Vector3 gravity) {
    g_gravity = {CurrentGeneration(), gravity, true};
    PhysicsWorld* w = g_world;
    if (!w) return;
    w->m_world.setGravity(ToBt(gravity));
    // Bullet passes new gravity on only to awake bodies, so each one is set here, and dynamic
    // bodies are woken to react to it.
    for (PhysicsBody* b : w->m_bodies) {
        if (!b->rigidbody) continue;
        PhysicsWorld::ApplyGravity(*b->rigidbody);
        if (!b->rigidbody->IsKinematic()) b->body->activate(true);
    }
}

// Finds the nearest accepted hit. The hit is written only on success; on a miss it keeps its old
// value.
bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask mask,
                      QueryTriggerInteraction triggers) {
    PhysicsWorld* w = g_world;
    // Written as a negation so that a NaN distance is refused too. Directions shorter than 1e-6
    // count as zero, as the test is on the squared length.
    if (!w || !(maxDistance > 0) || glm::dot(ray.direction, ray.direction) < 1e-12f) return false;
    w->Sync();
    const float length = w->RayLength(ray, maxDistance);
    const btVector3 from = ToBt(ray.origin), to = ToBt(ray.origin + ray.direction * length);
    ClosestRayCallback callback(mask, triggers == QueryTriggerInteraction::Collide);
    w->m_world.rayTest(from, to, callback);
    if (!callback.hasHit()) return false;
    return PhysicsWorld::FillHit(callback.m_hit, ray, length, hit);
}

bool Physics::Raycast(const Ray& ray, float maxDistance, LayerMask mask, QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(ray, hit, maxDistance, mask, triggers);
}

// Collects all accepted hits and sorts them by fraction, so the first one seen for a collider is
// its nearest. A ray through both sides of a mesh thus gives one entry.
int Physics::RaycastAll(const Ray& ray, std::vector<RaycastHit>& hits, float maxDistance, LayerMask mask,
                        QueryTriggerInteraction triggers) {
    hits.clear();
    PhysicsWorld* w = g_world;
    if (!w || !(maxDistance > 0) || glm::dot(ray.direction, ray.direction) < 1e-12f) return 0;
    w->Sync();
    const float length = w->RayLength(ray, maxDistance);
    w->m_rawHits.clear();
    AllRayCallback callback(mask, triggers == QueryTriggerInteraction::Collide, w->m_rawHits);
    w->m_world.rayTest(ToBt(ray.origin), ToBt(ray.origin + ray.direction * length), callback);
    std::sort(w->m_rawHits.begin(), w->m_rawHits.end(),
              [](const RawRayHit& a, const RawRayHit& b) { return a.fraction < b.fraction; });
    for (const RawRayHit& raw : w->m_rawHits) {
        RaycastHit hit;
        if (!PhysicsWorld::FillHit(raw, ray, length, hit)) continue;
        const bool seen = std::any_of(hits.begin(), hits.end(),
                                      [&](const RaycastHit& h) { return h.collider == hit.collider; });
        if (!seen) hits.push_back(hit);  // a collider is reported once, at its nearest hit
    }
    return static_cast<int>(hits.size());
}

int Physics::OverlapSphere(Vector3 center, float radius, std::vector<Collider*>& results, LayerMask mask,
                           QueryTriggerInteraction triggers) {
    results.clear();
    PhysicsWorld* w = g_world;
    if (!w || !(radius > 0)) return 0;
    w->Sync();
    btSphereShape sphere(radius);
    // The probe lives only for this call and is not added to the world, so it causes no contact
    // events.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    OverlapCallback callback(&probe, mask, triggers == QueryTriggerInteraction::Collide, results);
    w->m_world.contactTest(&probe, callback);
    return static_cast<int>(results.size());
}

// Answers from the pairs of the last step, without a sync, so a move made since then does not
// show. Overlaps with triggers count as well. The key puts the lower address first, as the records
// do, so the order of a and b does not matter.
bool Physics::AreTouching(const Collider& a, const Collider& b) {
    PhysicsWorld* w = g_world;
    if (!w) return false;
    ContactRecord key;
    key.first = const_cast<Collider*>(std::less<const Collider*>()(&a, &b) ? &a : &b);
    key.second = const_cast<Collider*>(std::less<const Collider*>()(&a, &b) ? &b : &a);
    return std::binary_search(w->m_contacts.begin(), w->m_contacts.end(), key);
}

void Physics::Simulate(float step) {
    if (PhysicsWorld* w = g_world; w && step > 0) w->Step(step);
}

void Physics::SyncTransforms() {
    if (PhysicsWorld* w = g_world) w->Sync();
}

// The table stays symmetric: ignoring 3 and 5 clears bit 5 in row 3 and bit 3 in row 5. Bullet
// does not ask again about pairs it already holds, so the bodies are paired anew; the early return
// spares that when nothing changes.
void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (layerA < 0 || layerA >= Layers::COUNT || layerB < 0 || layerB >= Layers::COUNT) return;
    if (GetIgnoreLayerCollision(layerA, layerB) == ignore) return;
    const auto a = static_cast<size_t>(layerA);
    const auto b = static_cast<size_t>(layerB);
    if (ignore) {
        g_layerCollisions[a] &= ~(1u << layerB);
        g_layerCollisions[b] &= ~(1u << layerA);
    } else {
        g_layerCollisions[a] |= 1u << layerB;
        g_layerCollisions[b] |= 1u << layerA;
    }
    if (g_world) {
        for (PhysicsBody* body : g_world->m_bodies) g_world->Refilter(*body);
    }
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) { return !LayersMeet(layerA, layerB); }

// Goes through IgnoreLayerCollision, so bodies are paired anew only for layer pairs that were
// ignored.
void Physics::ResetLayerCollisions() {
    for (int a = 0; a < Layers::COUNT; ++a) {
        for (int b = 0; b < Layers::COUNT; ++b) IgnoreLayerCollision(a, b, false);
    }
}

bool Physics::HasWorld() { return g_world != nullptr; }

int Physics::BodyCount() { return g_world ? g_world->m_world.getNumCollisionObjects() : 0; }

// ---- Collider

Collider::Collider() : m_state(std::make_unique<ColliderState>()) {}

// The awake flag tells whether OnDestroy already released the world. Relink is not used here, as
// it could call Shape, which is pure virtual once the derived part is gone.
Collider::~Collider() {
    if (m_state->awake) {  // destroyed without its destroy hook: leave the world tidy all the same
        PhysicsWorld::RemoveStandalone(*this);
        PhysicsWorld::DropContacts(*this);
        m_state->standalone.reset();
        m_state->awake = false;
        PhysicsWorld::Release();
    }
}

void Collider::Awake() {
    m_state->awake = true;
    PhysicsWorld::Acquire();
}

void Collider::OnEnable() {
    m_state->active = true;
    PhysicsWorld::Relink(Object());
}

// Marked inactive first, so the relink leaves this collider out and rebuilds a rigidbody's
// compound and inertia from the remaining ones.
void Collider::OnDisable() {
    m_state->active = false;
    PhysicsWorld::RemoveStandalone(*this);
    PhysicsWorld::DropContacts(*this);
    PhysicsWorld::Relink(Object());
}

void Collider::OnDestroy() {
    PhysicsWorld::RemoveStandalone(*this);
    // The body points at the shape, and the shape at the mesh interface, so they are freed in that
    // order.
    m_state->standalone.reset();
    m_state->shape.reset();
    m_state->meshInterface.reset();
    if (m_state->awake) {
        m_state->awake = false;
        PhysicsWorld::Release();
    }
}

// A disabled collider is only marked; its shape is built when it is next enabled.
void Collider::ShapeChanged() {
    m_state->dirty = true;
    if (m_state->active) PhysicsWorld::Relink(Object());
}

void Collider::SetIsTrigger(bool trigger) {
    if (m_isTrigger == trigger) return;
    m_isTrigger = trigger;
    if (m_state->active) {
        // The stored pairs were recorded as the old kind. Dropping them makes the next step report
        // a touch that goes on as an enter of the new kind.
        PhysicsWorld::DropContacts(*this);
        PhysicsWorld::Relink(Object());
    }
}

void Collider::SetSharedMaterial(PhysicsMaterialPtr material) {
    m_material = std::move(material);
    // The relink copies the new friction and bounce into Bullet; it does not mark the shape dirty,
    // so an up-to-date one is kept.
    if (m_state->active) PhysicsWorld::Relink(Object());
}

Rigidbody* Collider::AttachedRigidbody() const { return m_state->active ? m_state->attached : nullptr; }

// A built shape is not enough: the body or standalone object that carries it has to be in the
// world.
bool Collider::HasShape() const {
    const ColliderState& s = *m_state;
    if (!s.active || !s.shape) return false;
    return (s.attached && s.attached->m_state->body.inWorld) || (s.standalone && s.standalone->inWorld);
}

Bounds Collider::GetBounds() const {
    Bounds bounds;
    if (!HasShape()) return bounds;
    if (PhysicsWorld* w = PhysicsWorld::Instance()) w->Sync();
    btVector3 lo, hi;
    // The box is aligned to the world axes, so a cube of edge 1 turned 45 degrees about y comes
    // out about 1.41 wide.
    m_state->shape->getAabb(PhysicsWorld::ChildWorldTransform(*this), lo, hi);
    bounds.center = FromBt((lo + hi) * 0.5f);
    bounds.extents = FromBt((hi - lo) * 0.5f);
    return bounds;
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    PhysicsWorld* w = PhysicsWorld::Instance();
    if (!w || !HasShape() || !(maxDistance > 0) || glm::dot(ray.direction, ray.direction) < 1e-12f)
        return false;
    w->Sync();
    // The sync may have rebuilt the shape after a change of scale and found the mesh unusable, so
    // this is asked again.
    if (!HasShape()) return false;
    const ColliderState& s = *m_state;
    const PhysicsBody& owner = s.attached ? s.attached->m_state->body : *s.standalone;
    const float length = std::min(maxDistance, MAX_RAY_LENGTH);
    const btTransform from(btQuaternion::getIdentity(), ToBt(ray.origin));
    const btTransform to(btQuaternion::getIdentity(), ToBt(ray.origin + ray.direction * length));
    SingleRayCallback callback;
    btCollisionWorld::rayTestSingle(from, to, owner.body.get(), s.shape.get(),
                                    PhysicsWorld::ChildWorldTransform(*this), callback);
    if (!callback.hasHit()) return false;
    RawRayHit raw = callback.m_hit;
    raw.object = owner.body.get();
    if (s.attached) {  // name the child so that the hit resolves to this collider
        const auto& children = owner.children;
        raw.shapePart = -1;
        raw.triangle = static_cast<int>(std::find(children.begin(), children.end(), this) - children.begin());
    }
    return PhysicsWorld::FillHit(raw, ray, length, hit);
}

// ---- Rigidbody

Rigidbody::Rigidbody() : m_state(std::make_unique<RigidbodyState>()) {
    // The Bullet body exists from construction on, so velocities can be set before the component
    // is enabled. It starts with the empty shape and joins the world in Relink.
    btRigidBody::btRigidBodyConstructionInfo info(m_mass, nullptr, &m_state->empty,
                                                  btVector3(0.1f, 0.1f, 0.1f));
    m_state->body.body = std::make_unique<btRigidBody>(info);
    m_state->body.body->setUserPointer(&m_state->body);
    m_state->body.rigidbody = this;
}

Rigidbody::~Rigidbody() {
    // Runs even for a body that never woke, since a joint may hold it as its connected body.
    PhysicsWorld::ForgetBody(*this);
    if (m_state->awake) {
        PhysicsWorld::RemoveBody(*this);
        m_state->awake = false;
        PhysicsWorld::Release();
    }
}

void Rigidbody::Awake() {
    m_state->awake = true;
    PhysicsWorld::Acquire();
}

void Rigidbody::OnEnable() {
    m_state->active = true;
    PhysicsWorld::Relink(Object());
}

void Rigidbody::OnDisable() {
    m_state->active = false;
    PhysicsWorld::RemoveBody(*this);
    // The object's solid colliders become static ones of their own, unless another active
    // rigidbody is there to take them.
    PhysicsWorld::Relink(Object());
}

void Rigidbody::OnDestroy() {
    PhysicsWorld::RemoveBody(*this);
    PhysicsWorld::ForgetBody(*this);
    if (m_state->awake) {
        m_state->awake = false;
        PhysicsWorld::Release();
    }
}

void Rigidbody::SetMass(float mass) {
    m_mass = std::max(mass, MIN_MASS);
    if (m_state->body.inWorld) PhysicsWorld::ApplyBodySettings(*this);
}

void Rigidbody::SetUseGravity(bool useGravity) {
    m_useGravity = useGravity;
    if (m_state->body.inWorld) {
        PhysicsWorld::ApplyGravity(*this);
        WakeUp();
    }
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    if (m_isKinematic == kinematic) return;
    m_isKinematic = kinematic;
    // The switch changes mass, flags and broadphase group together, so the object is relinked
    // rather than patched.
    if (m_state->active) PhysicsWorld::Relink(Object());
}

Vector3 Rigidbody::Velocity() const { return FromBt(m_state->body.body->getLinearVelocity()); }

void Rigidbody::SetVelocity(Vector3 velocity) {
    m_state->body.body->setLinearVelocity(ToBt(velocity));
    WakeUp();
}

Vector3 Rigidbody::AngularVelocity() const { return FromBt(m_state->body.body->getAngularVelocity()); }

void Rigidbody::SetAngularVelocity(Vector3 radiansPerSecond) {
    if (glm::length(radiansPerSecond) > m_maxAngularVelocity) {
        // Keeps the axis and cuts the speed; with a limit of 7, (0, 0, 10) becomes (0, 0, 7).
        radiansPerSecond = math::Normalized(radiansPerSecond) * m_maxAngularVelocity;
    }
    m_state->body.body->setAngularVelocity(ToBt(radiansPerSecond));
    WakeUp();
}

void Rigidbody::SetMaxAngularVelocity(float radiansPerSecond) {
    // The current spin is not touched here; Step cuts it down after the next step the body is
    // awake for.
    m_maxAngularVelocity = std::max(radiansPerSecond, 0.0f);
}

void Rigidbody::SetDrag(float drag) {
    m_drag = std::max(drag, 0.0f);
    m_state->dampingStep = -1;
}

void Rigidbody::SetAngularDrag(float drag) {
    m_angularDrag = std::max(drag, 0.0f);
    m_state->dampingStep = -1;
}

void Rigidbody::SetConstraints(uint32_t constraints) {
    m_constraints = constraints;
    if (m_state->body.inWorld) PhysicsWorld::ApplyBodySettings(*this);
}

// Force and Acceleration gather until the next step and act over its length, while Impulse and
// VelocityChange alter the velocity at once. Acceleration and VelocityChange leave mass out of the
// result: with mass 2, an acceleration of 3 is applied as a force of 6.
void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    btRigidBody& body = *m_state->body.body;
    if (m_isKinematic) return;
    switch (mode) {
    case ForceMode::Force: body.applyCentralForce(ToBt(force)); break;
    case ForceMode::Acceleration: body.applyCentralForce(ToBt(force * m_mass)); break;
    case ForceMode::Impulse: body.applyCentralImpulse(ToBt(force)); break;
    case ForceMode::VelocityChange:
        // Written straight into the velocity, so the linear factor has to be applied by hand to
        // keep frozen axes still.
        body.setLinearVelocity(body.getLinearVelocity() + ToBt(force) * body.getLinearFactor());
        break;
    }
    WakeUp();
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    btRigidBody& body = *m_state->body.body;
    if (m_isKinematic) return;
    const btVector3 t = ToBt(torque);
    switch (mode) {
    case ForceMode::Force: body.applyTorque(t); break;
    // Inverting Bullet's stored inverse gives the world inertia tensor; multiplying by it makes
    // the angular acceleration independent of the body's inertia.
    case ForceMode::Acceleration: body.applyTorque(body.getInvInertiaTensorWorld().inverse() * t); break;
    case ForceMode::Impulse: body.applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange:
        body.setAngularVelocity(body.getAngularVelocity() + t * body.getAngularFactor());
        break;
    }
    WakeUp();
}

// Only remembered here; the next step applies it, and of several calls before then the last
// counts.
void Rigidbody::MovePosition(Vector3 position) {
    m_state->hasMovePosition = true;
    m_state->movePosition = position;
}

void Rigidbody::MoveRotation(Quaternion rotation) {
    m_state->hasMoveRotation = true;
    m_state->moveRotation = glm::normalize(rotation);
}

// In the world this is the body's own pose, which does not show a transform moved since the last
// sync.
Vector3 Rigidbody::Position() const {
    if (!m_state->body.inWorld) return GetTransform().Position();
    return FromBt(m_state->body.body->getWorldTransform().getOrigin());
}

Quaternion Rigidbody::Rotation() const {
    if (!m_state->body.inWorld) return GetTransform().Rotation();
    return glm::normalize(FromBt(m_state->body.body->getWorldTransform().getRotation()));
}

// The transform goes first, because Teleport reads the pose from it.
void Rigidbody::SetPosition(Vector3 position) {
    GetTransform().SetPosition(position);
    PhysicsWorld::Teleport(*this);
}

void Rigidbody::SetRotation(Quaternion rotation) {
    GetTransform().SetRotation(glm::normalize(rotation));
    PhysicsWorld::Teleport(*this);
}

bool Rigidbody::IsSleeping() const { return m_state->body.body->getActivationState() == ISLAND_SLEEPING; }

void Rigidbody::WakeUp() {
    // Kinematic bodies are skipped, as ApplyBodySettings already keeps them from sleeping.
    if (!m_isKinematic) m_state->body.body->activate(true);
}

// ---- HingeJoint

HingeJoint::HingeJoint() : m_state(std::make_unique<HingeJointState>()) { g_joints.push_back(this); }

HingeJoint::~HingeJoint() {
    PhysicsWorld::DropJoint(*this);
    // The world walks g_joints and uses each pointer in it, so a joint must leave the list before
    // it is gone.
    std::erase(g_joints, this);
    if (m_state->awake) {  // destroyed without its destroy hook
        m_state->awake = false;
        PhysicsWorld::Release();
    }
}

void HingeJoint::Awake() {
    m_state->awake = true;
    PhysicsWorld::Acquire();
}

void HingeJoint::OnEnable() {
    m_state->active = true;
    Remake();
}

void HingeJoint::OnDisable() {
    m_state->active = false;
    PhysicsWorld::DropJoint(*this);
}

void HingeJoint::OnDestroy() {
    // Cleared so that a body entering the world later does not make JointsFollow build this hinge
    // again.
    m_state->active = false;
    PhysicsWorld::DropJoint(*this);
    if (m_state->awake) {
        m_state->awake = false;
        PhysicsWorld::Release();
    }
}

void HingeJoint::Remake() {
    // Changing the joint after its connected body was destroyed lets it hold again, by its current
    // settings.
    m_state->released = false;
    if (m_state->active) PhysicsWorld::BuildJoint(*this);
}

void HingeJoint::SetConnectedBody(Rigidbody* body) {
    m_connectedBody = body;
    Remake();
}

void HingeJoint::SetAnchor(Vector3 anchor) {
    m_anchor = anchor;
    Remake();
}

void HingeJoint::SetAxis(Vector3 axis) {
    m_axis = glm::dot(axis, axis) > 1e-12f ? axis : math::RIGHT;
    Remake();
}

void HingeJoint::SetAutoConfigureConnectedAnchor(bool automatic) {
    m_autoConfigure = automatic;
    Remake();
}

void HingeJoint::SetConnectedAnchor(Vector3 anchor) {
    m_connectedAnchor = anchor;
    // With automatic configuration on, the value is only stored, and the next build overwrites it.
    if (!m_autoConfigure) Remake();
}

void HingeJoint::SetUseLimits(bool useLimits) {
    m_useLimits = useLimits;
    // Not a remake, which would take the current pose as the new zero angle.
    PhysicsWorld::ApplyJointLimits(*this);
}

void HingeJoint::SetLimits(JointLimits limits) {
    m_limits = {std::min(limits.min, limits.max), std::max(limits.min, limits.max)};
    PhysicsWorld::ApplyJointLimits(*this);
}

float HingeJoint::Angle() const {
    if (!m_state->constraint) return 0;
    return glm::degrees(static_cast<float>(m_state->constraint->getHingeAngle()));
}

bool HingeJoint::IsHolding() const { return m_state->inWorld; }

}  // namespace engine
