/*
 * Checks painting into a texture at two levels. The TexturePainterStamp tests put a brush straight
 * onto a plain Texture and compare pixels with the disc's geometry and the blend formula. The
 * TexturePainterTest fixture goes the longer way: a world point or ray meets the surface's
 * collider, the hit gives a texture coordinate, and the brush is stamped there into a render
 * texture. The last tests copy that texture back into an ordinary one. Brush sizes are radii in
 * texture coordinates, so tests write pixels / SIZE.
 */
#include "support/EngineFixture.h"

#include <engine/core/Engine.h>
#include <engine/paint/TexturePainter.h>
#include <engine/physics/Collider.h>
#include <engine/render/Renderer.h>

#include <gtest/gtest.h>

#include <memory>

using namespace engine;
using testsupport::EngineTest;

namespace {

constexpr int SIZE = 64;

float AlphaAt(const Texture& texture, int x, int y) { return texture.GetPixel(x, y).a; }

// Counts a pixel with the faintest alpha as painted, so zero means that the brush left no trace at
// all.
int PaintedPixels(const Texture& texture) {
    int count = 0;
    for (const Color32& p : texture.Pixels()) count += p.a > 0 ? 1 : 0;
    return count;
}

// A unit quad in the object's xy plane facing -z, two triangles, uv from its corners.
MeshPtr MakeQuad() {
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    mesh->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The order of the corners decides the facing: for the first triangle (v2 - v0) × (v1 - v0) is
    // (0, 0, -4), pointing to -z, towards the painter. Swapping two indices would turn that
    // triangle round.
    mesh->triangles = {0, 2, 1, 0, 3, 2};
    mesh->RecalculateBounds();
    return mesh;
}

// A painted surface at z = 1 spanning x and y from -2 to 2, so uv = (world + 2) / 4, and a painter aimed
// along +z at it with a hard brush of 4 pixels' radius.
class TexturePainterTest : public EngineTest {
protected:
    TexturePainterTest() {
        SceneObject* nose = CreateObject("nose");
        nose->GetTransform().SetPosition({0, 0, 1});
        // The quad's corners lie at ±1, so the scale of 2 stretches it to ±2. Its 64 pixels then
        // span 4 world units, 16 pixels to a unit.
        nose->GetTransform().SetLocalScale({2, 2, 2});
        surface = nose->AddComponent<MeshCollider>();
        surface->SetSharedMesh(MakeQuad());
        texture = std::make_shared<RenderTexture>("paint", SIZE, SIZE);
        painter = CreateObject("painter")->AddComponent<TexturePainter>();
        painter->SetSurface(surface, texture);
        painter->SetBrush({4.0f / SIZE, 1.0f, {1, 1, 1, 1}});
    }

    // World (1, -0.5) gives uv (0.75, 0.375), which PixelOf turns into pixel (48, 24).
    static Vector2 UvOf(Vector3 world) { return {(world.x + 2) / 4, (world.y + 2) / 4}; }
    // Rounds down, so a uv of exactly 1 would give 64, one past the last pixel. The callers keep
    // below 1.
    static int PixelOf(float uv) { return static_cast<int>(uv * SIZE); }

    MeshCollider* surface = nullptr;
    RenderTexturePtr texture;
    TexturePainter* painter = nullptr;
};

}  // namespace

TEST(TexturePainterStamp, ASoftBrushIsFullInItsCoreFadesAcrossItsRimAndStopsAtItsRadius) {
    Texture texture("t", SIZE, SIZE);
    TexturePainter::Stamp(texture, {0.5f, 0.5f}, {16.0f / SIZE, 0.5f, {1, 1, 1, 1}});
    // Pixel 32 + k has its centre k + 0.5 pixels right of the brush centre; the radius is 16 pixels.
    for (int k = 0; k < 7; ++k) EXPECT_FLOAT_EQ(AlphaAt(texture, 32 + k, 32), 1.0f) << k;  // the hard core
    // Starting from full strength makes the first rim pixel prove that it is weaker than the core;
    // after that each pixel must be weaker than the one before.
    float previous = 1.0f;
    for (int k = 8; k < 16; ++k) {
        const float a = AlphaAt(texture, 32 + k, 32);
        EXPECT_LT(a, previous) << k;
        EXPECT_GT(a, 0.0f) << k;
        previous = a;
    }
    for (int k = 16; k < 24; ++k) EXPECT_EQ(AlphaAt(texture, 32 + k, 32), 0.0f) << k;
    // Round: the same strength up, down and to the left as to the right.
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        // The brush centre lies on the corner between pixels 31 and 32, so the mirror image of 32
        // + k is 31 - k, not 32 - k.
        EXPECT_EQ(texture.GetPixel32(32 + k, 32), texture.GetPixel32(31 - k, 32));
        EXPECT_EQ(texture.GetPixel32(32, 32 + k), texture.GetPixel32(32 + k, 32));
        EXPECT_EQ(texture.GetPixel32(32, 31 - k), texture.GetPixel32(32 + k, 32));
    }
}

