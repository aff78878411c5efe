// Frames drawn by the GL renderer in an offscreen window, read back and checked pixel by pixel.

#include "support/RunProgram.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/fx/ParticleSystem.h>
#include <engine/render/Camera.h>
#include <engine/render/Material.h>
#include <engine/render/Mesh.h>
#include <engine/render/RenderSettings.h>
#include <engine/render/Renderer.h>
#include <engine/render/SkinnedMeshRenderer.h>
#include <engine/render/Texture.h>
#include <engine/render/gl/GLRenderer.h>
#include <engine/render/gl/Screenshot.h>
#include <engine/render/gl/Window.h>

#include <SDL2/SDL.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include "support/GLWindowFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stb/stb_image.h>
#include <string>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// Asked by the leak checker before its final check (one definition for the whole test program).
extern "C" int __lsan_is_turned_off() { return testsupport::g_glOpenedInThisProcess ? 1 : 0; }
#endif

namespace {

using engine::Color;
using engine::Color32;
using engine::Vector3;

constexpr int WIDTH = 540;
constexpr int HEIGHT = 960;
constexpr Color BACKGROUND = testsupport::GL_BACKGROUND;
const Color SPHERE_RED{1, 0, 0, 1};

// A UV sphere of radius 1 with outward normals, clockwise seen from outside.
engine::MeshPtr MakeSphere(int rings = 24, int segments = 32) {
    auto mesh = std::make_shared<engine::Mesh>();
    for (int r = 0; r <= rings; ++r) {
        const float theta = static_cast<float>(M_PI) * r / rings;
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2 * static_cast<float>(M_PI) * s / segments;
            const Vector3 n{std::sin(theta) * std::cos(phi), std::cos(theta),
                            std::sin(theta) * std::sin(phi)};
            mesh->vertices.push_back(n);
            mesh->normals.push_back(n);
            mesh->uv.push_back({static_cast<float>(s) / segments, 1.0f - static_cast<float>(r) / rings});
        }
    }
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const uint32_t a = r * (segments + 1) + s, b = a + segments + 1;
            mesh->triangles.insert(mesh->triangles.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    }
    mesh->RecalculateBounds();
    return mesh;
}

using testsupport::Channel;

// An offscreen window, an engine drawing into it, a main camera at z = −5 looking at the origin.
class GLRenderTest : public testsupport::GLWindowTest {
protected:
    void SetUp() override {
        GLWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        engine::RenderSettings::SetAmbientLight({0.2f, 0.2f, 0.2f, 1});
        engine::RenderSettings::SetAmbientIntensity(1);
        renderer->SetKeyLight({0, 0, 1}, {0.6f, 0.6f, 0.6f, 1});  // straight away from the camera
    }

    engine::MeshRenderer* AddSphere(Vector3 position, Color color, float scale = 1) {
        engine::SceneObject* object = eng->CreateObject("Sphere");
        object->GetTransform().SetPosition(position);
        object->GetTransform().SetLocalScale(Vector3{scale});
        object->AddComponent<engine::MeshFilter>()->SetSharedMesh(MakeSphere());
        auto* meshRenderer = object->AddComponent<engine::MeshRenderer>();
        auto material = std::make_shared<engine::Material>();
        material->SetColor(color);
        meshRenderer->SetSharedMaterial(material);
        return meshRenderer;
    }

    Color32 PixelAt(const engine::Texture& shot, Vector3 world) const {
        const Vector3 screen = camera->WorldToScreenPoint(world);
        return shot.GetPixel32(static_cast<int>(screen.x), static_cast<int>(screen.y));
    }
};

