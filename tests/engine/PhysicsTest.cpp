/*
 * Builds small scenes through the public engine API, advances them by frames or simulated seconds,
 * and compares poses, velocities, ray hits and contact counts with values worked out by hand. The
 * PhysicsTest fixture supplies short builders for boxes, balls and rays, while two helper
 * components hook into the fixed step and the contact callbacks. Table-driven tests that reuse one
 * spot in the world destroy their objects and run a frame before the next case, because
 * destruction only takes effect at the end of a frame. Two plain tests at the end do without the
 * fixture: one must control engine lifetime itself, the other touches only layer names and masks.
 */
#include "support/Checks.h"
#include "support/EngineFixture.h"

#include <engine/core/Engine.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Physics.h>
#include <engine/physics/Rigidbody.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace engine;
using testsupport::EngineTest;

namespace {

using testsupport::ExpectNear;

// Runs a callback in every fixed step, as gameplay code pushing a body would.
class FixedPusher : public Component {
public:
    // May be empty, in which case the step does nothing. Tests store lambdas that capture locals
    // by reference, so a callback must be cleared or its object destroyed before those locals go
    // out of scope.
    std::function<void()> onFixedUpdate;

protected:
    void FixedUpdate() override {
        if (onFixedUpdate) onFixedUpdate();
    }
};

// Counts the contact reports its object receives.
class ContactCounter : public Component, public CollisionListener {
public:
    void OnCollisionEnter(const Collision& c) override {
        ++collisionEnters;
        lastOther = c.collider;
        lastNormal = c.normal;
    }
    void OnCollisionExit(const Collision&) override { ++collisionExits; }
    void OnTriggerEnter(Collider& other) override {
        ++triggerEnters;
        lastOther = &other;
    }
    void OnTriggerExit(Collider&) override { ++triggerExits; }

    int collisionEnters = 0, collisionExits = 0, triggerEnters = 0, triggerExits = 0;
    // The partner of the latest enter report, solid or trigger. Exit reports leave it alone, so it
    // still names the last partner after the two have parted.
    Collider* lastOther = nullptr;
    Vector3 lastNormal{0};
};

// A unit quad in the object's xy plane facing -z, two triangles, uv from its corners.
MeshPtr MakeQuad() {
    auto mesh = std::make_shared<Mesh>();
    // Corners run from -1 to 1, so an edge lies at 1 times the object's scale, and uv is (x + 1) /
    // 2: the corner (1, -1) gets (1, 0).
    mesh->vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    mesh->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The diagonal from corner 0 to corner 2 splits the quad: triangle 0 covers points with x > y,
    // triangle 1 those with y > x. Both are wound so that their normals point to -z, toward the
    // rays the tests cast along +z.
    mesh->triangles = {0, 2, 1, 0, 3, 2};
    mesh->RecalculateBounds();
    return mesh;
}

// Builds a closed cube of edge 2 * half around the origin, with the two triangles of each face
// wound so that their normals point outward.
MeshPtr MakeCube(float half) {
    auto mesh = std::make_shared<Mesh>();
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner's signs: bit 0 for x, bit 1 for y, bit 2 for z. For i =
        // 5 that gives (half, -half, half). The index list below relies on this numbering.
        mesh->vertices.push_back({i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half});
    }
    mesh->triangles = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                       2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    mesh->RecalculateBounds();
    return mesh;
}

// Builders return raw pointers to components that belong to their scene object. Such a pointer
// must not be used once the object has been destroyed and the frame has ended.
class PhysicsTest : public EngineTest {
protected:
    // Makes a collider without a Rigidbody, so it stays static until a test adds one. Size is the
    // full edge length, not the half extent.
    BoxCollider* Box(const std::string& name, Vector3 position, Vector3 size, int layer = 0) {
        SceneObject* object = CreateObject(name);
        object->SetLayer(layer);
        object->GetTransform().SetPosition(position);
        auto* box = object->AddComponent<BoxCollider>();
        box->SetSize(size);
        return box;
    }

    // The slab is 1 thick and centred at y = -0.5, which puts its top face at y = 0. A resting
    // body's height is therefore simply its half extent or radius.
    BoxCollider* Floor() { return Box("floor", {0, -0.5f, 0}, {20, 1, 20}); }

    // The body keeps the default mass and has gravity on; tests that want a floating ball switch
    // gravity off themselves.
    Rigidbody* Ball(Vector3 position, float radius = 0.5f) {
        SceneObject* object = CreateObject("ball");
        object->GetTransform().SetPosition(position);
        object->AddComponent<SphereCollider>()->SetRadius(radius);
        return object->AddComponent<Rigidbody>();
    }

    static Ray Forward(Vector3 origin) { return Ray(origin, {0, 0, 1}); }
};