TEST(TexturePainterStamp, AHardBrushCoversExactlyItsDiscInTextureCoordinatesAlsoOnAWideTexture) {
    Texture texture("wide", 128, 32);
    const Vector2 centre{0.25f, 0.5f};
    const float size = 0.25f;  // 32 pixels across, 8 up
    TexturePainter::Stamp(texture, centre, {size, 1.0f, {1, 1, 1, 1}});
    int inside = 0;
    for (int y = 0; y < texture.Height(); ++y) {
        for (int x = 0; x < texture.Width(); ++x) {
            // Works from pixel centres and divides by the radius, so the disc becomes the unit
            // circle. In row 16, x = 63 gives d = (0.984, 0.0625), inside; x = 64 gives 1.016
            // across, outside. In pixels the disc is an ellipse, as the texture is four times as
            // wide as it is high.
            const Vector2 d = (Vector2{(x + 0.5f) / 128, (y + 0.5f) / 32} - centre) / size;
            const bool in = glm::dot(d, d) < 1.0f;
            inside += in ? 1 : 0;
            ASSERT_EQ(AlphaAt(texture, x, y), in ? 1.0f : 0.0f) << x << ", " << y;
        }
    }
    // The exact area is about 804. Without this bound the loop would also pass if no pixel counted
    // as inside and nothing was painted.
    EXPECT_GT(inside, 700);  // about π × 32 × 8 pixels
}