TEST_F(GLRenderTest, ASphereInFrontOfTheCameraIsDrawnLitOverTheClearColour) {
    AddSphere({0, 0, 0}, SPHERE_RED);
    const engine::Texture shot = Frame();
    ASSERT_EQ(shot.Width(), WIDTH);
    ASSERT_EQ(shot.Height(), HEIGHT);
    EXPECT_EQ(engine::Screen::Width(), WIDTH);

    // The centre faces the camera and the key light: ambient 0.2 plus 0.6 of the light.
    ExpectNear(PixelAt(shot, {0, 0, 0}), {0.8f, 0, 0, 1});
    // The corners and the sides of the screen keep the camera's background.
    for (Color32 corner : {shot.GetPixel32(0, 0), shot.GetPixel32(WIDTH - 1, HEIGHT - 1),
                           shot.GetPixel32(5, HEIGHT / 2), shot.GetPixel32(WIDTH - 5, HEIGHT / 2)})
        ExpectNear(corner, BACKGROUND, 1);
    // Light falls off towards the rim, where the surface turns away from the light.
    const Color32 nearRim = PixelAt(shot, {0.97f, 0, -0.2f});
    EXPECT_LT(nearRim.r, PixelAt(shot, {0, 0, 0}).r - 40);
    EXPECT_GT(nearRim.r, Channel(0.2f) - 4);  // never darker than the ambient light
    EXPECT_GE(renderer->LastFrame().drawCalls, 1);
}

TEST_F(GLRenderTest, TheMouseIsTheFingerAndEscapeTheBackKey) {
    auto push = [](Uint32 type, int x, int y) {
        SDL_Event event{};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
        event.motion.x = x;
        event.motion.y = y;
        SDL_PushEvent(&event);
    };
    auto frame = [&] {
        window->PollEvents();
        eng->RunFrame(1.0f / 60.0f);
    };
    push(SDL_MOUSEBUTTONDOWN, 100, 200);  // window units, from the top left
    frame();
    EXPECT_TRUE(engine::Input::GetPointerDown());
    EXPECT_NEAR(engine::Input::PointerPosition().x, 100.5f, 0.01f);
    EXPECT_NEAR(engine::Input::PointerPosition().y, HEIGHT - 200.5f, 0.01f);  // pixels from the bottom

    push(SDL_MOUSEMOTION, 300, 700);
    frame();
    EXPECT_TRUE(engine::Input::GetPointer());
    EXPECT_NEAR(engine::Input::PointerDelta().x, 200, 0.01f);
    EXPECT_NEAR(engine::Input::PointerDelta().y, -500, 0.01f);

    push(SDL_MOUSEBUTTONUP, 300, 700);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&key);
    frame();
    EXPECT_TRUE(engine::Input::GetPointerUp());
    EXPECT_TRUE(engine::Input::GetBackKeyDown());
    frame();
    EXPECT_FALSE(engine::Input::GetBackKeyDown());  // once per press

    // A click quicker than a frame: down in one frame, up in the next, nothing lost.
    push(SDL_MOUSEBUTTONDOWN, 50, 60);
    push(SDL_MOUSEBUTTONUP, 50, 60);
    frame();
    EXPECT_TRUE(engine::Input::GetPointerDown());
    EXPECT_NEAR(engine::Input::PointerPosition().x, 50.5f, 0.01f);
    frame();
    EXPECT_TRUE(engine::Input::GetPointerUp());
    frame();
    EXPECT_FALSE(engine::Input::GetPointer());
}

TEST_F(GLRenderTest, AMinimisedWindowSaysSoUntilItIsRestored) {
    auto push = [](Uint8 what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        SDL_PushEvent(&event);
    };
    push(SDL_WINDOWEVENT_MINIMIZED);
    window->PollEvents();
    EXPECT_TRUE(window->IsMinimized());
    push(SDL_WINDOWEVENT_RESTORED);
    window->PollEvents();
    EXPECT_FALSE(window->IsMinimized());
}

