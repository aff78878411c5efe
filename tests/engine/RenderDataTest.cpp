/*
 * Checks the data side of rendering on the CPU: texture sampling and copying, drawing into render
 * textures, material properties, renderer ownership and bounds, and fog. Most texture tests share
 * a two-pixel image whose pixels differ in both colour and alpha, so a wrong neighbour or a wrong
 * blend shows in the result. Materials are sampled through the same image, which ties their offset
 * and scale to the wrap mode. Tests that need scene objects use the engine fixture, while the fog
 * tests build an Engine of their own because the settings are reached through static calls. The
 * active render texture is likewise shared state, and the test that changes it puts the old one
 * back.
 */
#include "support/EngineFixture.h"

#include <engine/core/Engine.h>
#include <engine/render/Material.h>
#include <engine/render/RenderSettings.h>
#include <engine/render/Renderer.h>
#include <engine/render/Texture.h>

#include <gtest/gtest.h>

using namespace engine;
using testsupport::EngineTest;

namespace {

// The default tolerance leaves room for 8-bit channels: one half can only be stored as 127 or 128
// of 255, which is off by about 0.002.
void ExpectColor(Color actual, Color expected, float tolerance = 0.01f) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

constexpr Color32 RED{255, 0, 0, 255};
constexpr Color32 CLEAR_BLUE{0, 0, 255, 0};

// Two pixels side by side: opaque red on the left, fully transparent blue on the right.
TexturePtr RedThenClearBlue(TextureWrapMode wrap) {
    // With a width of 2 the pixel centres lie at u = 0.25 and u = 0.75, and the single row has its
    // centre at v = 0.5. The sampling expectations rest on these positions.
    auto texture = std::make_shared<Texture>("pair", 2, 1);
    texture->SetPixel32(0, 0, RED);
    texture->SetPixel32(1, 0, CLEAR_BLUE);
    texture->SetWrapMode(wrap);
    return texture;
}

using RenderData = EngineTest;

}  // namespace

