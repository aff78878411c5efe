// Meshes kept on the GPU between frames and the faces the renderer draws of them, checked in an offscreen
// window by what each frame uploads and by the picture read back.

#include "support/GLWindowFixture.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/render/Material.h>
#include <engine/render/Mesh.h>
#include <engine/render/Renderer.h>
#include <engine/render/SkinnedMeshRenderer.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using engine::Color;
using engine::Color32;
using engine::Vector3;

constexpr Color BACKGROUND = testsupport::GL_BACKGROUND;
constexpr int64_t VERTEX_BYTES = 12 * sizeof(float);  // position, normal, uv and colour as the GPU holds them

// A unit square in the xy plane facing −z (towards the camera), clockwise seen from there, in one colour.
engine::MeshPtr MakeSquare(Color color) {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->vertices = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}};
    mesh->colors.assign(4, color);
    mesh->triangles = {0, 1, 2, 0, 2, 3};
    mesh->RecalculateBounds();
    return mesh;
}

class GLMeshBuffersTest : public testsupport::GLWindowTest {
protected:
    // An object at position showing mesh in the mesh's own colours (a white unlit material).
    engine::SceneObject* Show(const engine::MeshPtr& mesh, Vector3 position,
                              const std::string& name = "Square") {
        engine::SceneObject* object = eng->CreateObject(name);
        object->GetTransform().SetPosition(position);
        object->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
        object->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(
            std::make_shared<engine::Material>("Unlit/Color"));
        return object;
    }

    Color32 PixelAt(const engine::Texture& shot, Vector3 world) const {
        const Vector3 screen = camera->WorldToScreenPoint(world);
        return shot.GetPixel32(static_cast<int>(screen.x), static_cast<int>(screen.y));
    }

    const engine::RenderFrameStats& Stats() const { return renderer->LastFrame(); }
};

TEST_F(GLMeshBuffersTest, AMeshIsUploadedOnceWhereverItIsDrawnAndAgainOnlyWhenItChanges) {
    const engine::MeshPtr square = MakeSquare({1, 0, 0, 1});
    Show(square, {-1, 0, 0});
    Show(square, {1, 0, 0});
    const Vector3 left{-1, 0, 0}, right{1, 0, 0};

    engine::Texture shot = Frame();
    EXPECT_EQ(Stats().drawCalls, 2);
    EXPECT_EQ(Stats().meshUploads, 1) << "both renderers draw from one upload";
    EXPECT_EQ(Stats().meshUploadBytes, 4 * VERTEX_BYTES + 6 * static_cast<int64_t>(sizeof(uint32_t)));
    ExpectNear(PixelAt(shot, left), {1, 0, 0, 1});
    ExpectNear(PixelAt(shot, right), {1, 0, 0, 1});

    for (int frame = 0; frame < 3; ++frame) {
        shot = Frame();
        EXPECT_EQ(Stats().meshUploads, 0) << "frame " << frame << " after the first";
        ExpectNear(PixelAt(shot, right), {1, 0, 0, 1});
    }

    // Marked as changed: uploaded again, once, and both show the new colour.
    square->colors.assign(4, {0, 1, 0, 1});
    square->MarkChanged();
    shot = Frame();
    EXPECT_EQ(Stats().meshUploads, 1);
    ExpectNear(PixelAt(shot, left), {0, 1, 0, 1});
    ExpectNear(PixelAt(shot, right), {0, 1, 0, 1});
    Frame();
    EXPECT_EQ(Stats().meshUploads, 0);

    // Grown without being marked: the new counts alone bring the upload, and the added triangle shows.
    square->vertices.push_back({0.5f, 1.5f, 0});
    square->colors.push_back({0, 1, 0, 1});
    square->triangles.insert(square->triangles.end(), {1, 4, 2});
    shot = Frame();
    EXPECT_EQ(Stats().meshUploads, 1);
    ExpectNear(PixelAt(shot, {1.25f, 0.9f, 0}), {0, 1, 0, 1});

    // A copy is a mesh of its own, with its own upload; the original keeps its buffers.
    Show(std::make_shared<engine::Mesh>(*square), {0, -1.5f, 0}, "Copy");
    Frame();
    EXPECT_EQ(Stats().meshUploads, 1);
    EXPECT_EQ(Stats().drawCalls, 3);
}

TEST_F(GLMeshBuffersTest, AMeshThatIsGoneGivesItsBuffersBackAtTheNextFrameAndAHiddenOneKeepsThem) {
    constexpr int64_t SQUARE_BYTES = 4 * VERTEX_BYTES + 6 * static_cast<int64_t>(sizeof(uint32_t));
    engine::SceneObject* leaving = Show(MakeSquare({1, 0, 0, 1}), {-1, 0, 0}, "Leaving");
    engine::SceneObject* hidden = Show(MakeSquare({0, 1, 0, 1}), {1, 0, 0}, "Hidden");
    Show(MakeSquare({0, 0, 1, 1}), {0, 1.5f, 0}, "Staying");
    Frame();
    EXPECT_EQ(Stats().meshBufferBytes, 3 * SQUARE_BYTES);

    // Its only holder destroyed, the first square's mesh is freed at the end of the frame; the second is
    // only switched off and stays alive.
    eng->Destroy(leaving);
    hidden->SetActive(false);
    Frame();
    Frame();
    EXPECT_EQ(Stats().meshBufferBytes, 2 * SQUARE_BYTES) << "the hidden mesh may show again";

    hidden->SetActive(true);
    const engine::Texture shot = Frame();
    EXPECT_EQ(Stats().meshUploads, 0) << "shown again from the buffers it kept";
    ExpectNear(PixelAt(shot, {1, 0, 0}), {0, 1, 0, 1});
    ExpectNear(PixelAt(shot, {-1, 0, 0}), BACKGROUND);
}

