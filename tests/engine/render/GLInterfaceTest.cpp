// The interface drawn by the GL renderer over the 3D scene, read back from an offscreen window.

#include "scenes/InterfaceBuild.h"
#include "support/GLWindowFixture.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/render/Camera.h>
#include <engine/render/Material.h>
#include <engine/render/Mesh.h>
#include <engine/render/RenderSettings.h>
#include <engine/render/Renderer.h>
#include <engine/render/Texture.h>
#include <engine/render/gl/GLRenderer.h>
#include <engine/render/gl/Screenshot.h>
#include <engine/render/gl/Window.h>
#include <engine/ui/Button.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/Image.h>
#include <engine/ui/Label.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Sprite.h>
#include <engine/ui/TextRaster.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using engine::Color;
using engine::Color32;
using engine::Vector2;

constexpr int WIDTH = 540;
constexpr int HEIGHT = 960;
// Pixel (270, 480), where the camera's view axis meets the screen; the tests sample relative to
// it.
const Vector2 CENTRE{WIDTH / 2.0f, HEIGHT / 2.0f};
constexpr Color BACKGROUND = testsupport::GL_BACKGROUND;
const Color SCENE_GREEN{0, 1, 0, 1};
const Color RED{1, 0, 0, 1};

using testsupport::Channel;

// A camera-facing square of side 2 at the origin: a flat colour in the middle of the screen.
engine::MeshPtr MakeSquare() {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->vertices = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    mesh->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Both triangles share the diagonal from corner 0 to corner 2 and wind the same way, so they
    // face the same side.
    mesh->triangles = {0, 1, 2, 0, 2, 3};
    // The bounds are derived from the vertices, so this has to follow their assignment.
    mesh->RecalculateBounds();
    return mesh;
}

// Every texel has the same colour and the sprite spans the whole texture, so a sample gives that
// colour wherever it falls and however it is filtered.
engine::SpritePtr SolidSprite(Color32 texel) {
    auto texture = std::make_shared<engine::Texture>("Solid", 4, 4, texel);
    return engine::Sprite::Create("Solid", texture, {0, 0, 4, 4});
}

// An offscreen window and an engine drawing into it; a camera at z = −5 looking at the origin.
class GLInterfaceTest : public testsupport::GLWindowTest {
protected:
    // Interface colours are drawn exactly: a tighter tolerance than the lit scene's.
    static void ExpectNear(Color32 actual, Color expected, int tolerance = 3) {
        // This overload hides the base one, so the call must be qualified; without the class name
        // it would call itself without end.
        GLWindowTest::ExpectNear(actual, expected, tolerance);
    }

    // The 3D scene the interface draws over: an unlit green square around the screen's centre.
    void AddScene() {
        engine::SceneObject* object = eng->CreateObject("Square");
        object->AddComponent<engine::MeshFilter>()->SetSharedMesh(MakeSquare());
        auto* meshRenderer = object->AddComponent<engine::MeshRenderer>();
        auto material = std::make_shared<engine::Material>();
        material->SetColor(SCENE_GREEN);
        // An unlit shader keeps the square at its plain colour, so the tests can compare pixels
        // with SCENE_GREEN without accounting for lights.
        material->SetShaderName("Unlit/Color");
        meshRenderer->SetSharedMaterial(material);
    }

    // The render mode is left at its default, which the tests use as a screen overlay; those that
    // need a camera canvas switch it afterwards. The engine owns the object, so a test that loops
    // over cases removes it with DestroyNow.
    engine::Canvas* MakeCanvas(const std::string& name, int sortingOrder = 0) {
        engine::RectTransform* rect = engine::RectTransform::Create(name);
        auto* canvas = rect->Object().AddComponent<engine::Canvas>();
        canvas->SetSortingOrder(sortingOrder);
        return canvas;
    }

    // An image of size pixels centred on the canvas' centre, offset by position.
    engine::Image* MakeImage(engine::Component& parent, Color color, Vector2 size = {100, 100},
                             Vector2 position = {0, 0}) {
        engine::RectTransform* rect = engine::RectTransform::Create("Image", &parent.GetTransform());
        rect->SetAnchoredPosition(position);
        rect->SetSizeDelta(size);
        auto* image = rect->Object().AddComponent<engine::Image>();
        image->SetColor(color);
        return image;
    }

    // Fractions are cut off, and y grows upwards from the bottom row, matching the interface's own
    // coordinates. The pixel must lie within the picture.
    static Color32 At(const engine::Texture& shot, Vector2 pixel) {
        return shot.GetPixel32(static_cast<int>(pixel.x), static_cast<int>(pixel.y));
    }