TEST(TextureSampling, BilinearSamplesMixNeighboursAndTheirAlpha) {
    struct Case {
        const char* what;
        TextureWrapMode wrap;
        float u;
        Color expected;
    };
    // A sample sits at u × 2 - 0.5 in pixel units. For u = 0.375 that is 0.25, so red weighs 0.75
    // and blue 0.25. For u = 0 it is -0.5, halfway between pixel -1 and pixel 0: clamping reads
    // red for both, repeating reads blue for pixel -1. For a mirrored u = 1 it is 1.5, and pixel 2
    // reflects back onto pixel 1, so both neighbours are blue. The far sample lands near 2e9,
    // close to the limit of a 32-bit int.
    const Case cases[] = {
        {"at the red pixel's centre", TextureWrapMode::Clamp, 0.25f, {1, 0, 0, 1}},
        {"at the blue pixel's centre", TextureWrapMode::Clamp, 0.75f, {0, 0, 1, 0}},
        {"halfway", TextureWrapMode::Clamp, 0.5f, {0.5f, 0, 0.5f, 0.5f}},
        {"a quarter of the way", TextureWrapMode::Clamp, 0.375f, {0.75f, 0, 0.25f, 0.75f}},
        {"left edge, clamped", TextureWrapMode::Clamp, 0.0f, {1, 0, 0, 1}},
        {"left edge, repeating wraps to blue", TextureWrapMode::Repeat, 0.0f, {0.5f, 0, 0.5f, 0.5f}},
        {"one whole turn later, repeating", TextureWrapMode::Repeat, 1.25f, {1, 0, 0, 1}},
        {"far outside, clamped", TextureWrapMode::Clamp, 1e9f, {0, 0, 1, 0}},
        {"just past the right edge, mirrored", TextureWrapMode::Mirror, 1.0f, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectColor(RedThenClearBlue(c.wrap)->GetPixelBilinear(c.u, 0.5f), c.expected);
    }
}

TEST(TextureSampling, PixelsOutsideTheTextureAreReadByTheWrapModeAndNeverWritten) {
    TexturePtr texture = RedThenClearBlue(TextureWrapMode::Repeat);
    EXPECT_EQ(texture->GetPixel32(2, 0), RED);
    // Negative positions must wrap upwards: -1 becomes 1 in a width of 2, where a plain C++
    // remainder would give -1. Row 5 wraps to row 0, the only one.
    EXPECT_EQ(texture->GetPixel32(-1, 5), CLEAR_BLUE);
    texture->SetWrapMode(TextureWrapMode::Clamp);
    EXPECT_EQ(texture->GetPixel32(-3, 0), RED);
    // Reads are clamped but writes are not: a clamped write would have landed on the blue pixel
    // here and on the red one in the next call.
    texture->SetPixel32(2, 0, Color32{1, 2, 3, 4});
    texture->SetPixel32(0, -1, Color32{1, 2, 3, 4});
    EXPECT_EQ(texture->Pixels(), (std::vector<Color32>{RED, CLEAR_BLUE}));
    texture->SetPixels({RED});  // the wrong count is ignored
    EXPECT_EQ(texture->Pixels()[1], CLEAR_BLUE);
}

TEST(TextureSampling, ATextureMadeFromPixelsTakesThemWithoutACopyOnlyWhenTheirCountFitsItsSize) {
    std::vector<Color32> pixels{RED, CLEAR_BLUE};
    // The address is taken before the move, since the vector can't be relied on to hold the
    // storage afterwards.
    const Color32* held = pixels.data();
    const Texture taken("taken", 2, 1, std::move(pixels));
    EXPECT_EQ(taken.Pixels().data(), held) << "the same storage, not a copy";
    EXPECT_EQ(taken.GetPixel32(0, 0), RED);
    EXPECT_EQ(taken.GetPixel32(1, 0), CLEAR_BLUE);

    struct Case {
        const char* what;
        int width, height;
        std::vector<Color32> pixels;
        // The size wins over the given pixels: each dimension is raised to at least 1 and their
        // product is the count, so 0 by -3 gives 1 × 1 = 1 pixel.
        size_t count;  // the texture's pixels, all transparent black
    };
    const Case wrong[] = {
        {"too few", 2, 2, {RED, RED, RED}, 4},
        {"too many", 1, 1, {RED, RED}, 1},
        {"none for a size below 1, which becomes 1", 0, -3, {}, 1},
    };
    for (const Case& c : wrong) {
        SCOPED_TRACE(c.what);
        // The cases are const, so a copy is made that can really be moved from.
        std::vector<Color32> given = c.pixels;
        const Texture texture("wrong", c.width, c.height, std::move(given));
        EXPECT_EQ(texture.Pixels(), std::vector<Color32>(c.count, Color32{}));
    }
}

TEST(RenderTextureReadBack, ABlockOfTheActiveTargetIsCopiedIntoATexture) {
    auto target = std::make_shared<RenderTexture>("paint", 8, 8);
    target->Clear(Color::Clear());
    // A pixel is painted when its centre lies within the radius. Pixel (2, 2) has its centre at
    // (2.5, 2.5), about 0.71 from the disc's centre and inside; pixel (0, 3) has it at (0.5, 3.5),
    // about 2.12 away and outside.
    target->DrawDisc({2, 2}, 1.5f, Color{0, 1, 0, 1});
    // The filler colour is one the target never holds, so an untouched pixel can be told from a
    // copied one.
    auto read = std::make_shared<Texture>("read", 4, 4, Color32{9, 9, 9, 9});

    EXPECT_FALSE(read->ReadPixels({0, 0, 4, 4}, 0, 0)) << "no target is active";
    EXPECT_EQ(read->GetPixel32(0, 0), (Color32{9, 9, 9, 9}));

    // The active target is shared by whoever reads back, so it is remembered and restored rather
    // than set to null.
    const RenderTexturePtr previous = RenderTexture::Active();
    RenderTexture::SetActive(target);
    ASSERT_TRUE(read->ReadPixels({0, 0, 4, 4}, 0, 0));
    RenderTexture::SetActive(previous);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(read->GetPixel32(x, y), target->GetPixel32(x, y)) << x << "," << y;
    }
    EXPECT_EQ(read->GetPixel32(2, 2).a, 255) << "inside the disc";
    EXPECT_EQ(read->GetPixel32(0, 3).a, 0) << "outside the disc";
    EXPECT_EQ(RenderTexture::Active(), previous);

    // A block that runs off either texture copies only what both have.
    auto small = std::make_shared<Texture>("small", 3, 3, Color32{9, 9, 9, 9});
    // The source offers columns and rows 1 to 7, but the 3 × 3 destination has room only for 1 and
    // 2. Four pixels are copied, and pixel (0, 0) keeps its filler.
    small->CopyPixelsFrom(*target, {1, 1, 8, 8}, 1, 1);
    EXPECT_EQ(small->GetPixel32(0, 0), (Color32{9, 9, 9, 9}));
    EXPECT_EQ(small->GetPixel32(1, 1), target->GetPixel32(1, 1));
    EXPECT_EQ(small->GetPixel32(2, 2), target->GetPixel32(2, 2));
    // The block spans columns -2 to 0, and only column 0 exists in the source. It is third in the
    // block, so it lands in column 2 instead of sliding to the destination's left edge.
    small->CopyPixelsFrom(*target, {-2, 0, 3, 1}, 0, 0);
    EXPECT_EQ(small->GetPixel32(2, 0), target->GetPixel32(0, 0))
        << "the block's on-source part keeps its place";
}