TEST_F(PhysicsTest, ADroppedBoxComesToRestOnAStaticFloor) {
    Floor();
    BoxCollider* box = Box("crate", {0, 3, 0}, {1, 1, 1});
    Rigidbody* body = box->Object().AddComponent<Rigidbody>();
    // The link between collider and body must exist at once, before any frame has run.
    ASSERT_EQ(box->AttachedRigidbody(), body);

    // Free fall for 0.5 s covers about 0.5 * 9.81 * 0.25 = 1.2, so the crate has passed 2.5 but
    // not yet reached the floor.
    engine.RunSeconds(0.5f, testsupport::FRAME);
    EXPECT_LT(body->GetTransform().Position().y, 3.0f - 0.5f);  // it falls under gravity

    // The crate lands after about 0.7 s; the rest of the four seconds lets it settle before
    // position, speed and tilt are checked.
    engine.RunSeconds(3.5f, testsupport::FRAME);
    const Transform& t = body->GetTransform();
    EXPECT_NEAR(t.Position().y, 0.5f, 0.03f);
    EXPECT_NEAR(t.Position().x, 0.0f, 0.01f);
    EXPECT_LT(glm::length(body->Velocity()), 0.05f);
    EXPECT_LT(math::Angle(t.Rotation(), Quaternion(1, 0, 0, 0)), 1.0f);
    EXPECT_EQ(t.Position(), body->Position());  // the transform shows the simulated pose
}

TEST_F(PhysicsTest, AConvexMeshBodyDropsOntoTheFloorLikeItsBox) {
    Floor();
    SceneObject* plug = CreateObject("plug");
    plug->GetTransform().SetPosition({0, 2, 0});
    auto* mesh = plug->AddComponent<MeshCollider>();
    // A half extent of 0.25 means the cube should come to rest with its centre at y = 0.25, as a
    // box of edge 0.5 would.
    mesh->SetSharedMesh(MakeCube(0.25f));
    mesh->SetConvex(true);
    plug->AddComponent<Rigidbody>();
    engine.RunSeconds(3, testsupport::FRAME);
    EXPECT_NEAR(plug->GetTransform().Position().y, 0.25f, 0.03f);
}

