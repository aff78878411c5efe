/*
 * Checks mesh geometry and paint coverage against values worked out by hand. SkinnedMeshHelper
 * computes tracked vertices from the bones and keeps them until the next update, so a test moves a
 * bone, updates, then reads. TavMeshHelper searches the vertices of a placed mesh for the nearest
 * one and answers in world space. TestTexture reads a surface's render texture back and logs how
 * much of it is covered. The first frame after a component is added matters, since the skinned
 * helper starts in it and the texture diagnostic does its work during frames.
 */
#include "effects/SkinnedMeshHelper.h"
#include "effects/TavMeshHelper.h"
#include "effects/TestTexture.h"
#include "support/Checks.h"
#include "support/EngineFixture.h"

#include <engine/core/Engine.h>
#include <engine/core/Log.h>
#include <engine/render/Renderer.h>
#include <engine/render/SkinnedMeshRenderer.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace engine;
using testsupport::EngineTest;

namespace {

using testsupport::ExpectNear;
using testsupport::LogCapture;

// A skinned nose with two bones under a root: bone A at the root's origin, bone B two units up. Vertex 0
// sits halfway between them, moved half by each; vertex 1 belongs to B alone; vertex 2 to A alone. The
// helper tracks vertices 0 and 1.
class SkinnedMeshHelperTest : public EngineTest {
protected:
    SkinnedMeshHelperTest() {
        root = &CreateObject("root")->GetTransform();
        root->SetPosition({1, 0, 0});
        boneA = &CreateObject("A", root)->GetTransform();
        boneB = &CreateObject("B", root)->GetTransform();
        boneB->SetLocalPosition({0, 2, 0});
        mesh = std::make_shared<Mesh>();
        mesh->vertices = {{1, 1, 0}, {1, 3, 0}, {1, -1, 0}};
        mesh->triangles = {0, 1, 2};
        BoneWeight half;
        half.boneIndex = {0, 1, 0, 0};
        half.weight = {0.5f, 0.5f, 0, 0};
        BoneWeight onlyB;
        onlyB.boneIndex = {1, 0, 0, 0};
        // Left at its defaults, which means full weight on bone 0; vertex 2 therefore moves
        // exactly as bone A does.
        BoneWeight onlyA;
        mesh->boneWeights = {half, onlyB, onlyA};
        // The bind poses record where the bones are now, so both bones must be in place first.
        // With B at (1, 2, 0), vertex 1 at (1, 3, 0) becomes (0, 1, 0) in B's frame, and that is
        // what later follows B around.
        mesh->bindposes = {boneA->WorldToLocalMatrix(), boneB->WorldToLocalMatrix()};
        BlendShape bulge{"bulge", {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}}, {}};
        mesh->blendShapes = {bulge};
        SceneObject* nose = CreateObject("nose");
        renderer = nose->AddComponent<SkinnedMeshRenderer>();
        renderer->SetSharedMesh(mesh);
        renderer->SetBones({boneA, boneB});
        renderer->SetRootBone(root);
        helper = nose->AddComponent<SkinnedMeshHelper>();
        helper->m_list = {1, 0, 7, -3};  // order does not matter; unknown indices are left out
        // The helper starts in this frame and computes its tracked vertices, so the list above has
        // to be filled before it.
        Frames(1);
    }

    Vector3 Baked(int index) {
        renderer->BakeMesh(baked);
        return baked.vertices[static_cast<size_t>(index)];  // the nose sits at the world origin
    }

    Transform* root = nullptr;
    Transform* boneA = nullptr;
    Transform* boneB = nullptr;
    MeshPtr mesh;
    Mesh baked;
    SkinnedMeshRenderer* renderer = nullptr;
    SkinnedMeshHelper* helper = nullptr;
};

}  // namespace