// The new alpha is a + b × (1 - a): half over half gives 0.5 + 0.5 × 0.5 = 0.75. The colour is
// weighted by alpha and divided by the new alpha, so red painted on a transparent pixel stays full
// red instead of darkening.
TEST(TexturePainterStamp, ColourAndAlphaBlendOverWhatIsPainted) {
    struct Case {
        const char* what;
        Color first, second;
        Color expected;
    };
    const Case cases[] = {
        {"half red twice builds up", {1, 0, 0, 0.5f}, {1, 0, 0, 0.5f}, {1, 0, 0, 0.75f}},
        {"opaque blue covers red", {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}},
        {"half blue over opaque red mixes", {1, 0, 0, 1}, {0, 0, 1, 0.5f}, {0.5f, 0, 0.5f, 1}},
        {"a transparent brush changes nothing", {0, 1, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Texture texture("t", 8, 8);
        TexturePainter::Stamp(texture, {0.5f, 0.5f}, {0.25f, 1.0f, c.first});
        TexturePainter::Stamp(texture, {0.5f, 0.5f}, {0.25f, 1.0f, c.second});
        // The radius is 2 pixels and this pixel's centre is about 0.7 from the middle, so it gets
        // the hard brush at full strength.
        const Color got = texture.GetPixel(4, 4);
        // Allows one and a half steps of an 8-bit channel, since a half has no exact value there
        // and two stamps can each round.
        EXPECT_NEAR(got.r, c.expected.r, 1.5f / 255);
        EXPECT_NEAR(got.g, c.expected.g, 1.5f / 255);
        EXPECT_NEAR(got.b, c.expected.b, 1.5f / 255);
        EXPECT_NEAR(got.a, c.expected.a, 1.5f / 255);
    }
}

TEST(TexturePainterStamp, BrushesAtTheEdgeAreClippedAndUnusableOnesPaintNothing) {
    Texture texture("t", SIZE, SIZE);
    TexturePainter::Stamp(texture, {0, 0}, {4.0f / SIZE, 1.0f, {1, 1, 1, 1}});
    EXPECT_EQ(AlphaAt(texture, 0, 0), 1.0f);  // the quarter of the brush that falls on the texture
    EXPECT_EQ(AlphaAt(texture, SIZE - 1, SIZE - 1), 0.0f);  // nothing wraps around to the far corner
    // Taken as the baseline: a single pixel added by the brushes below would change the count.
    const int corner = PaintedPixels(texture);
    // The first two discs miss the texture altogether. The others cannot become pixel indices:
    // casting 1e30, NaN or infinity to int is undefined in C++, so they have to be ruled out
    // before such a cast.
    const Vector2 unusable[] = {{5, 5}, {-3, 0.5f}, {1e30f, 0.5f}, {NAN, 0.5f}, {0.5f, INFINITY}};
    for (const Vector2 uv : unusable) TexturePainter::Stamp(texture, uv, {0.1f, 1.0f, {1, 1, 1, 1}});
    TexturePainter::Stamp(texture, {0.5f, 0.5f}, {0, 1.0f, {1, 1, 1, 1}});      // no size
    TexturePainter::Stamp(texture, {0.5f, 0.5f}, {-0.1f, 1.0f, {1, 1, 1, 1}});  // negative size
    EXPECT_EQ(PaintedPixels(texture), corner);
}

TEST_F(TexturePainterTest, PaintLandsAtTheTextureCoordinateUnderTheWorldPoint) {
    struct Case {
        const char* what;
        Vector3 point;
    };
    const Case cases[] = {
        {"on the surface", {1, -0.5f, 1}},
        {"in front of it", {-1, 1, 0.5f}},
        {"just behind it", {-1.5f, -1.5f, 1.4f}},
        {"near the top edge", {0.5f, 1.8f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The texture is shared by the cases, and the count at the end of the loop must see one
        // brush only.
        texture->Clear({0, 0, 0, 0});
        const uint64_t version = texture->Version();
        ASSERT_TRUE(painter->PaintAt(c.point));
        const Vector2 uv = UvOf(c.point);
        EXPECT_EQ(AlphaAt(*texture, PixelOf(uv.x), PixelOf(uv.y)), 1.0f);
        EXPECT_NEAR(painter->Sample(uv).a, 1.0f, 1e-4f);
        EXPECT_EQ(painter->Sample({1 - uv.x, 1 - uv.y}).a, 0.0f);  // the mirrored spot is left clean
        EXPECT_GT(texture->Version(), version);                    // the renderer uploads the new paint
        // About 50 pixels. The tolerance also covers the case near the top edge: its centre is at
        // row 60.8, so the disc reaches 64.8 and loses a sliver of roughly 3 pixels.
        EXPECT_NEAR(PaintedPixels(*texture), 3.14159f * 16, 12);   // one brush, 4 pixels in radius
    }
}

TEST_F(TexturePainterTest, AColliderInFrontOfTheSurfaceDoesNotBlockTheBrush) {
    SceneObject* tool = CreateObject("tool");
    tool->GetTransform().SetPosition({0, 0, 0.5f});
    // The box fills z from 0.4 to 0.6 and the painted point lies inside it, with the surface at z
    // = 1 behind. Only the painter's own surface may take part in the hit.
    tool->AddComponent<BoxCollider>()->SetSize({3, 3, 0.2f});
    EXPECT_TRUE(painter->PaintAt({0, 0, 0.5f}));
    EXPECT_EQ(AlphaAt(*texture, SIZE / 2, SIZE / 2), 1.0f);
}

TEST_F(TexturePainterTest, ARayAlongAnyDirectionPaintsWhereItFirstMeetsTheSurface) {
    const Vector3 target{1, 1, 1};
    const Vector3 from{-2, -1, -3};
    // The direction is (3, 2, 4) and not of unit length. The surface is met at (1, 1, 1), uv 0.75,
    // some 5.4 units from the start, which is further than the reach that limits PaintAt in the
    // next test.
    EXPECT_TRUE(painter->PaintAlong(Ray(from, target - from)));
    EXPECT_EQ(AlphaAt(*texture, PixelOf(0.75f), PixelOf(0.75f)), 1.0f);
    EXPECT_FALSE(painter->PaintAlong(Ray(from, from - target)));  // pointing away
}

TEST_F(TexturePainterTest, NothingIsPaintedWhileDisabledOffTheSurfaceOrBeyondTheReach) {
    struct Case {
        const char* what;
        Vector3 point;
        bool enabled;
    };
    const Case cases[] = {
        {"disabled by the level", {0, 0, 1}, false},
        {"beside the surface", {2.5f, 0, 1}, true},
        {"too far in front", {0, 0, -0.5f}, true},
        {"too far behind", {0, 0, 2.5f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        painter->SetEnabled(c.enabled);
        EXPECT_FALSE(painter->PaintAt(c.point));
        if (!c.enabled) {
            // Disabling also stops painting by texture coordinate, where no ray is involved.
            EXPECT_FALSE(painter->PaintAtTextureCoord({0.5f, 0.5f}));
        }
        EXPECT_EQ(PaintedPixels(*texture), 0);
    }
    painter->SetEnabled(true);
    // Both far points are 1.5 units from the surface: out of the default reach, within 2.
    painter->SetRayReach(-2);  // a longer reach, whatever its sign, finds the far points
    EXPECT_TRUE(painter->PaintAt({0, 0, -0.5f}));
    EXPECT_TRUE(painter->PaintAt({0, 0, 2.5f}));
}

TEST_F(TexturePainterTest, APainterWithoutItsSurfacePaintsNothingAndDoesNotFail) {
    Destroy(&surface->Object());
    // Destroy takes effect at the end of the frame, so a frame has to run first. The painter then
    // reports a null collider, while the fixture's own surface pointer must no longer be used.
    Frames(1);
    EXPECT_EQ(painter->SurfaceCollider(), nullptr);
    EXPECT_FALSE(painter->PaintAt({0, 0, 1}));
    painter->SetSurface(nullptr, nullptr);
    EXPECT_FALSE(painter->PaintAt({0, 0, 1}));
    EXPECT_FALSE(painter->PaintAtTextureCoord({0.5f, 0.5f}));
    EXPECT_EQ(painter->Sample({0.5f, 0.5f}).a, 0.0f);
    painter->ClearPaint();
    // The fixture still holds the texture, so it can be checked after the painter has let go of
    // it.
    EXPECT_EQ(PaintedPixels(*texture), 0);
}

TEST_F(TexturePainterTest, AReadBackCopiesTheLowerLeftPixelsIntoOneTextureThatStaysUntilTheNextRead) {
    const auto other = std::make_shared<RenderTexture>("screen", 4, 4);
    RenderTexture::SetActive(other);
    // Pixel 16 of 64, which is the middle of the 32 pixels read back; hence 0.5 in the copy below.
    painter->PaintAtTextureCoord({0.25f, 0.25f});
    TexturePtr copy;
    // copy is null on the first call, and ReadBack makes the texture.
    ASSERT_TRUE(TexturePainter::ReadBack(texture, copy, 32));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Width(), 32);
    EXPECT_EQ(copy->Height(), 32);
    EXPECT_EQ(RenderTexture::Active(), other);                       // the active render target is given back
    EXPECT_NEAR(copy->GetPixelBilinear(0.5f, 0.5f).a, 1.0f, 1e-4f);  // uv 0.25 of the 64 pixels
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(copy->GetPixel32(x, y), texture->GetPixel32(x, y));

    // Pixel (6.4, 25.6) of the source, which in the copy of 32 pixels is uv (0.2, 0.8).
    painter->PaintAtTextureCoord({0.1f, 0.4f});
    EXPECT_EQ(copy->GetPixelBilinear(0.2f, 0.8f).a, 0.0f);  // the copy is not live
    const Texture* first = copy.get();
    ASSERT_TRUE(TexturePainter::ReadBack(texture, copy, 32));
    // The same address, so whoever kept the pointer from the first read sees the new pixels.
    EXPECT_EQ(copy.get(), first);  // made once, reused
    EXPECT_NEAR(copy->GetPixelBilinear(0.2f, 0.8f).a, 1.0f, 1e-4f);
    EXPECT_EQ(copy->GetPixelBilinear(0.999f, 0.5f).a, 0.0f);  // no wrap from the left edge at the right
    // The active target is shared by all the code, so it is cleared rather than left for later
    // tests.
    RenderTexture::SetActive(nullptr);
}

TEST_F(TexturePainterTest, OnlyARenderTextureCanBeReadBack) {
    const auto plain = std::make_shared<Texture>("plain", 8, 8, Color32{1, 2, 3, 4});
    TexturePtr copy;
    EXPECT_FALSE(TexturePainter::ReadBack(plain, copy, 8));
    EXPECT_FALSE(TexturePainter::ReadBack(nullptr, copy, 8));
    // A failed read leaves the caller's pointer as it was.
    EXPECT_EQ(copy, nullptr);

    auto* renderer = CreateObject("surface")->AddComponent<MeshRenderer>();
    EXPECT_EQ(TexturePainter::PaintTextureOf(*renderer), nullptr);  // no material
    auto material = std::make_shared<Material>();
    material->SetMainTexture(plain);
    renderer->SetSharedMaterial(material);
    EXPECT_EQ(TexturePainter::PaintTextureOf(*renderer), nullptr);
    // The renderer shares the material, so the change is seen without setting it again. Now the
    // main texture is a render texture, and PaintTextureOf hands back that very object.
    material->SetMainTexture(texture);
    EXPECT_EQ(TexturePainter::PaintTextureOf(*renderer), texture);
}