TEST_F(PhysicsTest, ABodyWithGravityOffKeepsItsVelocity) {
    struct Case {
        const char* what;
        // Decides whether gravity is switched off before the body enters the world or while it is
        // already there; the setting has to take hold on both paths.
        bool switchedOffBeforeWaking;
    };
    const Case cases[] = {{"switched off on an inactive object", true},
                          {"switched off once in the world", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* object = CreateObject("drifter");
        object->GetTransform().SetPosition({0, 5, 0});
        // The object must go inactive before its components are added, or the body would already
        // be live when gravity is switched off.
        if (c.switchedOffBeforeWaking) object->SetActive(false);
        object->AddComponent<SphereCollider>()->SetRadius(0.1f);
        auto* body = object->AddComponent<Rigidbody>();
        body->SetUseGravity(false);
        object->SetActive(true);
        // Set only after activation, so in both cases the velocity goes to a body that is in the
        // world.
        body->SetVelocity({0.5f, 0, 0});

        engine.RunSeconds(2, testsupport::FRAME);
        // The tight tolerance rules out noticeable damping: 0.5 per second for 2 s must give a
        // drift of 1.0. The position check is looser, to allow for a step more or less.
        ExpectNear(body->Velocity(), {0.5f, 0, 0}, 1e-4f);
        ExpectNear(object->GetTransform().Position(), {1.0f, 5, 0}, 0.05f);
        EXPECT_FALSE(body->IsSleeping());  // a slow drift does not freeze
        Destroy(object);
        Frames(1);
    }
}

TEST_F(PhysicsTest, ForceModesScaleByMassOrNot) {
    struct Case {
        const char* what;
        ForceMode mode;
        bool everyStep;
        // Speed is push * time / mass for Force and push / mass for Impulse. A push of 2 gives 2 /
        // 1 = 2 here and 2 / 4 = 0.5 for the heavy body; the other two modes leave mass out.
        float expectedLight;  // speed of a 1 kg body after one second
        float expectedHeavy;  // speed of a 4 kg body
    };
    const Case cases[] = {
        {"force every step", ForceMode::Force, true, 2.0f, 0.5f},
        {"acceleration every step ignores mass", ForceMode::Acceleration, true, 2.0f, 2.0f},
        {"one impulse", ForceMode::Impulse, false, 2.0f, 0.5f},
        {"one velocity change ignores mass", ForceMode::VelocityChange, false, 2.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The balls stand 10 apart, so they cannot touch and each speed comes from the pushes
        // alone.
        Rigidbody* light = Ball({-5, 0, 0}, 0.2f);
        Rigidbody* heavy = Ball({5, 0, 0}, 0.2f);
        heavy->SetMass(4);
        for (Rigidbody* body : {light, heavy}) body->SetUseGravity(false);
        auto* pusher = CreateObject("pusher")->AddComponent<FixedPusher>();
        bool pushed = false;
        pusher->onFixedUpdate = [&] {
            // Impulse and VelocityChange are already whole changes of speed, so they are applied
            // in the first step only. Repeating them would add 2 to the speed in every step.
            if (pushed && !c.everyStep) return;
            pushed = true;
            light->AddForce({0, 0, 2}, c.mode);
            heavy->AddForce({0, 0, 2}, c.mode);
        };
        // The tolerance of 0.05 leaves room for one extra step, which would add 2 * 0.02 = 0.04 to
        // the speed.
        engine.RunSeconds(1.0f, 0.02f);
        // Ends the pushing before the coasting check below, and drops the references to this
        // iteration's locals.
        pusher->onFixedUpdate = nullptr;
        EXPECT_NEAR(light->Velocity().z, c.expectedLight, 0.05f);
        EXPECT_NEAR(heavy->Velocity().z, c.expectedHeavy, 0.05f);

        // Forces last one step: without more pushes the speed stays.
        engine.RunSeconds(0.5f, 0.02f);
        EXPECT_NEAR(light->Velocity().z, c.expectedLight, 0.05f);
        Destroy(&light->Object());
        Destroy(&heavy->Object());
        Destroy(&pusher->Object());
        Frames(1);
    }
}

TEST_F(PhysicsTest, ARayHitsTheNearestColliderOnTheMaskedLayers) {
    Box("near", {0, 0, 2}, {1, 1, 1}, 0);
    Box("middle", {0, 0, 4}, {1, 1, 1}, 8);
    Box("far", {0, 0, 6}, {1, 1, 1}, 9);
    struct Case {
        const char* what;
        LayerMask mask;
        float maxDistance;
        const char* expected;  // nullptr: no hit
        // Measured to the front face: a box of edge 1 centred at z = 4 is hit at 4 - 0.5 = 3.5.
        // The 1.4 ray stops just short of the nearest face at 1.5.
        float distance;
    };
    const Case cases[] = {
        {"every layer", LayerMask::All(), 100, "near", 1.5f},
        {"default layer left out", ~LayerMask::Of(0), 100, "middle", 3.5f},
        {"only the far layer", LayerMask::Of(9), 100, "far", 5.5f},
        {"two layers", LayerMask::Of(8) | LayerMask::Of(9), 100, "middle", 3.5f},
        {"no layer", LayerMask::None(), 100, nullptr, 0},
        {"too short", LayerMask::All(), 1.4f, nullptr, 0},
        {"endless", LayerMask::All(), math::INFINITY_F, "near", 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        const bool found = Physics::Raycast(Forward({0, 0, 0}), hit, c.maxDistance, c.mask);
        ASSERT_EQ(found, c.expected != nullptr);
        // On a miss there is no collider to look at, so the checks below apply to hits only.
        if (!found) continue;
        EXPECT_EQ(hit.collider->Name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        ExpectNear(hit.point, {0, 0, c.distance}, 1e-3f);
        ExpectNear(hit.normal, {0, 0, -1}, 1e-3f);
        // A box has no triangles, and -1 says so.
        EXPECT_EQ(hit.triangleIndex, -1);
    }
}

TEST_F(PhysicsTest, RayDistancesFollowEachShapesSizeCentreAndScale) {
    struct Case {
        const char* what;
        std::function<void(SceneObject&)> build;
        Vector3 scale;
        // Equals 5 plus the z of the shape's front. For the scaled centre, -1 * 2 puts the middle
        // at z = -2, half the scaled size is 1, the front is at -3, and the distance is 2.
        float distance;  // of a ray from z = -5 along +z through the object at the origin
    };
    const Case cases[] = {
        {"box",
         [](SceneObject& o) {
             o.AddComponent<BoxCollider>()->SetSize({1, 1, 2});
         },
         {1, 1, 1},
         4.0f},
        {"box with centre",
         [](SceneObject& o) {
             auto* b = o.AddComponent<BoxCollider>();
             // The offset moves the front face from -0.5 to 0.5, hence 5.5.
             b->SetCenter({0, 0, 1});
         },
         {1, 1, 1},
         5.5f},
        {"scaled box", [](SceneObject& o) { o.AddComponent<BoxCollider>(); }, {1, 1, 4}, 3.0f},
        {"scaled centre",
         [](SceneObject& o) {
             o.AddComponent<BoxCollider>()->SetCenter({0, 0, -1});
         },
         {1, 1, 2},
         2.0f},
        {"sphere", [](SceneObject& o) { o.AddComponent<SphereCollider>()->SetRadius(2); }, {1, 1, 1}, 3.0f},
        {"sphere takes the largest axis",
         [](SceneObject& o) { o.AddComponent<SphereCollider>(); },
         {3, 1, 1},
         3.5f},
        {"capsule along z",
         [](SceneObject& o) {
             auto* c = o.AddComponent<CapsuleCollider>();
             c->SetDirection(2);
             // Height includes both round caps: 3 overall reaches 1.5 from the centre, so the
             // distance is 5 - 1.5 = 3.5.
             c->SetHeight(3);
         },
         {1, 1, 1},
         3.5f},
        {"capsule along y",
         [](SceneObject& o) {
             // No direction is set, so the capsule stands along y and the ray meets its side at
             // the default radius of 0.5.
             auto* c = o.AddComponent<CapsuleCollider>();
             c->SetHeight(3);
         },
         {1, 1, 1},
         4.5f},
        {"short capsule is a sphere",
         [](SceneObject& o) {
             auto* c = o.AddComponent<CapsuleCollider>();
             c->SetDirection(2);
             c->SetRadius(1);
             // A height below twice the radius cannot shrink the caps: the shape stays a sphere of
             // radius 1 and is hit at 4.
             c->SetHeight(0.5f);
         },
         {1, 1, 1},
         4.0f},
        {"convex mesh",
         [](SceneObject& o) {
             auto* m = o.AddComponent<MeshCollider>();
             m->SetSharedMesh(MakeCube(1));
             m->SetConvex(true);
         },
         {1, 1, 1},
         4.0f},
        {"triangle mesh scaled",
         [](SceneObject& o) { o.AddComponent<MeshCollider>()->SetSharedMesh(MakeCube(1)); },
         {1, 1, 2},
         3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* object = CreateObject(c.what);
        // Scale is set before the collider is added, so the shape is first built at that scale.
        // Changing the scale of an existing collider is tested separately.
        object->GetTransform().SetLocalScale(c.scale);
        c.build(*object);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(Forward({0, 0, -5}), hit, 20));
        EXPECT_NEAR(hit.distance, c.distance, 0.01f);
        ExpectNear(hit.normal, {0, 0, -1}, 0.01f);
        // Every case sits at the origin, so a leftover object could be hit in place of the next
        // one.
        Destroy(object);
        Frames(1);
    }
}

TEST_F(PhysicsTest, ARayOnAMeshColliderReportsTheTriangleAndItsBarycentricWeights) {
    SceneObject* nose = CreateObject("nose");
    nose->GetTransform().SetPosition({0, 0, 1});
    nose->GetTransform().SetLocalScale({2, 2, 2});
    const MeshPtr quad = MakeQuad();
    nose->AddComponent<MeshCollider>()->SetSharedMesh(quad);
    struct Case {
        Vector2 at;  // world x and y of the ray
        int triangle;
        Vector2 uv;
    };
    // With scale 2 the quad spans -2 to 2, so uv is x / 4 + 0.5 and y / 4 + 0.5: (1, -0.5) gives
    // (0.75, 0.375). The pairs lie on both sides of the diagonal, and the last two lie close to a
    // corner.
    const Case cases[] = {{{1.0f, -0.5f}, 0, {0.75f, 0.375f}},
                          {{-1.0f, 1.0f}, 1, {0.25f, 0.75f}},
                          {{1.9f, 1.5f}, 0, {0.975f, 0.875f}},
                          {{1.5f, 1.9f}, 1, {0.875f, 0.975f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(Forward({c.at.x, c.at.y, -2}), hit, 10));
        EXPECT_EQ(hit.triangleIndex, c.triangle);
        EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);
        ExpectNear(hit.normal, {0, 0, -1}, 1e-3f);
        const Vector3& b = hit.barycentric;
        EXPECT_NEAR(b.x + b.y + b.z, 1.0f, 1e-4f);
        // Weights may fall a hair below zero through rounding, but a clearly negative one would
        // put the point outside the triangle.
        for (int k = 0; k < 3; ++k) EXPECT_GE(b[k], -1e-4f);
        // The weights rebuild the hit point from the triangle's corners in the world.
        const uint32_t* corner = &quad->triangles[static_cast<size_t>(hit.triangleIndex) * 3];
        // Weight k must belong to corner k in the mesh's own index order; swapped weights would
        // still sum to 1 but rebuild another point.
        Vector3 rebuilt{0};
        for (int k = 0; k < 3; ++k)
            rebuilt += nose->GetTransform().TransformPoint(quad->vertices[corner[k]]) * b[k];
        ExpectNear(rebuilt, hit.point, 1e-3f);
        ExpectNear({hit.textureCoord, 0}, {c.uv, 0}, 1e-3f);
    }
    RaycastHit miss;
    EXPECT_FALSE(Physics::Raycast(Forward({2.5f, 0, -2}), miss, 10));  // beside the scaled quad
}

// Mesh colliders made anew from the same triangles (each level rebuilds its nose) and from other triangles,
// or at another scale, or edited in place, each collide where their own triangles are.
TEST_F(PhysicsTest, MeshCollidersOfEqualAndOfOtherTrianglesEachHitTheirOwnTriangles) {
    struct Case {
        const char* what;
        float scale;   // of the object
        float spread;  // of the quad's corners
        // Lies 0.1 inside the edge, which is at scale * spread: 1 * 3 - 0.1 = 2.9 for the wider
        // quad. The second ray, 0.2 further out, passes 0.1 beyond that edge.
        float x;       // where a ray along +z hits, world
    };
    const Case cases[] = {{"a quad", 1, 1, 0.9f},       {"the same quad again", 1, 1, 0.9f},
                          {"a wider quad", 1, 3, 2.9f}, {"the quad scaled", 2, 1, 1.9f},
                          {"the same quad once more", 1, 1, 0.9f}};
    // The quads stay alive together, one per unit of z. Each ray starts 0.5 before its quad and is
    // 1 long, so it reaches neither the previous quad nor the next.
    float z = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshPtr mesh = MakeQuad();
        for (Vector3& v : mesh->vertices) v *= c.spread;
        mesh->RecalculateBounds();
        SceneObject* object = CreateObject(c.what);
        object->GetTransform().SetPosition({0, 0, z});
        object->GetTransform().SetLocalScale(Vector3(c.scale));
        object->AddComponent<MeshCollider>()->SetSharedMesh(mesh);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(Forward({c.x, 0, z - 0.5f}), hit, 1));
        EXPECT_EQ(&hit.collider->Object(), object);
        EXPECT_EQ(hit.triangleIndex, 0);
        EXPECT_NEAR(hit.distance, 0.5f, 1e-3f);
        EXPECT_FALSE(Physics::Raycast(Forward({c.x + 0.2f, 0, z - 0.5f}), hit, 1)) << "beside its edge";
        z += 1;
    }
    // A mesh edited in place and set again collides with its new triangles.
    SceneObject* edited = CreateObject("edited");
    edited->GetTransform().SetPosition({0, 0, z});
    const MeshPtr mesh = MakeQuad();
    auto* collider = edited->AddComponent<MeshCollider>();
    collider->SetSharedMesh(mesh);
    for (Vector3& v : mesh->vertices) v *= 2;
    mesh->RecalculateBounds();
    // The same mesh pointer is set again, so the collider must look at the contents and not only
    // at the pointer. The ray at x = 1.9 would miss the old quad, which ended at 1.
    collider->SetSharedMesh(mesh);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Forward({1.9f, 0, z - 0.5f}), hit, 1));
    EXPECT_EQ(hit.collider, collider);
}