TEST_F(GLRenderTest, EachMaterialShowsItsColourTheWayItsShaderAsks) {
    struct Case {
        const char* shader;
        Color32 texel;
        Color expected;  // at the centre, facing the camera and the key light
    };
    const Case cases[] = {
        {"Standard", {255, 255, 255, 255}, {0.8f, 0, 0, 1}},              // ambient 0.2 + key light 0.6
        {"Unlit/Color", {255, 255, 255, 255}, {1, 0, 0, 1}},              // colour and texture only
        {"Unlit/Color", {255, 255, 255, 128}, {0.55f, 0.15f, 0.25f, 1}},  // half-transparent texels blend
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shader) + " alpha " + std::to_string(c.texel.a));
        engine::MeshRenderer* sphere = AddSphere({0, 0, 0}, SPHERE_RED);
        sphere->SharedMaterial()->SetShaderName(c.shader);
        sphere->SharedMaterial()->SetMainTexture(std::make_shared<engine::Texture>("Texel", 2, 2, c.texel));
        ExpectNear(PixelAt(Frame(), {0, 0, 0}), c.expected, 6);
        eng->Destroy(&sphere->Object());
        eng->FlushDestroyed();
    }
}

TEST_F(GLRenderTest, WhatTheCameraDoesNotSeeLeavesTheBackground) {
    struct Case {
        const char* what;
        Vector3 position;
        bool hiddenLayer;
        bool inactive;
    };
    const Case cases[] = {{"behind the camera", {0, 0, -8}, false, false},
                          {"on a layer the camera culls", {0, 0, 0}, true, false},
                          {"on an inactive object", {0, 0, 0}, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::MeshRenderer* sphere = AddSphere(c.position, SPHERE_RED);
        if (c.hiddenLayer) {
            sphere->Object().SetLayer(5);
            camera->SetCullingMask(~(1u << 5));
        }
        if (c.inactive) sphere->Object().SetActive(false);
        const engine::Texture shot = Frame();
        ExpectNear(shot.GetPixel32(WIDTH / 2, HEIGHT / 2), BACKGROUND, 1);
        camera->SetCullingMask(0xFFFFFFFFu);
        eng->Destroy(&sphere->Object());
        eng->FlushDestroyed();
    }
}

TEST_F(GLRenderTest, AHalfTransparentSphereBlendsOverTheOpaqueOneBehindIt) {
    AddSphere({0, 0, 2}, {0, 0, 1, 1}, 1.5f);                                    // opaque blue, behind
    engine::MeshRenderer* front = AddSphere({0, 0, -1}, {1, 0, 0, 0.5f}, 0.5f);  // made first-drawn last
    (void)front;
    renderer->SetKeyLight({0, 0, 1}, {0.8f, 0.8f, 0.8f, 1});
    engine::RenderSettings::SetAmbientLight({0, 0, 0, 1});
    const engine::Texture shot = Frame();
    // Both centres face the light head on: half of the red over the full blue.
    ExpectNear(PixelAt(shot, {0, 0, -1.5f}), {0.4f, 0, 0.4f, 1}, 6);
}

TEST_F(GLRenderTest, TheMainTextureIsUploadedAgainAfterApply) {
    engine::MeshRenderer* sphere = AddSphere({0, 0, 0}, Color::White());
    auto texture = std::make_shared<engine::Texture>("Skin", 4, 4, Color32{0, 255, 0, 255});
    sphere->SharedMaterial()->SetMainTexture(texture);
    renderer->SetKeyLight({0, 0, 1}, {0.8f, 0.8f, 0.8f, 1});
    ExpectNear(PixelAt(Frame(), {0, 0, 0}), {0, 1, 0, 1});

    texture->Fill({255, 255, 0, 255});
    texture->Apply();
    ExpectNear(PixelAt(Frame(), {0, 0, 0}), {1, 1, 0, 1});
}

TEST_F(GLRenderTest, ANormalMapTurnsTheLightingOfTheSurfaceAndAFlatOneChangesNothing) {
    engine::MeshRenderer* sphere = AddSphere({0, 0, 0}, Color::White());
    renderer->SetKeyLight({0, 0, 1}, {0.8f, 0.8f, 0.8f, 1});  // straight at the sphere's middle
    const Color32 plain = PixelAt(Frame(), {0, 0, 0});
    // A flat map (every normal straight out of the surface) lights exactly as no map does.
    auto flat = std::make_shared<engine::Texture>("Flat", 4, 4, Color32{128, 128, 255, 255});
    sphere->SharedMaterial()->SetTexture(engine::Material::BUMP_MAP, flat);
    ExpectNear(PixelAt(Frame(), {0, 0, 0}), plain.ToColor(), 3);
    // A map tilting every normal well away from the surface's darkens the middle that faced the light.
    auto tilted = std::make_shared<engine::Texture>("Tilted", 4, 4, Color32{240, 128, 150, 255});
    sphere->SharedMaterial()->SetTexture(engine::Material::BUMP_MAP, tilted);
    EXPECT_LT(PixelAt(Frame(), {0, 0, 0}).r + 40, plain.r);
}

TEST_F(GLRenderTest, LinearFogBlendsTowardsTheFogColourWithDistance) {
    AddSphere({0, 0, 0}, SPHERE_RED);
    engine::RenderSettings::SetFog(true);
    engine::RenderSettings::SetFogMode(engine::FogMode::Linear);
    engine::RenderSettings::SetFogColor({0, 1, 0, 1});
    engine::RenderSettings::SetFogStartDistance(2);
    engine::RenderSettings::SetFogEndDistance(6);
    // The front of the sphere is 4 units along the camera's forward: half fogged.
    ExpectNear(PixelAt(Frame(), {0, 0, 0}), {0.4f, 0.5f, 0, 1}, 6);
}

// A renderer builds its shaders where they are first needed: frames that only clear build none, and the
// first frame that draws builds them then, in the middle of a run, and draws as one built at once does.
TEST_F(GLRenderTest, ARendererWhoseFirstFramesOnlyClearedDrawsItsFirstMeshAndWarmsUpAfterwards) {
    renderer.reset();
    renderer = std::make_unique<engine::GLRenderer>(*eng);  // not asked IsValid: nothing built yet
    renderer->SetKeyLight({0, 0, 1}, {0.6f, 0.6f, 0.6f, 1});
    for (int i = 0; i < 3; ++i) {
        const engine::Texture cleared = Frame();
        ExpectNear(cleared.GetPixel32(WIDTH / 2, HEIGHT / 2), BACKGROUND, 1);
    }
    AddSphere({0, 0, 0}, SPHERE_RED);
    ExpectNear(PixelAt(Frame(), {0, 0, 0}), {0.8f, 0, 0, 1});
    int calls = 1;
    while (!renderer->WarmUp(1)) ASSERT_LT(++calls, 100) << "the variants run out";
    EXPECT_TRUE(renderer->IsValid());
    ExpectNear(PixelAt(Frame(), {0, 0, 0}), {0.8f, 0, 0, 1});
}

TEST_F(GLRenderTest, ARendererSetNotToDrawLeavesThePictureAsItWasUntilItIsSetToDrawAgain) {
    engine::MeshRenderer* sphere = AddSphere({0, 0, 0}, SPHERE_RED);
    ExpectNear(PixelAt(Frame(), {0, 0, 0}), {0.8f, 0, 0, 1});
    renderer->SetDrawing(false);
    sphere->SharedMaterial()->SetColor({0, 1, 0, 1});
    for (int i = 0; i < 3; ++i) {
        ExpectNear(PixelAt(Frame(), {0, 0, 0}), {0.8f, 0, 0, 1});
        EXPECT_EQ(renderer->LastFrame().drawCalls, 0);
        EXPECT_EQ(renderer->LastFrame().cameras, 0);
    }
    renderer->SetDrawing(true);
    ExpectNear(PixelAt(Frame(), {0, 0, 0}), {0, 0.8f, 0, 1});
    EXPECT_EQ(renderer->LastFrame().drawCalls, 1);
}

TEST_F(GLRenderTest, AShaderFirstNeededAfterTheWarmUpLetTheCompilerGoIsStillBuiltAndDraws) {
    AddSphere({0, 0, 0}, SPHERE_RED);
    Frame();
    int calls = 1;
    while (!renderer->WarmUp(1)) ASSERT_LT(++calls, 100) << "the variants run out";
    // Exponential fog is no variant the warm-up builds: its program is compiled now.
    engine::RenderSettings::SetFog(true);
    engine::RenderSettings::SetFogMode(engine::FogMode::Exponential);
    engine::RenderSettings::SetFogColor({0, 1, 0, 1});
    engine::RenderSettings::SetFogDensity(std::log(2.0f) / 4);  // half fogged at the sphere's front
    const engine::Texture shot = Frame();
    EXPECT_EQ(renderer->LastFrame().glError, 0u);
    ExpectNear(PixelAt(shot, {0, 0, 0}), {0.4f, 0.5f, 0, 1}, 6);
}

TEST_F(GLRenderTest, ASkinnedMeshIsDrawnWhereItsBonesPutIt) {
    engine::SceneObject* body = eng->CreateObject("Body");
    engine::SceneObject* bone = eng->CreateObject("Bone");
    bone->GetTransform().SetPosition({0.8f, 1.2f, 0});
    auto mesh = MakeSphere();
    mesh->boneWeights.assign(mesh->vertices.size(), engine::BoneWeight{});
    mesh->bindposes = {engine::Matrix4{1}};
    auto* skinned = body->AddComponent<engine::SkinnedMeshRenderer>();
    skinned->SetSharedMesh(mesh);
    skinned->SetBones({&bone->GetTransform()});
    auto material = std::make_shared<engine::Material>();
    material->SetColor(SPHERE_RED);
    skinned->SetSharedMaterial(material);

    const engine::Texture shot = Frame();
    // The bone carries the whole sphere up and to the right; where it would be unskinned stays empty.
    EXPECT_GT(PixelAt(shot, {0.8f, 1.2f, -0.99f}).r, 150);
    ExpectNear(PixelAt(shot, {0, 0, 0}), BACKGROUND, 1);
}

TEST_F(GLRenderTest, AParticleIsASoftQuadFacingTheCamera) {
    engine::SceneObject* object = eng->CreateObject("Sparks");
    object->GetTransform().SetPosition({0, 0, 0});
    object->GetTransform().SetRotation(engine::math::Euler(0, 60, 0));  // faces away: the quad must not
    auto* system = object->AddComponent<engine::ParticleSystem>();
    system->Main().playOnAwake = false;
    system->Main().startSpeed = 0;
    system->Main().startSize = 2;
    system->Main().startColor = engine::MinMaxColor(Color::White());
    system->Shape().enabled = false;
    system->Emission().enabled = false;
    system->Emit(1);
    const engine::Texture shot = Frame();
    ExpectNear(PixelAt(shot, {0, 0, 0}), Color::White(), 8);  // opaque in the middle
    const Color32 halfway = PixelAt(shot, {0.5f, 0, 0});
    EXPECT_GT(halfway.r, Channel(BACKGROUND.r) + 20);  // fading towards the rim
    EXPECT_LT(halfway.r, 240);
    ExpectNear(PixelAt(shot, {0.99f, 0.99f, 0}), BACKGROUND, 3);  // the quad's corner is clear
}

TEST_F(GLRenderTest, AScreenshotIsWrittenAsAPngOfTheScreenUpsideUp) {
    AddSphere({0, 2, 0}, SPHERE_RED, 0.5f);  // above the middle of the screen
    eng->RunFrame(1.0f / 60.0f);
    testsupport::TempDir dir;
    const std::filesystem::path& folder = dir.Path();
    const std::filesystem::path path = engine::NextScreenshotPath(folder);
    EXPECT_EQ(path.filename(), "screenshot-1.png");
    ASSERT_TRUE(engine::SaveScreenshot(path));
    EXPECT_EQ(engine::NextScreenshotPath(folder).filename(), "screenshot-2.png");

    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, WIDTH);
    EXPECT_EQ(h, HEIGHT);
    const Vector3 screen = camera->WorldToScreenPoint({0, 2, 0});
    const int row = HEIGHT - 1 - static_cast<int>(screen.y);  // PNG rows start at the top
    const unsigned char* centre = data + (static_cast<size_t>(row) * w + static_cast<int>(screen.x)) * 4;
    EXPECT_GT(centre[0], 150);
    EXPECT_LT(centre[2], 30);
    const unsigned char* topLeft = data;
    EXPECT_NEAR(topLeft[2], Channel(BACKGROUND.b), 1);
    stbi_image_free(data);
}