    // Destroy only queues the object; flushing removes it at once, so the next Frame no longer
    // draws it.
    void DestroyNow(engine::Component& component) {
        eng->Destroy(&component.Object());
        eng->FlushDestroyed();
    }
};

TEST_F(GLInterfaceTest, AnOverlayImageCoversTheSceneOnlyWithinItsRect) {
    AddScene();
    const engine::Texture before = Frame();
    ExpectNear(At(before, CENTRE), SCENE_GREEN);
    // The batch count covers the interface alone: the square has been drawn, yet the count is
    // zero.
    EXPECT_EQ(renderer->LastFrame().interfaceBatches, 0);

    struct Case {
        const char* what;
        Color color;
        Color32 texel;  // of the image's sprite; opaque white with no sprite
        bool sprite;
    };
    // Tint and texel multiply per channel, so all the cases must end in the same red: yellow (1,
    // 1, 0) times magenta (1, 0, 1) gives (1, 0, 0).
    const Case cases[] = {{"flat red, no sprite", RED, {255, 255, 255, 255}, false},
                          {"white over a red texture", Color::White(), {255, 0, 0, 255}, true},
                          {"yellow tint over a magenta texture", {1, 1, 0, 1}, {255, 0, 255, 255}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Canvas* canvas = MakeCanvas("Overlay");
        engine::Image* image = MakeImage(*canvas, c.color);
        if (c.sprite) image->SetSprite(SolidSprite(c.texel));
        const engine::Texture shot = Frame();
        ExpectNear(At(shot, CENTRE), RED);
        ExpectNear(At(shot, CENTRE + Vector2{40, -40}), RED);        // still inside the 100 × 100 rect
        // The rect reaches 50 pixels from the centre, so 80 is outside it but still over the green
        // square.
        ExpectNear(At(shot, CENTRE + Vector2{80, 0}), SCENE_GREEN);  // beside it: the scene
        ExpectNear(At(shot, CENTRE + Vector2{0, -80}), SCENE_GREEN);
        ExpectNear(At(shot, {5, 5}), BACKGROUND, 1);  // far away: the camera's clear colour
        // One image makes one batch of a single quad, hence two triangles. The counts hold in each
        // round because the previous canvas is destroyed first.
        EXPECT_EQ(renderer->LastFrame().interfaceBatches, 1);
        EXPECT_EQ(renderer->LastFrame().interfaceTriangles, 2);
        DestroyNow(*canvas);
    }
}

TEST_F(GLInterfaceTest, AnImageTextureIsUploadedAgainAfterApply) {
    engine::Canvas* canvas = MakeCanvas("Overlay");
    engine::Image* image = MakeImage(*canvas, Color::White());
    engine::SpritePtr sprite = SolidSprite({255, 0, 0, 255});
    image->SetSprite(sprite);
    ExpectNear(At(Frame(), CENTRE), RED);

    // Fill changes only the texture's pixels in memory; the copy on the graphics card stays red
    // until Apply marks it for a new upload.
    sprite->GetTexture()->Fill({0, 0, 255, 255});
    {
        SCOPED_TRACE("pixels changed but not applied yet");
        ExpectNear(At(Frame(), CENTRE), RED);
    }
    sprite->GetTexture()->Apply();
    ExpectNear(At(Frame(), CENTRE), {0, 0, 1, 1});
}

TEST_F(GLInterfaceTest, TheCanvasSortedLaterDrawsOnTop) {
    // The canvas with the higher order is created first, so creation order alone would put blue on
    // top and fail the test.
    engine::Canvas* redCanvas = MakeCanvas("Red", 2);
    engine::Canvas* blueCanvas = MakeCanvas("Blue", 1);
    MakeImage(*redCanvas, RED);
    MakeImage(*blueCanvas, {0, 0, 1, 1}, {200, 200});
    const engine::Texture redOnTop = Frame();
    ExpectNear(At(redOnTop, CENTRE), RED);
    // 80 pixels out is beyond red's half width of 50 but within blue's 100.
    ExpectNear(At(redOnTop, CENTRE + Vector2{80, 0}), {0, 0, 1, 1});  // the larger blue one around it
    EXPECT_EQ(renderer->LastFrame().interfaceBatches, 2);

    // Order 3 now beats red's 2, and the change must take effect in the next frame without
    // rebuilding the canvas.
    blueCanvas->SetSortingOrder(3);
    ExpectNear(At(Frame(), CENTRE), {0, 0, 1, 1});
}

TEST_F(GLInterfaceTest, TranslucentInterfaceBlendsOverTheScene) {
    AddScene();
    struct Case {
        const char* what;
        float groupAlpha;
        float colorAlpha;
        uint8_t texelAlpha;
    };
    // The three alphas multiply, and each case halves just one of them, so each source is tested
    // by itself. The texture's 128 of 255 is about 0.502, not exactly a half.
    const Case cases[] = {{"canvas group at half alpha", 0.5f, 1, 255},
                          {"image colour at half alpha", 1, 0.5f, 255},
                          {"texture at half alpha", 1, 1, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Canvas* canvas = MakeCanvas("Overlay");
        // The group sits on the canvas object, so its alpha has to reach the image below it in the
        // hierarchy.
        canvas->Object().AddComponent<engine::CanvasGroup>()->SetAlpha(c.groupAlpha);
        engine::Image* image = MakeImage(*canvas, {1, 0, 0, c.colorAlpha});
        image->SetSprite(SolidSprite({255, 0, 0, c.texelAlpha}));
        const engine::Texture shot = Frame();
        // Blending gives 0.5 × (1, 0, 0) + 0.5 × (0, 1, 0) = (0.5, 0.5, 0).
        ExpectNear(At(shot, CENTRE), {0.5f, 0.5f, 0, 1}, 4);  // half the red over the green scene
        ExpectNear(At(shot, CENTRE + Vector2{80, 0}), SCENE_GREEN);
        DestroyNow(*canvas);
    }
}

TEST_F(GLInterfaceTest, WithoutACameraTheInterfaceStillDrawsOverTheClearedScreen) {
    DestroyNow(*camera);
    engine::Canvas* canvas = MakeCanvas("Overlay");
    MakeImage(*canvas, RED);
    const engine::Texture shot = Frame();
    ExpectNear(At(shot, CENTRE), RED);
    // With no camera there is no clear colour to apply, so the empty screen is black rather than
    // BACKGROUND.
    ExpectNear(At(shot, {5, 5}), Color::Black(), 1);
}

TEST_F(GLInterfaceTest, ACameraCanvasImageIsDrawnWhereItsCameraSeesIt) {
    AddScene();
    engine::Canvas* canvas = MakeCanvas("InFrontOfTheCamera");
    canvas->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(camera);
    // The camera stands at z = −5, so this plane lies at z = −3, in front of the square at z = 0.
    canvas->SetPlaneDistance(2);
    MakeImage(*canvas, RED, {100, 100}, {0, 200});  // above the middle of the screen
    const engine::Texture shot = Frame();
    ExpectNear(At(shot, CENTRE + Vector2{0, 200}), RED);
    // The image sits 200 pixels higher and is 100 tall, so the centre stays uncovered and shows
    // the square.
    ExpectNear(At(shot, CENTRE), SCENE_GREEN);
    ExpectNear(At(shot, {5, 5}), BACKGROUND, 1);
}

// A camera canvas lies in its camera's scene: nearer than the square it covers it, farther it shows only
// around it; an overlay still draws over both.
TEST_F(GLInterfaceTest, ACameraCanvasIsHiddenBySceneGeometryInFrontOfItsPlane) {
    const struct {
        float planeDistance;  // the square is 5 in front of the camera
        Color atCentre;
    } cases[] = {{2, RED}, {8, SCENE_GREEN}};
    // The square is added once and serves both cases; only the canvases are rebuilt in each round.
    AddScene();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.planeDistance);
        engine::Canvas* canvas = MakeCanvas("InTheScene");
        canvas->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
        canvas->SetWorldCamera(camera);
        canvas->SetPlaneDistance(c.planeDistance);
        // Filling the screen makes the image overlap the square and also reach the corner beyond
        // it, so one picture shows both the hidden and the visible part.
        MakeImage(*canvas, RED, {WIDTH, HEIGHT});  // the whole screen
        engine::Canvas* overlay = MakeCanvas("Overlay");
        MakeImage(*overlay, Color::White(), {40, 40}, {0, -300});
        const engine::Texture shot = Frame();
        ExpectNear(At(shot, CENTRE), c.atCentre);
        // The square does not reach the corner, so the canvas shows there at either distance.
        ExpectNear(At(shot, {5, 5}), RED);
        // The overlay takes no part in the depth comparison, so it is white whether the camera
        // canvas lies before or behind the square.
        ExpectNear(At(shot, CENTRE + Vector2{0, -300}), Color::White());
        DestroyNow(*canvas);
        DestroyNow(*overlay);
    }
}