TEST(RenderTextureReadBack, DrawingBlendsOverWhatIsThereByAlpha) {
    RenderTexture target("paint", 4, 4);
    target.Clear(Color{1, 0, 0, 1});
    target.DrawDisc({2, 2}, 0.8f, Color{0, 0, 1, 0.5f});
    // Half of the blue goes over half of the red, and the alpha is 0.5 + 1 × 0.5 = 1. The radius
    // of 0.8 just reaches this pixel's centre, 0.71 away.
    ExpectColor(target.GetPixel(1, 1), {0.5f, 0, 0.5f, 1});
    ExpectColor(target.GetPixel(3, 3), {1, 0, 0, 1});
    RenderTexture fresh("fresh", 2, 2);
    // The target was never cleared and counts as fully transparent. Colour is not multiplied by
    // alpha, so green stays at 1 instead of dropping to 0.25.
    fresh.DrawDisc({1, 1}, 2, Color{0, 1, 0, 0.25f});
    ExpectColor(fresh.GetPixel(0, 0), {0, 1, 0, 0.25f});  // over nothing: the paint's colour and alpha
}

TEST(MaterialTextures, EachNamedTextureKeepsItsOwnOffsetAndScale) {
    Material material("Nose");
    EXPECT_EQ(material.GetTexture(Material::MAIN_TEXTURE), nullptr);
    EXPECT_EQ(material.GetTextureOffset(Material::MAIN_TEXTURE), Vector2(0, 0));
    // A name that was never set answers with the neutral scale of 1, so lookups need no check
    // beforehand.
    EXPECT_EQ(material.GetTextureScale("_Anything"), Vector2(1, 1));
    ExpectColor(material.GetColor(), Color::White());

    auto dirty = std::make_shared<Texture>("dirty", 2, 2);
    auto bumps = std::make_shared<Texture>("bumps", 2, 2);
    material.SetMainTexture(dirty);
    material.SetTexture(Material::BUMP_MAP, bumps);
    material.SetTextureOffset(Material::MAIN_TEXTURE, {0, 0.25f});
    material.SetTextureScale(Material::BUMP_MAP, {2, 2});
    EXPECT_EQ(material.MainTexture(), dirty);
    EXPECT_EQ(material.GetTexture(Material::BUMP_MAP), bumps);
    EXPECT_EQ(material.GetTextureOffset(Material::BUMP_MAP), Vector2(0, 0)) << "offsets are per name";
    EXPECT_EQ(material.GetTextureScale(Material::MAIN_TEXTURE), Vector2(1, 1)) << "scales are per name";
    // The coordinate is multiplied by the scale and then the offset is added: 0.5 × 1 + 0.25 =
    // 0.75 in v. The bump map gives 0.5 × 2 + 0 = 1 on both axes.
    EXPECT_EQ(material.TextureCoordinate(Material::MAIN_TEXTURE, {0.5f, 0.5f}), Vector2(0.5f, 0.75f));
    EXPECT_EQ(material.TextureCoordinate(Material::BUMP_MAP, {0.5f, 0.5f}), Vector2(1, 1));
    // Names come back in the order they were set; sorted by letter, the bump map would come first.
    EXPECT_EQ(material.TexturePropertyNames(), (std::vector<std::string>{"_MainTex", "_BumpMap"}));

    // An offset set before any texture is kept for the texture that comes later.
    material.SetTextureOffset("_Detail", {0.5f, 0});
    material.SetTexture("_Detail", dirty);
    EXPECT_EQ(material.GetTextureOffset("_Detail"), Vector2(0.5f, 0));
}