TEST_F(GLRenderTest, AFlashCoversThePictureAtOnceAndFadesOutOverItsTimeInFrontOfEverything) {
    AddSphere({0, 0, 0}, SPHERE_RED, 0.5f);
    const engine::Color32 sphereBefore = PixelAt(Frame(), {0, 0, 0});
    renderer->Flash(Color::White(), 0.3f);  // 18 frames at 60 a second
    std::vector<int> corner, sphere;        // the blue channel of each over the fade: white has it full
    for (int frame = 0; frame < 24; ++frame) {
        const engine::Texture shot = Frame();
        corner.push_back(shot.GetPixel32(2, 2).b);
        sphere.push_back(PixelAt(shot, {0, 0, 0}).b);
    }
    EXPECT_GE(corner.front(), 250) << "the first frame after it is white";
    EXPECT_GE(sphere.front(), 250) << "over the scene's objects too";
    for (size_t i = 1; i < corner.size(); ++i) EXPECT_LE(corner[i], corner[i - 1]) << i;
    EXPECT_GT(corner[5], Channel(BACKGROUND.b) + 20) << "still bright a tenth of a second in";
    EXPECT_EQ(corner.back(), Channel(BACKGROUND.b)) << "gone once its time is over";
    EXPECT_EQ(sphere.back(), sphereBefore.b);
}

