/*
 * Bends a flat strip of triangles and checks where its vertices, its normals and an object glued
 * to it end up. The fixture makes one strip whose single bend sits in slot 0, plus a plug whose
 * DeformAttach targets that strip; a test swaps the bend with SetBend and reads the result.
 * DeformedMesh and DeformPoint are read straight after that, while the filter's mesh and the
 * plug's ride on the surface are read after Frames has run. Expected points come from arc
 * geometry: the radius is the curled length divided by the angle in radians.
 */
#include "support/Checks.h"
#include "support/EngineFixture.h"

#include <engine/core/SceneObject.h>
#include <engine/deform/DeformAttach.h>
#include <engine/deform/DeformableMesh.h>
#include <engine/render/Renderer.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using testsupport::EngineTest;

namespace {

using testsupport::ExpectNear;

constexpr int SEGMENTS_X = 100;  // 0.01 per segment along the strip's length
constexpr int SEGMENTS_Z = 10;   // 0.1 per segment across it
constexpr float HALF_PI = math::PI / 2;

// A flat unit strip in the y = 0 plane, x and z in [0, 1], facing +y.
MeshPtr MakeStrip() {
    // Vertices go in row by row along x, SEGMENTS_Z + 1 = 11 to a row and 101 * 11 = 1111 in
    // total. The index formula in `at` depends on this order.
    auto mesh = std::make_shared<Mesh>();
    for (int i = 0; i <= SEGMENTS_X; ++i) {
        for (int j = 0; j <= SEGMENTS_Z; ++j) {
            mesh->vertices.push_back({float(i) / SEGMENTS_X, 0, float(j) / SEGMENTS_Z});
            mesh->normals.push_back(math::UP);
        }
    }
    // at(2, 3) is 2 * 11 + 3 = 25, the vertex at x = 0.02, z = 0.3.
    auto at = [](int i, int j) { return uint32_t(i * (SEGMENTS_Z + 1) + j); };
    for (int i = 0; i < SEGMENTS_X; ++i) {
        for (int j = 0; j < SEGMENTS_Z; ++j) {
            // Both triangles wind so that the cross product of their edges points to +y, in line
            // with the stored normals.
            mesh->triangles.insert(mesh->triangles.end(), {at(i, j), at(i, j + 1), at(i + 1, j)});
            mesh->triangles.insert(mesh->triangles.end(), {at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
        }
    }
    mesh->RecalculateBounds();
    return mesh;
}

// Returns -1 when no vertex lies there, so a rest point has to sit on the grid: x a multiple of
// 0.01 and z a multiple of 0.1. The tolerance only absorbs float rounding.
int VertexAt(const Mesh& mesh, Vector3 rest) {
    for (int i = 0; i < mesh.VertexCount(); ++i) {
        if (glm::distance(mesh.vertices[size_t(i)], rest) < 1e-5f) return i;
    }
    return -1;
}

// A peel that starts at x = 0.5 and curls over the next 0.3 along x.
BendDeformer Peel(float angle) {
    BendDeformer bend;
    bend.center = {0.5f, 0, 0};
    bend.angle = angle;
    // The range is measured from the centre, so the curl runs from x = 0.5 to 0.8 and the last 0.2
    // of the strip stays straight. The angle is in degrees.
    bend.from = 0;
    bend.to = 0.3f;
    return bend;
}

class Deform : public EngineTest {
protected:
    Deform() {
        rest = MakeStrip();
        stripObject = SceneObject::Create("strip");
        stripObject->AddComponent<MeshFilter>()->SetSharedMesh(rest);
        stripObject->AddComponent<MeshRenderer>();
        strip = stripObject->AddComponent<DeformableMesh>();
        // A flat bend, so that slot 0 exists and the tests can replace it with SetBend(0, ...).
        strip->AddBend(Peel(0));
        plugObject = SceneObject::Create("plug");
        attach = plugObject->AddComponent<DeformAttach>();
        attach->SetTarget(strip);
        // With this on, the tests hand AttachAt points in world space, wherever the strip itself
        // stands.
        attach->SetWorldSpace(true);
    }

    // Asks the filter on each call because its mesh changes: the bent copy stands in the place of
    // `rest` once a frame has run.
    const Mesh& Shown() const { return *stripObject->GetComponent<MeshFilter>()->SharedMesh(); }

    MeshPtr rest;
    SceneObject* stripObject = nullptr;
    DeformableMesh* strip = nullptr;
    SceneObject* plugObject = nullptr;
    DeformAttach* attach = nullptr;
};

// Halfway through a 90-degree curl, x = 0.65 is 0.15 of 0.3 along, so it has turned 45 degrees:
// with a radius of 0.191 it lands at x = 0.5 + 0.135 and y = 0.191 - 0.135 = 0.056. Past the curl,
// x = 1 has 0.2 of straight strip above the arc's end, so y = 0.191 + 0.2 = 0.391.
TEST_F(Deform, BendsCurlTheStripAlongAnArcAndCarryTheRestStraight) {
    const float r90 = 0.3f / HALF_PI;    // radius of a 90-degree curl over 0.3
    const float r180 = 0.5f / math::PI;  // radius of a 180-degree curl over 0.5
    // Sine and cosine are equal at 45 degrees, so this one value serves for both.
    const float s45 = std::sin(HALF_PI / 2);
    struct Case {
        const char* name;
        BendDeformer bend;
        Vector3 restPoint;
        Vector3 bentPoint;
        Vector3 bentNormal;
    };
    BendDeformer uBend = Peel(180);
    // The 180 degrees now spread over x = 0.25 to 0.75, a quarter turn to each side of the centre,
    // with 0.25 of straight strip left at each end.
    uBend.from = -0.25f;
    uBend.to = 0.25f;
    BendDeformer alongZ = Peel(90);
    alongZ.center = {0, 0, 0.5f};
    alongZ.rotation = math::AngleAxis(-90, math::UP);  // the bend's x runs along the mesh's z
    const Case cases[] = {
        {"before the peel line nothing moves", Peel(90), {0.3f, 0, 0.4f}, {0.3f, 0, 0.4f}, math::UP},
        {"halfway through the curl",
         Peel(90),
         {0.65f, 0, 0.2f},
         {0.5f + r90 * s45, r90 * (1 - s45), 0.2f},
         {-s45, s45, 0}},
        {"past the curl the strip runs straight up",
         Peel(90),
         {1, 0, 0.7f},
         {0.5f + r90, r90 + 0.2f, 0.7f},
         {-1, 0, 0}},
        {"a negative angle curls downward",
         Peel(-90),
         {1, 0, 0.7f},
         {0.5f + r90, -r90 - 0.2f, 0.7f},
         {1, 0, 0}},
        {"a range around the centre lifts both ends",
         uBend,
         {0, 0, 0.1f},
         {0.5f - r180, r180 + 0.25f, 0.1f},
         {1, 0, 0}},
        {"the far end of a two-sided bend",
         uBend,
         {1, 0, 0.1f},
         {0.5f + r180, r180 + 0.25f, 0.1f},
         {-1, 0, 0}},
        {"a turned frame bends along another axis",
         alongZ,
         {0.3f, 0, 1},
         {0.3f, r90 + 0.2f, 0.5f + r90},
         {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        strip->SetBend(0, c.bend);
        const Mesh* bent = strip->DeformedMesh();
        ASSERT_NE(bent, nullptr);
        // Looked up in the rest mesh, since the bent vertex has moved; the index is good for both
        // because they share one vertex order.
        const int index = VertexAt(*rest, c.restPoint);
        ASSERT_GE(index, 0);
        ExpectNear(bent->vertices[size_t(index)], c.bentPoint);
        ExpectNear(bent->normals[size_t(index)], c.bentNormal);
        ExpectNear(strip->DeformPoint(c.restPoint), c.bentPoint);
    }
}

TEST_F(Deform, TheFilterShowsTheBentCopyAndTheGivenMeshKeepsItsShape) {
    strip->SetBend(0, Peel(120));
    Frames(1);
    const int tip = VertexAt(*rest, {1, 0, 0});
    EXPECT_NE(&Shown(), rest.get());
    // At 120 degrees the radius is 0.143: the arc rises 0.143 * 1.5 = 0.215 and the straight 0.2
    // adds 0.2 * sin(120) = 0.173, which puts the tip near 0.39.
    EXPECT_GT(Shown().vertices[size_t(tip)].y, 0.2f);
    EXPECT_GT(Shown().GetBounds().Max().y, 0.2f);
    ExpectNear(rest->vertices[size_t(tip)], {1, 0, 0}, 0);

    // Back at 0 degrees the strip has to be flat again, which holds only if each bend starts from
    // the rest shape and not from the last bent one.
    strip->SetBend(0, Peel(0));
    Frames(1);
    for (int i = 0; i < rest->VertexCount(); ++i)
        ExpectNear(Shown().vertices[size_t(i)], rest->vertices[size_t(i)]);
}

TEST_F(Deform, AMeshGivenToTheFilterLaterBecomesTheNewRestShape) {
    strip->SetBend(0, Peel(90));
    Frames(1);
    auto moved = MakeStrip();
    // The shift in z tells the new mesh from the old one and leaves x alone, so a peel along x
    // gives the same curve.
    for (Vector3& v : moved->vertices) v.z += 5;
    stripObject->GetComponent<MeshFilter>()->SetSharedMesh(moved);
    Frames(1);
    const int tip = VertexAt(*moved, {1, 0, 5});
    ExpectNear(Shown().vertices[size_t(tip)], {0.5f + 0.3f / HALF_PI, 0.3f / HALF_PI + 0.2f, 5});
    ExpectNear(moved->vertices[size_t(tip)], {1, 0, 5}, 0);
}

TEST_F(Deform, AnAttachedObjectRidesOnTheSurfaceAsItBendsAndAsTheStripMoves) {
    // Glued 0.05 above the strip at mid-segment points, where a triangle lies on the arc's chord.
    const float h = 0.05f;
    const float r = 0.3f / HALF_PI;
    // x = 0.655 is 0.155 into the curl, hence 0.517 * 90 = 46.5 degrees.
    const float phi = (0.155f / 0.3f) * HALF_PI;
    struct Case {
        const char* name;
        Vector3 glued;  // rest position in the strip's frame, before the strip moves
        float angle;
        Vector3 position;  // of the strip object after gluing
        Vector3 euler;
        float scale;
        Vector3 expected;    // plug position in the strip's frame
        Vector3 expectedUp;  // plug up axis in the strip's frame
    };
    // The curl's centre lies above the strip, so a point h above the surface is nearer to it and
    // rides on a radius of r - h = 0.141, here to about (0.602, 0.094).
    const Vector3 inCurl{0.5f + (r - h) * std::sin(phi), r - (r - h) * std::cos(phi), 0.45f};
    const Vector3 curlUp{-std::sin(phi), std::cos(phi), 0};
    // x = 0.905 is 0.105 past the curl's end. The strip runs straight up there with its normal
    // along -x, so the height h turns into a shift towards smaller x.
    const Vector3 pastCurl{0.5f + r - h, r + 0.105f, 0.45f};
    const Case cases[] = {
        {"flat strip that moves",
         {0.905f, h, 0.45f},
         0,
         {2, -1, 3},
         {0, 0, 0},
         1,
         {0.905f, h, 0.45f},
         math::UP},
        {"curling under a resting strip", {0.655f, h, 0.45f}, 90, {0, 0, 0}, {0, 0, 0}, 1, inCurl, curlUp},
        {"past the curl", {0.905f, h, 0.45f}, 90, {0, 0, 0}, {0, 0, 0}, 1, pastCurl, {-1, 0, 0}},
        {"curling while the strip turns and grows",
         {0.905f, h, 0.45f},
         90,
         {1, 2, -3},
         {30, 45, 10},
         2,
         pastCurl,
         {-1, 0, 0}},
        {"before the peel line",
         {0.205f, h, 0.45f},
         90,
         {1, 2, -3},
         {0, 90, 0},
         1,
         {0.205f, h, 0.45f},
         math::UP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform& stripTransform = stripObject->GetTransform();
        // Undoes what the previous case did. While the strip is flat and its transform is the
        // identity, its own frame and the world are the same, so c.glued can serve as the world
        // point for AttachAt.
        stripTransform.SetPositionAndRotation({0, 0, 0}, Quaternion{1, 0, 0, 0});
        stripTransform.SetLocalScale(Vector3{1});
        strip->SetBend(0, Peel(0));
        plugObject->GetTransform().SetPositionAndRotation(c.glued, Quaternion{1, 0, 0, 0});
        ASSERT_TRUE(attach->AttachAt(c.glued));

        strip->SetBend(0, Peel(c.angle));
        stripTransform.SetPosition(c.position);
        stripTransform.SetEulerAngles(c.euler);
        stripTransform.SetLocalScale(Vector3{c.scale});
        Frames(1);
        const Transform& plug = plugObject->GetTransform();
        // The expected point is in the strip's frame, so at scale 2 the gap of 0.05 above the
        // surface has to become 0.1 in the world; the tolerance grows with it.
        ExpectNear(plug.Position(), stripTransform.TransformPoint(c.expected), 2e-3f * c.scale);
        ExpectNear(plug.Up(), stripTransform.TransformDirection(c.expectedUp), 2e-3f);
    }
}

TEST_F(Deform, AttachingPlacesTheObjectAtOnceAndKeepsItsTurn) {
    strip->SetBend(0, Peel(90));
    stripObject->GetTransform().SetPosition({0, 0, 2});
    const Vector3 onCurl = stripObject->GetTransform().TransformPoint(strip->DeformPoint({0.655f, 0, 0.45f}));
    const Vector3 above = onCurl + Vector3{0, 0.03f, 0};
    const Quaternion turn = math::Euler(10, 20, 30);
    // Far from the glue point, so that only AttachAt can have brought the plug there.
    plugObject->GetTransform().SetPositionAndRotation({7, 7, 7}, turn);

    ASSERT_TRUE(attach->AttachAt(above));
    EXPECT_TRUE(attach->IsAttached());
    ExpectNear(plugObject->GetTransform().Position(), above, 1e-5f);
    EXPECT_LT(math::Angle(plugObject->GetTransform().Rotation(), turn), 0.01f);
    Frames(2);
    ExpectNear(plugObject->GetTransform().Position(), above, 1e-5f);

    plugObject->GetTransform().SetPosition({7, 7, 7});
    // With false the plug stays where it is until the next frame, which then carries it to the
    // glued point.
    ASSERT_TRUE(attach->AttachAt(above, false));
    ExpectNear(plugObject->GetTransform().Position(), {7, 7, 7}, 0);
    Frames(1);
    ExpectNear(plugObject->GetTransform().Position(), above, 1e-5f);
}

TEST_F(Deform, ADetachedObjectStaysWhereItWasLeft) {
    ASSERT_TRUE(attach->AttachAt({0.905f, 0.05f, 0.45f}));
    // This bend first carries the plug off its glue point, so that Detach is checked at a place it
    // reached by riding.
    strip->SetBend(0, Peel(45));
    Frames(1);
    const Vector3 left = plugObject->GetTransform().Position();
    attach->Detach();
    EXPECT_FALSE(attach->IsAttached());
    strip->SetBend(0, Peel(90));
    stripObject->GetTransform().SetPosition({3, 0, 0});
    Frames(1);
    ExpectNear(plugObject->GetTransform().Position(), left, 0);
}

TEST_F(Deform, AGlueWithoutAStripToRideOnDoesNothing) {
    struct Case {
        const char* name;
        bool destroyStrip;  // else its mesh is taken away
    };
    const Case cases[] = {{"strip destroyed after gluing", true}, {"strip lost its mesh", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a strip of its own, because it destroys that strip or takes its mesh
        // away.
        SceneObject* other = SceneObject::Create("other strip");
        other->AddComponent<MeshFilter>()->SetSharedMesh(MakeStrip());
        auto* otherStrip = other->AddComponent<DeformableMesh>();
        otherStrip->AddBend(Peel(0));
        attach->SetTarget(otherStrip);
        // AttachAt also moves the plug to this point, which is where both cases expect to find it
        // after the frame.
        ASSERT_TRUE(attach->AttachAt({0.905f, 0.05f, 0.45f}));
        if (c.destroyStrip) {
            engine::Destroy(other);
        } else {
            other->GetComponent<MeshFilter>()->SetSharedMesh(nullptr);
        }
        Frames(1);
        if (c.destroyStrip) {
            EXPECT_FALSE(attach->IsAttached());
        } else {
            EXPECT_FALSE(attach->AttachAt({0.905f, 0.05f, 0.45f}));
        }
        ExpectNear(plugObject->GetTransform().Position(), {0.905f, 0.05f, 0.45f}, 1e-5f);
    }
    attach->SetTarget(nullptr);
    EXPECT_FALSE(attach->AttachAt({0, 0, 0}));
}

}  // namespace