TEST_F(SkinnedMeshHelperTest, ATrackedVertexFollowsItsBonesAsTheRendererSkinsIt) {
    struct Case {
        const char* what;
        Vector3 bPosition;  // bone B's local position
        Vector3 bEuler;     // bone B's local rotation
        Vector3 rootMove;   // the root's world position
        Vector3 halfway;    // expected vertex 0
        Vector3 onB;        // expected vertex 1
    };
    // In the turned case, vertex 1 is (0, 1, 0) from B's pivot; 90 degrees about z makes that (-1,
    // 0, 0), and the pivot (1, 2, 0) brings it to (0, 2, 0). For vertex 0, B's share goes from (0,
    // -1, 0) to (1, 0, 0), so to (2, 2, 0) in the world; averaged with A's unmoved (1, 1, 0) this
    // gives (1.5, 1.5, 0).
    const Case cases[] = {
        {"bind pose", {0, 2, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 3, 0}},
        {"B lifted by 2", {0, 4, 0}, {0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {1, 5, 0}},
        {"B moved sideways", {2, 2, 0}, {0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 3, 0}},
        {"B turned about its pivot", {0, 2, 0}, {0, 0, 90}, {1, 0, 0}, {1.5f, 1.5f, 0}, {0, 2, 0}},
        {"the whole rig moved", {0, 2, 0}, {0, 0, 0}, {1, 0, 5}, {1, 1, 5}, {1, 3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        root->SetPosition(c.rootMove);
        boneB->SetLocalPosition(c.bPosition);
        boneB->SetLocalEulerAngles(c.bEuler);
        // GetPos() returns stored results, so moving the bones changes nothing until this call.
        helper->UpdateCollisionMesh();
        ExpectNear(helper->GetPos(0), c.halfway);
        ExpectNear(helper->GetPos(1), c.onB);
        // The renderer's own bake is a second opinion: the helper does the skinning separately,
        // and the two must agree.
        ExpectNear(helper->GetPos(0), Baked(0));
        ExpectNear(helper->GetPos(1), Baked(1));
    }
}

TEST_F(SkinnedMeshHelperTest, UntrackedAndUnknownVerticesReadZero) {
    ExpectNear(helper->GetPos(0), {1, 1, 0});  // computed when the helper started
    // Vertex 2 exists but is not tracked, 3 is the first index past the end, and the other two are
    // far outside. All four have to answer zero without reading beyond the list.
    for (const int index : {2, 3, -1, 40000}) {
        SCOPED_TRACE(index);
        ExpectNear(helper->GetPos(index), {0, 0, 0});
        ExpectNear(helper->UpdateCollisionMesh(index), {0, 0, 0});
    }
    // The list has one slot per mesh vertex, tracked or not, and asking for unknown indices must
    // not make it grow.
    ASSERT_EQ(helper->newVert.size(), 3u);
}

// The overload with an index refreshes and returns that one vertex. Vertex 0 depends on the same
// moved bone and still shows its old place until the full update, so mixing the two calls can
// leave points from different poses side by side.
TEST_F(SkinnedMeshHelperTest, UpdatingOneVertexLeavesTheOthersAtTheirLastValue) {
    boneB->SetLocalPosition({0, 4, 0});
    ExpectNear(helper->UpdateCollisionMesh(1), {1, 5, 0});
    ExpectNear(helper->GetPos(1), {1, 5, 0});
    ExpectNear(helper->GetPos(0), {1, 1, 0});  // not yet updated
    helper->UpdateCollisionMesh();
    ExpectNear(helper->GetPos(0), {1, 2, 0});
}

TEST_F(SkinnedMeshHelperTest, BlendShapesMoveTheRenderedMeshButNotTheTrackedPoints) {
    // Weights are percentages: 50 moves the vertex by half of the offset of -1 in z, which gives
    // -0.5.
    renderer->SetBlendShapeWeight(0, 50);
    ExpectNear(Baked(0), {1, 1, -0.5f});  // half of the shape's offset
    renderer->SetBlendShapeWeight(0, 250);
    ExpectNear(Baked(0), {1, 1, -1});  // the weight stops at full strength
    // The helper skins the plain vertices and leaves blend shapes out, so tracked points and the
    // visible surface differ while a shape is active.
    helper->UpdateCollisionMesh();
    ExpectNear(helper->GetPos(0), {1, 1, 0});  // the bones' motion alone
}

// GetIndexs() both computes every vertex at once and widens the tracking, though the list named
// only vertices 0 and 1. With A lowered by 1, vertex 0 takes half of the move and goes from y = 1
// to 0.5, vertex 2 takes all of it, and vertex 1 stays.
TEST_F(SkinnedMeshHelperTest, ReadingAllVerticesTracksEveryOneFromThenOn) {
    boneA->SetLocalPosition({0, -1, 0});
    const std::vector<Vector3>& all = helper->GetIndexs();
    ASSERT_EQ(all.size(), 3u);
    ExpectNear(all[0], {1, 0.5f, 0});
    ExpectNear(all[1], {1, 3, 0});
    ExpectNear(all[2], {1, -2, 0});
    boneA->SetLocalPosition({0, 0, 0});
    // A plain update now includes vertex 2. Without the wider tracking it would still read (1, -2,
    // 0) here.
    helper->UpdateCollisionMesh();
    ExpectNear(helper->GetPos(2), {1, -1, 0});
}

// A missing bone adds nothing, and the remaining weights are not scaled up to fill the gap. Vertex
// 0 keeps 0.5 * (1, 1, 0) from A, while vertex 1 hung on B alone and falls to zero.
TEST_F(SkinnedMeshHelperTest, ABoneThatIsGoneNoLongerMovesItsVertices) {
    Destroy(&boneB->Object());
    Frames(1);
    helper->UpdateCollisionMesh();
    ExpectNear(helper->GetPos(0), {0.5f, 0.5f, 0});  // only A's half of the vertex is left
    ExpectNear(helper->GetPos(1), {0, 0, 0});
}

using SkinnedMeshHelperAlone = EngineTest;

TEST_F(SkinnedMeshHelperAlone, WithoutASkinnedMeshItLogsAndTracksNothing) {
    LogCapture log;
    SceneObject* plain = CreateObject("plain nose");
    auto* helper = plain->AddComponent<SkinnedMeshHelper>();
    helper->m_list = {0, 1};
    Frames(1);
    EXPECT_TRUE(log.Contains("plain nose"));
    EXPECT_TRUE(helper->GetIndexs().empty());
    ExpectNear(helper->GetPos(0), {0, 0, 0});
    // Nothing is checked afterwards: the call just has to return when there is no mesh or bones to
    // work from.
    helper->UpdateCollisionMesh();
}

namespace {

// A mesh renderer placed, turned and scaled in the world, with a small mesh whose vertices 1 and 3 are
// equally far from the point between them.
class TavMeshHelperTest : public EngineTest {
protected:
    TavMeshHelperTest() {
        SceneObject* nose = CreateObject("nose");
        nose->GetTransform().SetPosition({2, 0, 1});
        nose->GetTransform().SetLocalEulerAngles({0, 90, 0});
        nose->GetTransform().SetLocalScale({2, 2, 2});
        mesh = std::make_shared<Mesh>();
        mesh->vertices = {{0, 0, -4}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
        mesh->normals = {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
        nose->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
        renderer = nose->AddComponent<MeshRenderer>();
        // The helper sits on an object of its own that is neither moved nor turned, so right
        // answers can only come from the renderer's transform.
        helper = CreateObject("helper")->AddComponent<TavMeshHelper>();
        helper->m_meshRenderer = renderer->RefAs<MeshRenderer>();
    }

    Vector3 World(Vector3 local) const { return renderer->GetTransform().TransformPoint(local); }

    MeshPtr mesh;
    MeshRenderer* renderer = nullptr;
    TavMeshHelper* helper = nullptr;
};

}  // namespace

// The second result is a point and not a unit direction: ten normals out from the vertex in the
// mesh's frame, then taken to the world. For vertex 2 the closest point is (2, 2, 1) and the other
// one (2, 22, 1), because the scale of 2 stretches the ten units to twenty.
TEST_F(TavMeshHelperTest, TheClosestPointIsTheNearestVertexInTheWorldWithAPointOutAlongItsNormal) {
    struct Case {
        const char* what;
        // The scale is the same on all axes, so the vertex nearest in this frame is also the
        // nearest in the world.
        Vector3 localQuery;  // the query in the nose's frame
        int vertex;          // the vertex expected
    };
    const Case cases[] = {
        {"on vertex 0", {0, 0, -4}, 0},
        {"on vertex 2", {0, 1, 0}, 2},
        {"near vertex 1", {0.8f, 0.1f, 0.3f}, 1},
        {"far above vertex 2", {0.1f, 9, 0}, 2},
        {"a tie between 1 and 3 takes 1", {0, -1, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vector3 dir{0};
        const Vector3 closest = helper->GetClosestPoint(World(c.localQuery), dir);
        const size_t v = static_cast<size_t>(c.vertex);
        ExpectNear(closest, World(mesh->vertices[v]));
        ExpectNear(dir, World(mesh->vertices[v] + mesh->normals[v] * 10.0f));
    }
}

TEST_F(TavMeshHelperTest, WorldVerticesKeepIndexOrderAndAnEmptyMeshAnswersTheOrigin) {
    const std::vector<Vector3> world = helper->GetWorldVertices();
    ASSERT_EQ(world.size(), mesh->vertices.size());
    for (size_t i = 0; i < world.size(); ++i) ExpectNear(world[i], World(mesh->vertices[i]));
    ExpectNear(world[1], {2, 0, -1});  // (1, 0, 0) scaled by 2 and turned to -z, at (2, 0, 1)

    // The fixture and the mesh filter share this mesh, so emptying it here reaches the helper,
    // which must read the vertices again on the next call.
    mesh->vertices.clear();
    mesh->normals.clear();
    // Starts at a value that is not the expected answer, to show that the output is written even
    // when there is no vertex to choose. Both results are then the position of the nose.
    Vector3 dir{7};
    ExpectNear(helper->GetClosestPoint({5, 5, 5}, dir), {2, 0, 1});
    ExpectNear(dir, {2, 0, 1});
    EXPECT_TRUE(helper->GetWorldVertices().empty());
    ExpectNear(helper->GetDir(), {0, 0, -1});
}

namespace {

// A painted surface whose main texture is a render texture, measured by the diagnostic into a copy of
// the same size, and an interface image that mirrors it.
class TestTextureTest : public EngineTest {
protected:
    TestTextureTest() {
        paint = std::make_shared<RenderTexture>("paint", 8, 8);
        auto material = std::make_shared<Material>();
        material->SetMainTexture(paint);
        surface = CreateObject("surface")->AddComponent<MeshRenderer>();
        surface->SetSharedMaterial(material);
        image = CreateObject("image")->AddComponent<MeshRenderer>();
        image->SetSharedMaterial(std::make_shared<Material>());
        diagnostic = CreateObject("diagnostic")->AddComponent<TestTexture>();
        diagnostic->meshRenderer = surface->RefAs<Renderer>();
        diagnostic->rawImage = image->RefAs<Renderer>();
        // The same size as the paint texture, so that the pixels read back can be compared with
        // the painted ones one for one.
        diagnostic->texWidth = 8;
        diagnostic->texHeight = 8;
    }

    RenderTexturePtr paint;
    MeshRenderer* surface = nullptr;
    MeshRenderer* image = nullptr;
    TestTexture* diagnostic = nullptr;
};

}  // namespace

TEST_F(TestTextureTest, AMeasureLogsTheCoveredShareOnceWhenAsked) {
    struct Case {
        const char* what;
        int paintedRows;  // rows from the bottom painted opaque
        const char* zeros;
        const char* percentage;
    };
    // The logged fraction is about uncovered pixels and has half of the 64 pixels as its base. Two
    // painted rows cover 16 pixels and leave 48, which is logged as 24/32; the covered share is
    // then 1 - 24/32 = 25 percent.
    const Case cases[] = {
        {"nothing painted", 0, "ff 32/32", "Percentage 0.00"},
        {"a quarter painted", 2, "ff 24/32", "Percentage 25.00"},
        {"everything painted", 8, "ff 0/32", "Percentage 100.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases paint the same texture, so rows left from the case before have to be wiped
        // first.
        paint->Clear({0, 0, 0, 0});
        for (int y = 0; y < c.paintedRows; ++y)
            for (int x = 0; x < 8; ++x) paint->SetPixel(x, y, {1, 1, 1, 1});
        // Created anew in each case, so a line logged for an earlier case cannot satisfy the
        // checks of this one.
        LogCapture log;
        diagnostic->mm = true;
        Frames(1);
        EXPECT_FALSE(diagnostic->mm);
        EXPECT_TRUE(log.Contains("Pixel Count 64"));
        EXPECT_TRUE(log.Contains(c.zeros));
        EXPECT_TRUE(log.Contains(c.percentage));
        ASSERT_EQ(diagnostic->pixelsInReadTexture.size(), 64u);
        EXPECT_EQ(diagnostic->pixelsInReadTexture, paint->Pixels());
        log.Clear();
        Frames(1);
        EXPECT_TRUE(log.Lines().empty());  // one measure per request
    }
    EXPECT_EQ(RenderTexture::Active(), nullptr);  // the render target is given back
}

TEST_F(TestTextureTest, TheImageMirrorsTheSurfacesTextureAndAMissingTextureIsOnlyLogged) {
    Frames(1);
    EXPECT_EQ(image->GetMaterial()->MainTexture(), paint);
    EXPECT_EQ(image->SharedMaterial()->MainTexture(), paint);  // the image's own copy shows it
    // Taking the texture away from the surface must clear the image too; the image would otherwise
    // go on showing the old paint.
    surface->SharedMaterial()->SetMainTexture(nullptr);
    LogCapture log;
    diagnostic->mm = true;
    Frames(1);
    EXPECT_EQ(image->SharedMaterial()->MainTexture(), nullptr);
    EXPECT_TRUE(log.Contains("no texture"));
    // No measure came before this one in the test, so a null here shows that the attempt ended
    // before any texture to read into was made.
    EXPECT_EQ(diagnostic->tex2D, nullptr);
}