TEST_F(PhysicsTest, ATransformMovedByGameCodeMovesItsStaticColliderForTheNextRay) {
    BoxCollider* box = Box("target", {0, 0, 3}, {1, 1, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Forward({0, 0, 0}), hit, 10));

    // Queries have to pick up moved transforms by themselves; waiting for the next step would
    // leave the collider at its old place.
    box->GetTransform().SetPosition({4, 0, 3});  // no frame in between
    EXPECT_FALSE(Physics::Raycast(Forward({0, 0, 0}), hit, 10));
    ASSERT_TRUE(Physics::Raycast(Forward({4, 0, 0}), hit, 10));
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);

    // A parent's move carries the child's collider; a new size and a new scale rebuild the shape.
    SceneObject* holder = CreateObject("holder");
    // The holder is still at the origin with no rotation or scale, so attaching the box does not
    // move it.
    box->GetTransform().SetParent(&holder->GetTransform());
    holder->GetTransform().SetPosition({0, 10, 0});
    ASSERT_TRUE(Physics::Raycast(Forward({4, 10, 0}), hit, 10));
    // A depth of 3 around z = 3 brings the front face to 1.5.
    box->SetSize({1, 1, 3});
    ASSERT_TRUE(Physics::Raycast(Forward({4, 10, 0}), hit, 10));
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
    // The parent's scale halves both the child's offset and its depth: centre at 1.5, half depth
    // 0.75, front at 0.75. From z = -3 that is 3.75.
    holder->GetTransform().SetLocalScale({1, 1, 0.5f});
    ASSERT_TRUE(Physics::Raycast(Forward({4, 10, -3}), hit, 10));
    EXPECT_NEAR(hit.distance, 3 + 1.5f - 0.75f, 1e-3f);

    Frames(2);  // and the stepped world agrees
    ASSERT_TRUE(Physics::Raycast(Forward({4, 10, -3}), hit, 10));
    EXPECT_NEAR(hit.distance, 3.75f, 1e-3f);
}