TEST(MaterialTextures, SamplingGoesThroughTheOffsetAndScaleOfThatName) {
    Material material;
    material.SetMainTexture(RedThenClearBlue(TextureWrapMode::Repeat));
    ExpectColor(material.SampleTexture(Material::MAIN_TEXTURE, {0.25f, 0.5f}), {1, 0, 0, 1});
    material.SetTextureOffset(Material::MAIN_TEXTURE, {0.5f, 0});
    // 0.25 + 0.5 = 0.75, the centre of the blue pixel.
    ExpectColor(material.SampleTexture(Material::MAIN_TEXTURE, {0.25f, 0.5f}), {0, 0, 1, 0});
    material.SetTextureScale(Material::MAIN_TEXTURE, {3, 1});  // 0.25 × 3 + 0.5 = 1.25: red again
    ExpectColor(material.SampleTexture(Material::MAIN_TEXTURE, {0.25f, 0.5f}), {1, 0, 0, 1});
    // A name without a texture samples as white, which leaves a colour unchanged when multiplied
    // by it.
    ExpectColor(material.SampleTexture(Material::BUMP_MAP, {0.25f, 0.5f}), Color::White());
}

TEST(MaterialTextures, PropertiesCopyButTheShaderStaysAndQueuesFollowTransparency) {
    Material painted("Paint");
    painted.SetMainTexture(std::make_shared<Texture>("mask", 1, 1));
    painted.SetFloat("_Glossiness", 0.3f);
    painted.SetColor("_EmissionColor", Color::Red());
    painted.SetTransparent(true);
    Material peel("Peel");
    // Textures are shared by pointer, while floats, colours and the transparency are taken over as
    // values. The shader name is the one thing the target keeps of its own.
    peel.CopyPropertiesFrom(painted);
    EXPECT_EQ(peel.ShaderName(), "Peel");
    EXPECT_EQ(peel.MainTexture(), painted.MainTexture());
    EXPECT_FLOAT_EQ(peel.GetFloat("_Glossiness"), 0.3f);
    EXPECT_EQ(peel.GetColor("_EmissionColor"), Color::Red());
    EXPECT_TRUE(peel.IsTransparent());
    EXPECT_EQ(peel.RenderQueue(), Material::QUEUE_TRANSPARENT);
    EXPECT_TRUE(peel.HasProperty("_Glossiness"));
    EXPECT_FALSE(peel.HasProperty("_Missing"));
    peel.SetTransparent(false);
    EXPECT_EQ(peel.RenderQueue(), Material::QUEUE_GEOMETRY);
    // Queue and transparency are linked in both directions: setting the flag picks the queue, and
    // a queue of 3100 turns the flag back on although it was just cleared.
    peel.SetRenderQueue(3100);
    EXPECT_TRUE(peel.IsTransparent());
}

TEST_F(RenderData, ARenderersOwnMaterialLeavesTheSharedOneAlone) {
    auto shared = std::make_shared<Material>("Skin");
    shared->SetName("skin");
    MeshRenderer* a = CreateObject("a")->AddComponent<MeshRenderer>();
    MeshRenderer* b = CreateObject("b")->AddComponent<MeshRenderer>();
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);

    // The first call clones the shared material and keeps the clone for this renderer. Code that
    // only wants to read should ask for SharedMaterial, as the check on b does, because that makes
    // no copy.
    MaterialPtr own = a->GetMaterial();
    own->SetTextureOffset(Material::MAIN_TEXTURE, {0, 1});
    EXPECT_NE(own, shared);
    EXPECT_EQ(a->GetMaterial(), own) << "the copy is made once";
    EXPECT_EQ(shared->GetTextureOffset(Material::MAIN_TEXTURE), Vector2(0, 0));
    EXPECT_EQ(b->SharedMaterial(), shared);
    EXPECT_EQ(own->ShaderName(), "Skin");

    // Giving the renderer a material drops its private clone, even when it is the very material
    // the clone was made from. Changes made to the clone no longer show on the renderer.
    a->SetSharedMaterial(shared);
    EXPECT_NE(a->GetMaterial(), own) << "a newly given material is copied again";
    MeshRenderer* bare = CreateObject("bare")->AddComponent<MeshRenderer>();
    // A renderer that was given no material still gets one of its own, so callers need not test
    // for null.
    EXPECT_NE(bare->GetMaterial(), nullptr);
}