TEST_F(GLInterfaceTest, ALabelPutsItsGlyphsInsideItsRect) {
    // Without the font no glyphs can be drawn, so the test is skipped rather than failed.
    if (!engine::TextRaster::IsAvailable())
        GTEST_SKIP() << "the interface font is missing: " << engine::TextRaster::FontPath();
    engine::Canvas* canvas = MakeCanvas("Overlay");
    engine::RectTransform* rect = engine::RectTransform::Create("Hello", &canvas->GetTransform());
    const Vector2 size{400, 120}, offset{0, 250};  // above the middle, so a screen drawn upside down shows
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(offset);
    auto* label = rect->Object().AddComponent<engine::Label>();
    label->SetText("HELLO");
    label->SetFontSize(80);
    label->SetColor(Color::White());
    const engine::Texture shot = Frame();

    // The rect runs from (70, 670) to (470, 790). Flipped vertically, the word would land around y
    // = 230 and be counted as outside.
    const Vector2 lo = CENTRE + offset - size / 2.0f, hi = CENTRE + offset + size / 2.0f;
    // Text is white, so one channel is enough to tell it from the background. The margin of 100
    // leaves out faint, smoothed glyph edges.
    auto inked = [&](int x, int y) { return shot.GetPixel32(x, y).r > Channel(BACKGROUND.r) + 100; };
    int inside = 0, leftHalf = 0, rightHalf = 0, outside = 0;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            if (!inked(x, y)) continue;
            // The upper bounds are exclusive, so the rect covers exactly 400 × 120 pixels.
            const bool within = x >= lo.x && x < hi.x && y >= lo.y && y < hi.y;
            (within ? inside : outside)++;
            if (within) (x < CENTRE.x ? leftHalf : rightHalf)++;
        }
    }
    EXPECT_GT(inside, 500) << "five capitals of 80 pixels leave plenty of ink";
    EXPECT_EQ(outside, 0);
    EXPECT_GT(leftHalf, 100) << "the word is spread across the rect, not one glyph";
    EXPECT_GT(rightHalf, 100);
    // Capitals have no descenders and stand below the top of the line: ink fills neither edge row.
    for (int x = static_cast<int>(lo.x); x < static_cast<int>(hi.x); ++x) {
        // These are the lowest and highest rows inside the rect, 670 and 789. Ink in either would
        // mean that the text is shifted or cut off.
        EXPECT_FALSE(inked(x, static_cast<int>(lo.y))) << x;
        EXPECT_FALSE(inked(x, static_cast<int>(hi.y) - 1)) << x;
    }
}