TEST_F(PhysicsTest, DestroyingOrDisablingAnObjectRemovesItsBody) {
    BoxCollider* box = Box("target", {0, 0, 3}, {1, 1, 1});
    Box("behind", {0, 0, 6}, {1, 1, 1});
    // Static colliders count as bodies too; neither box has a Rigidbody.
    EXPECT_EQ(Physics::BodyCount(), 2);
    RaycastHit hit;

    // Unlike destruction, switching an object off or on shows in the very next ray, without a
    // frame in between.
    box->Object().SetActive(false);
    ASSERT_TRUE(Physics::Raycast(Forward({0, 0, 0}), hit, 10));
    EXPECT_EQ(hit.collider->Name(), "behind");
    box->Object().SetActive(true);
    ASSERT_TRUE(Physics::Raycast(Forward({0, 0, 0}), hit, 10));
    EXPECT_EQ(hit.collider->Name(), "target");

    Destroy(&box->Object());
    ASSERT_TRUE(Physics::Raycast(Forward({0, 0, 0}), hit, 10));
    EXPECT_EQ(hit.collider->Name(), "target");  // destruction waits for the end of the frame
    Frames(1);
    ASSERT_TRUE(Physics::Raycast(Forward({0, 0, 0}), hit, 10));
    EXPECT_EQ(hit.collider->Name(), "behind");
    EXPECT_EQ(Physics::BodyCount(), 1);
}