TEST_F(GLRenderTest, ReadingPixelsWithNoRenderTextureActiveReadsTheDrawnScreen) {
    camera->SetBackgroundColor({1, 0.2f, 0.2f, 1});
    AddSphere({0, 0, 0}, {0, 0, 1, 1}, 0.5f);
    eng->RunFrame(1.0f / 60.0f);
    const Vector3 middle = camera->WorldToScreenPoint({0, 0, 0});
    engine::Texture copy("Copy", 3, 1);
    // A block hanging over the left edge: its on-screen part lands where it belongs, the rest stays.
    ASSERT_TRUE(copy.ReadPixels({-1, 0, 2, 1}, 0, 0));
    EXPECT_EQ(copy.GetPixel32(0, 0), engine::Color32{});
    EXPECT_EQ(copy.GetPixel32(1, 0), (engine::Color32{255, 51, 51, 255}));
    ASSERT_TRUE(copy.ReadPixels({static_cast<int>(middle.x), static_cast<int>(middle.y), 1, 1}, 2, 0));
    EXPECT_GT(copy.GetPixel32(2, 0).b, 100) << "the sphere in the middle";
    EXPECT_LT(copy.GetPixel32(2, 0).r, 60);
}

TEST(GLWindow, BothBuffersShowTheOpeningColourBeforeAnyFrameIsDrawn) {
    SNUBBLE_GL_LEAK_CHECK_OFF();
    testsupport::g_glOpenedInThisProcess = true;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::WindowConfig config;
    config.hidden = true;
    config.clearColor = {0.72f, 0.86f, 0.93f, 1};
    engine::Window::OpenResult opened = engine::Window::Open(config);
    if (!opened.window) {
        SNUBBLE_GL_LEAK_CHECK_ON();
        GTEST_SKIP() << "no GL context can be made here: " << opened.error;
    }
    for (int swap = 0; swap < 2; ++swap) {
        SCOPED_TRACE(swap);
        engine::Texture shot("Opening", 1, 1);
        ASSERT_TRUE(engine::ReadScreenPixels(shot));
        for (const auto& [x, y] : {std::pair{0, 0},
                                   {shot.Width() / 2, shot.Height() / 2},
                                   {shot.Width() - 1, shot.Height() - 1}}) {
            const engine::Color32 pixel = shot.GetPixel32(x, y);
            EXPECT_NEAR(pixel.r, Channel(0.72f), 1);
            EXPECT_NEAR(pixel.g, Channel(0.86f), 1);
            EXPECT_NEAR(pixel.b, Channel(0.93f), 1);
        }
        opened.window->SwapBuffers();
    }
    opened.window.reset();
    SNUBBLE_GL_LEAK_CHECK_ON();
}