TEST_F(GLMeshBuffersTest, ASkinnedMeshStreamsItsVerticesEachFrameAndUploadsItsTrianglesOnce) {
    engine::SceneObject* body = eng->CreateObject("Body");
    engine::SceneObject* bone = eng->CreateObject("Bone");
    engine::MeshPtr mesh = MakeSquare({1, 0, 0, 1});
    mesh->boneWeights.assign(mesh->vertices.size(), engine::BoneWeight{});
    mesh->bindposes = {engine::Matrix4{1}};
    auto* skinned = body->AddComponent<engine::SkinnedMeshRenderer>();
    skinned->SetSharedMesh(mesh);
    skinned->SetBones({&bone->GetTransform()});
    skinned->SetSharedMaterial(std::make_shared<engine::Material>("Unlit/Color"));

    // The bone carries the square from side to side; every frame shows it where the bone is now, so no
    // frame draws from vertices the rasteriser was still reading, nor from stale ones.
    const std::vector<Vector3> path = {{-1, 0, 0}, {1, 0, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (size_t i = 0; i < path.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        bone->GetTransform().SetPosition(path[i]);
        const engine::Texture shot = Frame();
        EXPECT_EQ(Stats().meshUploads, 1);
        const int64_t triangleBytes = i == 0 ? 6 * static_cast<int64_t>(sizeof(uint32_t)) : 0;
        EXPECT_EQ(Stats().meshUploadBytes, 4 * VERTEX_BYTES + triangleBytes) << "the triangles went up once";
        ExpectNear(PixelAt(shot, path[i]), {1, 0, 0, 1});
        const Vector3 before = i > 0 ? path[i - 1] : path[i] + Vector3{0, 2, 0};
        ExpectNear(PixelAt(shot, before), BACKGROUND);
    }
}

TEST_F(GLMeshBuffersTest, ATextureChangedEveryFrameShowsItsNewestPixelsAndIsUploadedOncePerChange) {
    engine::SceneObject* square = Show(MakeSquare(Color::White()), {0, 0, 0});
    auto texture = std::make_shared<engine::Texture>("Paint", 8, 8, Color32{255, 0, 0, 255});
    texture->Apply();
    square->GetComponent<engine::MeshRenderer>()->SharedMaterial()->SetMainTexture(texture);
    // Painted anew every frame, while the frames before may still be drawn from the old pixels.
    const std::vector<Color32> paints = {
        {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    for (const Color32 paint : paints) {
        texture->Fill(paint);
        texture->Apply();
        const engine::Texture shot = Frame();
        EXPECT_EQ(Stats().textureUploads, 1);
        ExpectNear(PixelAt(shot, {0, 0, 0}), paint.ToColor());
    }
    const engine::Texture shot = Frame();
    EXPECT_EQ(Stats().textureUploads, 0) << "unchanged, it stays as it is";
    ExpectNear(PixelAt(shot, {0, 0, 0}), paints.back().ToColor());
    // A new size takes new storage.
    texture->Reinitialize(16, 4, {255, 255, 255, 255});
    texture->Apply();
    ExpectNear(PixelAt(Frame(), {0, 0, 0}), Color::White());
}

struct FacingCase {
    const char* name;
    float yaw;     // degrees about y: 180 turns the square's front away from the camera
    float scaleX;  // −1 mirrors it, which turns its winding round on the screen
    bool classic;  // drawn the classic way, both sides of everything
    bool visible;
};

class GLFacingTest : public GLMeshBuffersTest, public testing::WithParamInterface<FacingCase> {};

TEST_P(GLFacingTest, AnOpaqueMeshShowsOnlyTheSideItsOutsideFacesTheCameraFrom) {
    const FacingCase& c = GetParam();
    renderer->SetClassicPath(c.classic);
    engine::SceneObject* square = Show(MakeSquare({1, 0, 0, 1}), {0, 0, 0});
    square->GetTransform().SetRotation(engine::math::Euler(0, c.yaw, 0));
    square->GetTransform().SetLocalScale({c.scaleX, 1, 1});
    const engine::Texture shot = Frame();
    ExpectNear(PixelAt(shot, {0, 0, 0}), c.visible ? Color{1, 0, 0, 1} : BACKGROUND);
}

INSTANTIATE_TEST_SUITE_P(Cases, GLFacingTest,
                         testing::Values(FacingCase{"Facing", 0, 1, false, true},
                                         FacingCase{"TurnedAway", 180, 1, false, false},
                                         FacingCase{"MirroredFacing", 0, -1, false, true},
                                         FacingCase{"MirroredTurnedAway", 180, -1, false, false},
                                         FacingCase{"ClassicTurnedAway", 180, 1, true, true}),
                         [](const testing::TestParamInfo<FacingCase>& info) { return info.param.name; });

}  // namespace