TEST_F(PhysicsTest, AddingAndRemovingARigidbodyTurnsAStaticColliderIntoABodyAndBack) {
    Floor();
    SceneObject* pimple = CreateObject("pimple");
    pimple->GetTransform().SetPosition({0, 2, 0});
    auto* capsule = pimple->AddComponent<CapsuleCollider>();
    capsule->SetRadius(0.2f);
    capsule->SetHeight(1);
    Frames(30);
    EXPECT_EQ(pimple->GetTransform().Position().y, 2.0f);  // static: it hangs where it is

    auto* body = pimple->AddComponent<Rigidbody>();
    EXPECT_EQ(capsule->AttachedRigidbody(), body);
    Frames(30);
    const float fallen = pimple->GetTransform().Position().y;
    EXPECT_LT(fallen, 1.5f);

    // Removes only the Rigidbody component. The object and its capsule remain, and the frame that
    // follows carries the removal out.
    Destroy(body);
    Frames(1);
    EXPECT_EQ(capsule->AttachedRigidbody(), nullptr);
    // Read after the removal frame, as the body may still move until then. From here on the height
    // must not change at all.
    const float left = pimple->GetTransform().Position().y;
    Frames(30);
    EXPECT_EQ(pimple->GetTransform().Position().y, left);
    RaycastHit hit;
    // The ray comes down on the capsule before the floor, which shows that the collider is back in
    // the world as a static one.
    ASSERT_TRUE(Physics::Raycast(Ray({0, 5, 0}, {0, -1, 0}), hit, 10));
    EXPECT_EQ(hit.collider, capsule);
}

TEST_F(PhysicsTest, AKinematicBodyMovesWhereItIsToldAndPushesDynamicOnes) {
    SceneObject* paddle = CreateObject("paddle");
    paddle->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
    auto* kinematic = paddle->AddComponent<Rigidbody>();
    kinematic->SetIsKinematic(true);
    Rigidbody* ball = Ball({0, 0, 2}, 0.25f);
    ball->SetUseGravity(false);

    auto* pusher = CreateObject("pusher")->AddComponent<FixedPusher>();
    int moves = 0;
    pusher->onFixedUpdate = [&] {
        // Each target builds on the body's current position, so the paddle advances 0.05 per fixed
        // step. Its front face starts at 0.5 and the ball's near side at 1.75, so they meet after
        // about 25 moves.
        kinematic->MovePosition(kinematic->Position() + Vector3(0, 0, 0.05f));
        ++moves;
    };
    engine.RunSeconds(1.0f, 0.02f);
    // Computed from the moves counted, not from an assumed 50, so one step more or less does not
    // matter. The check for more than 40 moves makes sure the paddle really got as far as the
    // ball.
    const float reached = 0.05f * static_cast<float>(moves);
    EXPECT_GT(moves, 40);
    EXPECT_NEAR(paddle->GetTransform().Position().z, reached, 1e-3f);
    EXPECT_GT(ball->GetTransform().Position().z, reached + 0.5f);  // shoved ahead of the paddle
    EXPECT_GT(ball->Velocity().z, 0.5f);
}