TEST(GLScreenshot, TheGameWritesItsLastWindowedFrameWhenItsFramesRunOut) {
    testsupport::TempDir dir;
    const std::filesystem::path shot = dir.Path() / "last.png";
#if defined(__SANITIZE_ADDRESS__)
    const std::string leakCheck = "LSAN_OPTIONS=detect_leaks=0 ";  // the GL driver's own blocks, as above
#else
    const std::string leakCheck;
#endif
    const testsupport::ProgramRun run = testsupport::RunProgram(
        leakCheck + "SDL_VIDEODRIVER=offscreen " + SNUBBLE_BINARY_PATH,
        "--frames 120 --seed 1 --data-dir " + testsupport::ShellQuote(dir.Path().string()) +
            " --screenshot " + testsupport::ShellQuote(shot.string()));
    if (run.output.find("no window") != std::string::npos) GTEST_SKIP() << "no GL context can be made here";
    ASSERT_EQ(run.status, 0) << run.output;
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(shot.string().c_str(), &w, &h, &channels, 4);
    ASSERT_NE(data, nullptr) << run.output;
    EXPECT_EQ(w, WIDTH);
    EXPECT_EQ(h, HEIGHT);
    bool varied = false;  // the level is drawn by then, not one flat clear colour
    for (int i = 1; i < w * h && !varied; ++i) varied = std::memcmp(data, data + i * 4, 3) != 0;
    EXPECT_TRUE(varied);
    stbi_image_free(data);
}