TEST_F(RenderData, TheRegistryListsVisibleRenderersInCreationOrder) {
    MeshRenderer* first = CreateObject("first")->AddComponent<MeshRenderer>();
    MeshRenderer* hidden = CreateObject("hidden")->AddComponent<MeshRenderer>();
    MeshRenderer* off = CreateObject("off")->AddComponent<MeshRenderer>();
    MeshRenderer* last = CreateObject("last")->AddComponent<MeshRenderer>();
    // The two ways to hide a renderer are both covered: an inactive object and a disabled
    // component. Neither takes it out of the registry, which still counts four.
    hidden->Object().SetActive(false);
    off->SetEnabled(false);
    std::vector<Renderer*> visible;
    Renderer::CollectVisible(visible);
    EXPECT_EQ(visible, (std::vector<Renderer*>{first, last}));
    EXPECT_EQ(Renderer::All().size(), 4u);

    // Destruction is carried out by the frame that follows, so the registry is read again only
    // after it has run.
    Destroy(&first->Object());
    Frames(1);
    // The vector still holds two entries from before. CollectVisible replaces the contents rather
    // than appending, so it can be reused.
    Renderer::CollectVisible(visible);
    EXPECT_EQ(visible, (std::vector<Renderer*>{last}));
    EXPECT_EQ(Renderer::All().size(), 3u);
}

TEST_F(RenderData, AMeshRenderersBoundsFollowItsFiltersMeshAndTransform) {
    auto mesh = std::make_shared<Mesh>();
    // These corners give a box centred at (0, 1, 0) with extents (1, 1, 0). The quarter turn about
    // z carries the centre to (-1, 0, 0), and the position then moves it to (-1, 0, 5).
    mesh->vertices = {{-1, 0, 0}, {1, 2, 0}};
    // Bounds are not derived from the vertices on the fly, so they are recomputed after the
    // vertices are written.
    mesh->RecalculateBounds();
    SceneObject* nose = CreateObject("nose");
    nose->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
    MeshRenderer* renderer = nose->AddComponent<MeshRenderer>();
    nose->GetTransform().SetPosition({0, 0, 5});
    nose->GetTransform().SetEulerAngles({0, 0, 90});
    const Bounds world = renderer->WorldBounds();
    EXPECT_NEAR(world.center.x, -1, 1e-5f);
    EXPECT_NEAR(world.center.z, 5, 1e-5f);
    EXPECT_NEAR(world.extents.x, 1, 1e-5f);
    EXPECT_NEAR(world.extents.y, 1, 1e-5f);

    // GetMesh clones in the same way as GetMaterial: the filter gets a private mesh, and other
    // users of the shared one don't see its edits.
    MeshPtr own = nose->GetComponent<MeshFilter>()->GetMesh();
    own->vertices[0] = {9, 9, 9};
    EXPECT_EQ(mesh->vertices[0], Vector3(-1, 0, 0)) << "the filter's own copy leaves the shared mesh alone";
}

TEST(RenderSettingsFog, LinearFogFadesBetweenItsStartAndEnd) {
    Engine engine;
    RenderSettings::SetFog(true);
    RenderSettings::SetFogMode(FogMode::Linear);
    RenderSettings::SetFogStartDistance(2);
    RenderSettings::SetFogEndDistance(6);
    struct Case {
        float distance, factor;
    };
    // The factor is the share of the scene's colour that is left: (6 - 4) / (6 - 2) = 0.5 at
    // distance 4. It is held at 1 before the start and at 0 past the end.
    for (const Case& c : {Case{0, 1}, Case{2, 1}, Case{4, 0.5f}, Case{6, 0}, Case{60, 0}}) {
        SCOPED_TRACE(c.distance);
        EXPECT_FLOAT_EQ(RenderSettings::FogFactor(c.distance), c.factor);
    }
    // With both distances at 2 the formula would divide by zero, so this needs a case of its own;
    // distance 3 lies beyond the edge and is fully fogged.
    RenderSettings::SetFogEndDistance(2);
    EXPECT_FLOAT_EQ(RenderSettings::FogFactor(3), 0) << "start equal to end is a hard edge";
    RenderSettings::SetFog(false);
    EXPECT_FLOAT_EQ(RenderSettings::FogFactor(100), 1);
}

TEST(RenderSettingsFog, EveryEngineStartsFromTheDefaults) {
    {
        // The inner block ends this engine's life before the next is built, so two engines never
        // exist together.
        Engine engine;
        RenderSettings::SetFog(true);
        RenderSettings::SetAmbientLight(Color::Red());
    }
    Engine engine;
    EXPECT_FALSE(RenderSettings::Fog());
    EXPECT_NE(RenderSettings::AmbientLight(), Color::Red());
}