TEST_F(PhysicsTest, ContactsAreReportedAfterTheStepToBothObjects) {
    BoxCollider* floor = Floor();
    auto* floorCounter = floor->Object().AddComponent<ContactCounter>();
    Rigidbody* ball = Ball({0, 1, 0}, 0.25f);
    auto* ballCounter = ball->Object().AddComponent<ContactCounter>();

    engine.RunSeconds(2, testsupport::FRAME);
    // Exactly one enter: lying on the floor for many steps must not be reported again.
    EXPECT_EQ(ballCounter->collisionEnters, 1);
    EXPECT_EQ(floorCounter->collisionEnters, 1);
    EXPECT_EQ(ballCounter->lastOther, floor);
    // The normal points toward the object that receives the report, so the two listeners see
    // opposite signs for one contact.
    ExpectNear(ballCounter->lastNormal, {0, 1, 0}, 0.01f);  // from the floor toward the ball
    ExpectNear(floorCounter->lastNormal, {0, -1, 0}, 0.01f);
    EXPECT_TRUE(Physics::AreTouching(*floor, *ball->GetComponent<Collider>()));

    // An upward speed of 5 lifts the ball clear of the floor within a few frames, which ends the
    // contact and brings the exit report.
    ball->SetVelocity({0, 5, 0});
    Frames(6);
    EXPECT_EQ(ballCounter->collisionExits, 1);
    EXPECT_FALSE(Physics::AreTouching(*floor, *ball->GetComponent<Collider>()));
}

TEST_F(PhysicsTest, ATriggerReportsABodyPassingThroughWithoutStoppingIt) {
    BoxCollider* zone = Box("zone", {0, 0, 0}, {4, 1, 4});
    zone->SetIsTrigger(true);
    auto* zoneCounter = zone->Object().AddComponent<ContactCounter>();
    Rigidbody* ball = Ball({0, 3, 0}, 0.25f);
    auto* ballCounter = ball->Object().AddComponent<ContactCounter>();

    engine.RunSeconds(2, testsupport::FRAME);
    EXPECT_LT(ball->GetTransform().Position().y, -2.0f);  // fell through
    EXPECT_EQ(zoneCounter->triggerEnters, 1);
    EXPECT_EQ(zoneCounter->triggerExits, 1);
    EXPECT_EQ(ballCounter->triggerEnters, 1);
    EXPECT_EQ(zoneCounter->collisionEnters + ballCounter->collisionEnters, 0);

    RaycastHit hit;
    // The ray ends at y = -0.2, inside the zone, whose top is 4.5 away. The ball has already
    // fallen below -2, so it is out of reach and only the trigger could be hit.
    EXPECT_FALSE(Physics::Raycast(Ray({0, 5, 0}, {0, -1, 0}), hit, 5.2f));  // triggers are left out of rays
    ASSERT_TRUE(Physics::Raycast(Ray({0, 5, 0}, {0, -1, 0}), hit, 5.2f, LayerMask::All(),
                                 QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.collider, zone);
}

// Layers that ignore each other never touch in the simulation, while rays still see both; the table and an
// object's layer may change while the bodies are in the world.
TEST_F(PhysicsTest, LayersThatIgnoreEachOtherPassThroughButStayVisibleToRays) {
    constexpr int SHELL = 20, PIECE = 21;
    // Resets the table on entry and again in the destructor, so it is restored even when a failed
    // ASSERT leaves the test early.
    struct Restore {
        Restore() { Physics::ResetLayerCollisions(); }  // the table is process-wide, like the layer names
        ~Restore() { Physics::ResetLayerCollisions(); }
    } restore;
    Physics::IgnoreLayerCollision(SHELL, PIECE);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(PIECE, SHELL));  // both ways
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(SHELL, 0));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(SHELL, Layers::COUNT));  // out of range: they meet

    BoxCollider* shell = Box("shell", {0, -0.5f, 0}, {20, 1, 20}, SHELL);
    auto* shellCounter = shell->Object().AddComponent<ContactCounter>();
    Rigidbody* through = Ball({-2, 1, 0}, 0.25f);
    // The layer changes after the body has been made, so the filter must follow the object's
    // current layer and not the one it was created with.
    through->Object().SetLayer(PIECE);
    Rigidbody* resting = Ball({2, 1, 0}, 0.25f);  // on the default layer: the shell holds it
    engine.RunSeconds(1, testsupport::FRAME);
    EXPECT_LT(through->Position().y, -1.0f);
    EXPECT_NEAR(resting->Position().y, 0.25f, 0.03f);
    // Only the resting ball may count; the one that falls through must not cause a report.
    EXPECT_EQ(shellCounter->collisionEnters, 1);
    EXPECT_EQ(shellCounter->lastOther, resting->GetComponent<Collider>());
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({-2, 5, 0}, {0, -1, 0}), hit, 10));
    EXPECT_EQ(hit.collider, shell);

    // The resting ball moves to the ignored layer: it drops through from the next step, with an exit report.
    resting->Object().SetLayer(PIECE);
    engine.RunSeconds(1, testsupport::FRAME);
    EXPECT_LT(resting->Position().y, -1.0f);
    EXPECT_EQ(shellCounter->collisionExits, 1);

    // The table changes back while both are in the world: a new ball on that layer is held again.
    Physics::IgnoreLayerCollision(SHELL, PIECE, false);
    // A new ball is needed because the other two have already dropped below the shell.
    Rigidbody* held = Ball({0, 1, 0}, 0.25f);
    held->Object().SetLayer(PIECE);
    engine.RunSeconds(1, testsupport::FRAME);
    EXPECT_NEAR(held->Position().y, 0.25f, 0.03f);
}