TEST(GLScreenshot, WritingIntoAMissingFolderFailsWithAReason) {
    engine::Texture texture("T", 2, 2, {1, 2, 3, 255});
    std::string error;
    EXPECT_FALSE(engine::WritePng(texture, "/nonexistent-folder/x/shot.png", &error));
    EXPECT_NE(error.find("shot.png"), std::string::npos);
}

}  // namespace

TEST_F(GLRenderTest, WarmingUpBuildsEveryVariantAheadAndLeavesTheNextFramesAsTheyWere) {
    AddSphere({0, 0, 0}, SPHERE_RED);
    AddSphere({0, 0, -1}, {1, 0, 0, 0.5f}, 0.5f);  // a blended one in front
    const engine::Texture before = Frame();
    int calls = 1;
    while (!renderer->WarmUp(1)) ASSERT_LT(++calls, 100) << "the variants run out";
    EXPECT_GT(calls, 5) << "one variant a call";
    EXPECT_TRUE(renderer->WarmUp(1)) << "nothing is left to build";
    // Its pixels are cleared by the next frame and its GL state is undone: the frames draw as before.
    const engine::Texture after = Frame();
    EXPECT_EQ(renderer->LastFrame().glError, 0u);
    EXPECT_EQ(after.Pixels(), before.Pixels());
}
