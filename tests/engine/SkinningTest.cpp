#include "support/Checks.h"
#include "support/EngineFixture.h"

#include <engine/core/Engine.h>
#include <engine/render/SkinnedMeshRenderer.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using testsupport::EngineTest;

namespace {

using testsupport::ExpectNear;

// A skinned object with two bones under a root: bone A at the root's origin, bone B two units up.
// Vertex 0 sits halfway between them, moved half by each; vertex 1 belongs to B alone.
class Skinning : public EngineTest {
protected:
    Skinning() {
        root = &CreateObject("root")->GetTransform();
        boneA = &CreateObject("A", root)->GetTransform();
        boneB = &CreateObject("B", root)->GetTransform();
        boneB->SetLocalPosition({0, 2, 0});
        mesh = std::make_shared<Mesh>();
        mesh->vertices = {{0, 1, 0}, {0, 3, 0}};
        mesh->normals = {{0, 0, 1}, {0, 0, 1}};
        mesh->uv = {{0, 0}, {1, 1}};
        mesh->triangles = {0, 1, 0};
        BoneWeight half;
        half.boneIndex = {0, 1, 0, 0};
        half.weight = {0.5f, 0.5f, 0, 0};
        BoneWeight onlyB;
        onlyB.boneIndex = {1, 0, 0, 0};
        onlyB.weight = {1, 0, 0, 0};
        mesh->boneWeights = {half, onlyB};
        mesh->bindposes = {boneA->WorldToLocalMatrix(), boneB->WorldToLocalMatrix()};
        renderer = CreateObject("skin")->AddComponent<SkinnedMeshRenderer>();
        renderer->SetSharedMesh(mesh);
        renderer->SetBones({boneA, boneB});
        renderer->SetRootBone(root);
    }

    Mesh Bake(bool useScale = false) {
        Mesh out;
        renderer->BakeMesh(out, useScale);
        return out;
    }

    Transform* root = nullptr;
    Transform* boneA = nullptr;
    Transform* boneB = nullptr;
    MeshPtr mesh;
    SkinnedMeshRenderer* renderer = nullptr;
};

}  // namespace