TEST_F(PhysicsTest, RaycastAllAndOverlapSphereReportEachColliderOnce) {
    Box("a", {0, 0, 2}, {1, 1, 1});
    Box("b", {0, 0, 4}, {1, 1, 1});
    SceneObject* shell = CreateObject("shell");
    shell->GetTransform().SetPosition({0, 0, 6});
    shell->AddComponent<MeshCollider>()->SetSharedMesh(MakeCube(0.5f));  // the ray crosses two of its faces

    std::vector<RaycastHit> hits;
    // Hits come back ordered from near to far. The cube's faces at 5.5 and 6.5 give a single
    // entry, at the nearer distance.
    ASSERT_EQ(Physics::RaycastAll(Forward({0, 0, 0}), hits, 20), 3);
    EXPECT_EQ(hits[0].collider->Name(), "a");
    EXPECT_EQ(hits[1].collider->Name(), "b");
    EXPECT_EQ(hits[2].collider->Name(), "shell");
    EXPECT_NEAR(hits[2].distance, 5.5f, 1e-3f);

    std::vector<Collider*> found;
    // The boxes' facing sides are at z = 2.5 and 3.5, each 0.5 from the centre: a radius of 0.6
    // reaches both and 0.4 reaches neither.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 3}, 0.6f, found), 2);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 3}, 0.4f, found), 0);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 2}, 0.1f, found), 1);  // inside a box
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 3}, 0.6f, found, LayerMask::Of(3)), 0);
}

TEST(PhysicsWorldLifetime, ANewEngineStartsWithAnEmptyWorldAndDefaultGravity) {
    {
        Engine first;
        // An engine alone creates no world; the first physics component brings it into being.
        EXPECT_FALSE(Physics::HasWorld());
        CreateObject("box")->AddComponent<BoxCollider>();
        // Changed here so that the second engine can prove that custom gravity does not outlive
        // the first one's world.
        Physics::SetGravity({0, -1, 0});
        EXPECT_TRUE(Physics::HasWorld());
        EXPECT_EQ(Physics::BodyCount(), 1);
        first.RunFrames(3, testsupport::FRAME);
    }
    EXPECT_FALSE(Physics::HasWorld());
    Engine second;
    EXPECT_FALSE(Physics::HasWorld());
    EXPECT_EQ(Physics::BodyCount(), 0);
    // With no world a ray simply reports a miss, and the body count above reads zero.
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, -5}, {0, 0, 1})));
    EXPECT_EQ(Physics::Gravity(), Vector3(0, -9.81f, 0));

    // The world also goes when the last physics component of an engine does.
    SceneObject* box = CreateObject("box");
    box->AddComponent<BoxCollider>();
    EXPECT_TRUE(Physics::Raycast(Ray({0, 0, -5}, {0, 0, 1})));
    Destroy(box);
    // Destruction waits for the end of the frame, so the world can only disappear once this frame
    // has run.
    second.RunFrames(1, testsupport::FRAME);
    EXPECT_FALSE(Physics::HasWorld());
}

TEST(PhysicsLayers, NamesMapToLayersAndMasks) {
    // Names are shared by the whole process: the test clears them first to start from a known
    // state, and again at the end for whatever runs after it.
    Layers::ResetNames();
    EXPECT_EQ(Layers::NameToLayer("Default"), 0);
    EXPECT_EQ(Layers::NameToLayer("Nose"), -1);
    EXPECT_TRUE(Layers::SetName(9, "Nose"));
    // Valid layers are 0 to 31, one for each bit of the mask, so 32 is refused.
    EXPECT_FALSE(Layers::SetName(32, "Beyond"));
    EXPECT_EQ(Layers::NameToLayer("Nose"), 9);
    // A name that maps to no layer adds nothing to the mask and does not spoil the others.
    EXPECT_EQ(LayerMask::GetMask({"Nose", "Default", "Missing"}), LayerMask::Of(9) | LayerMask::Of(0));
    EXPECT_TRUE(LayerMask::All().Contains(31));
    // Layer 32 must give an empty mask; a shift that wrapped around would select layer 0 instead.
    EXPECT_FALSE(LayerMask::Of(32).Contains(0));
    EXPECT_FALSE((~LayerMask::Of(9)).Contains(9));
    Layers::ResetNames();
}

}  // namespace