TEST_F(GLInterfaceTest, APageOfTheGameShowsItsButton) {
    engine::Transform& root = eng->CreateObject(InterfaceBuild::ROOT_NAME)->GetTransform();
    engine::SceneObject* page = InterfaceBuild::MakePageObject(&root, "TestPage", false);
    engine::Button* button =
        InterfaceBuild::MakeButton(&page->GetTransform(), "PlayButton", {0, -300}, {500, 200}, "");
    const engine::Texture shot = Frame();

    // Corners 0 and 2 are diagonally opposite, lower left and upper right. On this page world
    // units are screen pixels, so they serve directly as sample positions once z is dropped.
    const auto corners = button->Object().GetComponent<engine::RectTransform>()->WorldCorners();
    const Vector2 lo{corners[0]}, hi{corners[2]};
    // The scale is 540 / 1080 = 0.5, so the button's width of 500 becomes 250 pixels.
    EXPECT_NEAR(hi.x - lo.x, 250, 1) << "the page scales its 1080-wide reference to the 540-pixel screen";
    const Color32 middle = At(shot, (lo + hi) / 2.0f);
    const Color32 background{static_cast<uint8_t>(Channel(BACKGROUND.r)),
                             static_cast<uint8_t>(Channel(BACKGROUND.g)),
                             static_cast<uint8_t>(Channel(BACKGROUND.b)), 255};
    // The face's exact colour is not fixed here, so the test only asks that the three channel
    // differences add up to a clear contrast.
    const int difference = std::abs(middle.r - background.r) + std::abs(middle.g - background.g) +
                           std::abs(middle.b - background.b);
    EXPECT_GT(difference, 60) << "the button's face is drawn over the clear colour";
    ExpectNear(At(shot, {(lo.x + hi.x) / 2, hi.y + 40}), BACKGROUND, 1);  // above it: nothing
    // The face alone needs two triangles; a lower bound lets the button be made of more parts.
    EXPECT_GE(renderer->LastFrame().interfaceTriangles, 2);
}

}  // namespace