TEST_F(Skinning, AVertexBetweenTwoBonesMakesHalfOfEachBonesMotion) {
    struct Case {
        const char* what;
        Vector3 movePosition;  // bone B's new local position
        Vector3 bEuler;        // bone B's new local rotation
        Vector3 halfway;       // expected vertex 0
        Vector3 onB;           // expected vertex 1
    };
    const Case cases[] = {
        {"bind pose", {0, 2, 0}, {0, 0, 0}, {0, 1, 0}, {0, 3, 0}},
        {"B lifted by 2", {0, 4, 0}, {0, 0, 0}, {0, 2, 0}, {0, 5, 0}},
        {"B moved sideways", {2, 2, 0}, {0, 0, 0}, {1, 1, 0}, {2, 3, 0}},
        // Turned 90 degrees about z around its pivot, B carries (0, -1) to (1, 0) and (0, 1) to (-1, 0).
        {"B turned about its pivot", {0, 2, 0}, {0, 0, 90}, {0.5f, 1.5f, 0}, {-1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boneB->SetLocalPosition(c.movePosition);
        boneB->SetLocalEulerAngles(c.bEuler);
        const Mesh baked = Bake();
        ASSERT_EQ(baked.VertexCount(), 2);
        ExpectNear(baked.vertices[0], c.halfway);
        ExpectNear(baked.vertices[1], c.onB);
    }
}

TEST_F(Skinning, NormalsTurnWithTheirBonesAndStayPerpendicularUnderUnevenScale) {
    boneB->SetLocalEulerAngles({0, 90, 0});
    ExpectNear(Bake().normals[1], {1, 0, 0});

    // A surface leaning at 45 degrees, stretched twice along x, leans flatter: the normal is not just scaled.
    boneB->SetLocalEulerAngles({0, 0, 0});
    mesh->normals[1] = math::Normalized({1, 1, 0});
    boneB->SetLocalScale({2, 1, 1});
    const Vector3 n = Bake().normals[1];
    ExpectNear(n, math::Normalized({0.5f, 1, 0}));
    EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
}

TEST_F(Skinning, BlendShapesAddTheirOffsetsByWeightBeforeTheBonesMoveThem) {
    mesh->blendShapes.push_back({"bump", {{0, 0, 0}, {0, 0, 1}}, {}});
    mesh->blendShapes.push_back({"lean", {{1, 0, 0}, {0, 0, 0}}, {}});
    renderer->SetSharedMesh(mesh);
    boneB->SetLocalEulerAngles({0, 90, 0});  // B turns its +z toward world +x
    struct Case {
        float bump, lean;
        Vector3 onB;      // vertex 1: the bump rotated by B
        Vector3 halfway;  // vertex 0: the lean, half fixed by A and half turned by B
    };
    const Case cases[] = {
        {0, 0, {0, 3, 0}, {0, 1, 0}},
        {50, 0, {0.5f, 3, 0}, {0, 1, 0}},
        {100, 100, {1, 3, 0}, {0.5f, 1, -0.5f}},
        {250, -10, {1, 3, 0}, {0, 1, 0}},  // weights stay within 0 to 100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bump << " " << c.lean);
        renderer->SetBlendShapeWeight(0, c.bump);
        renderer->SetBlendShapeWeight(1, c.lean);
        const Mesh baked = Bake();
        ExpectNear(baked.vertices[1], c.onB);
        ExpectNear(baked.vertices[0], c.halfway);
    }
    EXPECT_FLOAT_EQ(renderer->GetBlendShapeWeight(0), 100);
    renderer->SetBlendShapeWeight(7, 50);  // no such shape: nothing happens
    EXPECT_FLOAT_EQ(renderer->GetBlendShapeWeight(7), 0);
    EXPECT_TRUE(Bake().blendShapes.empty()) << "a baked mesh carries no shapes of its own";
}

TEST_F(Skinning, TheBakedMeshIsInTheRenderersFrameWhereverTheRootMoves) {
    root->SetPosition({5, 0, 0});
    ExpectNear(Bake().vertices[1], {5, 3, 0});  // the bones ride on the root

    Transform& self = renderer->GetTransform();
    self.SetPosition({1, 0, 0});
    self.SetEulerAngles({0, 90, 0});
    // The vertex at world (5, 3, 0) lies 4 units along world +x from the renderer, which is its local +z.
    ExpectNear(Bake().vertices[1], {0, 3, 4});

    self.SetLocalScale({2, 2, 2});
    ExpectNear(Bake(false).vertices[1], {0, 3, 4});  // the object's scale stays out unless asked
    ExpectNear(Bake(true).vertices[1], {0, 1.5f, 2});
    EXPECT_EQ(Bake().triangles, mesh->triangles);
    EXPECT_EQ(Bake().uv, mesh->uv);
    EXPECT_TRUE(Bake().boneWeights.empty());
}

TEST_F(Skinning, AVertexOfADestroyedBoneFollowsTheObjectInstead) {
    renderer->GetTransform().SetPosition({0, 0, 7});
    Destroy(&boneB->Object());
    Frames(1);
    boneB = nullptr;
    EXPECT_EQ(renderer->Bones()[1], nullptr);
    const Mesh baked = Bake();
    ExpectNear(baked.vertices[1], {0, 3, 0});      // as an unskinned vertex, in the renderer's own frame
    ExpectNear(baked.vertices[0], {0, 1, -3.5f});  // half with A at world (0, 1, 0), half riding along
}

TEST_F(Skinning, AMeshWithoutBonesBakesAsItsShapedSelf) {
    auto plain = std::make_shared<Mesh>();
    plain->vertices = {{1, 2, 3}};
    plain->blendShapes.push_back({"up", {{0, 1, 0}}, {}});
    auto* other = CreateObject("plain")->AddComponent<SkinnedMeshRenderer>();
    other->GetTransform().SetPosition({10, 0, 0});
    other->SetSharedMesh(plain);
    other->SetBlendShapeWeight(0, 100);
    Mesh out;
    other->BakeMesh(out);
    ExpectNear(out.vertices[0], {1, 3, 3});
    EXPECT_TRUE(out.normals.empty());

    SkinnedMeshRenderer* empty = CreateObject("empty")->AddComponent<SkinnedMeshRenderer>();
    empty->BakeMesh(out);
    EXPECT_EQ(out.VertexCount(), 0);
}

TEST_F(Skinning, BakingAgainIntoTheSameMeshReusesItsStorage) {
    Mesh out;
    renderer->BakeMesh(out);
    const Vector3* vertices = out.vertices.data();
    const Vector3* normals = out.normals.data();
    boneB->SetLocalPosition({0, 9, 0});
    renderer->BakeMesh(out);
    EXPECT_EQ(out.vertices.data(), vertices);
    EXPECT_EQ(out.normals.data(), normals);
    ExpectNear(out.vertices[1], {0, 10, 0});
    EXPECT_TRUE(out.GetBounds().Contains({0, 10, 0})) << "the bounds follow the deformed vertices";
}
