/*
 * Builds the draw list for small canvases and checks what a renderer would receive: batches in
 * drawing order, each with a texture, a canvas or camera, and vertices in screen pixels. The first
 * group covers order, hiding, alpha, batching and projection, using the red channel to tell images
 * apart. The second covers label layouts kept between builds: it counts layouts through
 * TextRaster::LayoutCount and compares a changed label with one made that way from the start. Both
 * fixtures reuse one list, which each build fills anew, so results needed later are copied out
 * first.
 */
#include "engine/ui/UiFixture.h"

#include <engine/render/Camera.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/Label.h>
#include <engine/ui/TextRaster.h>
#include <engine/ui/UiDrawList.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using engine::BuildUiDrawList;
using engine::Color;
using engine::Image;
using engine::UiDrawList;
using engine::UIVertex;
using engine::Vector2;
using namespace uitest;

namespace {

// Every vertex of the list, in drawing order.
std::vector<UIVertex> AllVertices(const UiDrawList& list) {
    std::vector<UIVertex> all;
    for (const auto& batch : list.batches)
        all.insert(all.end(), batch.vertices.begin(), batch.vertices.end());
    return all;
}

// The distinct vertex colours by red channel, in the order they are first drawn.
std::vector<float> RedsInOrder(const UiDrawList& list) {
    std::vector<float> reds;
    for (const UIVertex& v : AllVertices(list)) {
        // Just neighbouring vertices are compared, so the six vertices of one image give one
        // entry, while a colour that returns after another is listed again. The exact comparison
        // works because the tests expect the same literals they set.
        if (reds.empty() || reds.back() != v.color.r) reds.push_back(v.color.r);
    }
    return reds;
}

engine::Rect ScreenBounds(const std::vector<UIVertex>& vertices) {
    // A single value fills both components, so any real vertex replaces these limits.
    Vector2 lo{1e9f}, hi{-1e9f};
    for (const UIVertex& v : vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

class UiDrawListTest : public UiTest {
protected:
    // The red value serves as the image's identity in RedsInOrder, so images within a test are
    // given different ones.
    Image* Tinted(const char* name, engine::Component& parent, float red, Vector2 position = {0, 0}) {
        Image* image = MakeImage(name, parent, position, {100, 100});
        image->SetColor({red, 0, 0, 1});
        return image;
    }

    UiDrawList list;
};

TEST_F(UiDrawListTest, DrawOrderFollowsCanvasSortingAndDepth) {
    engine::Canvas* top = MakeCanvas("Top", 5);
    engine::Canvas* bottom = MakeCanvas("Bottom", 1);
    Tinted("TopImage", *top, 0.9f);
    Image* parent = Tinted("Parent", *bottom, 0.1f);
    Tinted("Child", *parent, 0.2f);
    Tinted("Sibling", *bottom, 0.3f);

    BuildUiDrawList(list);
    // Top is created first but has the higher sorting order, so creation order does not decide
    // between canvases. Within one canvas a parent comes before its child, and the child before
    // the parent's next sibling.
    EXPECT_EQ(RedsInOrder(list), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.9f}));
    EXPECT_EQ(list.VertexCount(), 4u * 6u) << "two triangles per simple image";
    ASSERT_EQ(list.batches.size(), 2u) << "one untextured batch per canvas";
    EXPECT_EQ(list.batches[0].canvas, bottom);
    EXPECT_EQ(list.batches[1].canvas, top);

    top->SetSortingOrder(0);
    BuildUiDrawList(list);
    EXPECT_EQ(RedsInOrder(list), (std::vector<float>{0.9f, 0.1f, 0.2f, 0.3f})) << "rebuilt: the new order";
}

TEST_F(UiDrawListTest, HiddenGraphicsAreLeftOut) {
    engine::Canvas* canvas = MakeCanvas("Canvas");
    Image* disabled = Tinted("Disabled", *canvas, 0.1f);
    Image* inactive = Tinted("Inactive", *canvas, 0.2f);
    Image* clear = Tinted("Clear", *canvas, 0.3f);
    Image* faded = Tinted("Faded", *canvas, 0.4f);
    Tinted("Shown", *canvas, 0.5f);
    disabled->SetEnabled(false);
    inactive->Object().SetActive(false);
    clear->SetColor({0.3f, 0, 0, 0});
    // This image's own colour is opaque, so it is the group's zero alpha alone that must hide it.
    faded->Object().AddComponent<engine::CanvasGroup>()->SetAlpha(0);

    BuildUiDrawList(list);
    EXPECT_EQ(RedsInOrder(list), (std::vector<float>{0.5f}));
}

TEST_F(UiDrawListTest, CanvasGroupAlphaReachesVertexColours) {
    engine::Canvas* canvas = MakeCanvas("Canvas");
    engine::RectTransform* panel = MakeRect("Panel", *canvas, {0, 0}, {500, 500});
    panel->Object().AddComponent<engine::CanvasGroup>()->SetAlpha(0.5f);
    Image* image = MakeImage("Image", *panel, {0, 0}, {100, 100});
    image->SetColor({1, 1, 1, 0.8f});
    const bool withText = engine::TextRaster::IsAvailable();
    if (withText) {
        auto* label = MakeRect("Label", *panel, {0, 0}, {300, 60})->Object().AddComponent<engine::Label>();
        label->SetText("HI");
        label->SetFontSize(30);
    }

    BuildUiDrawList(list);
    const std::vector<UIVertex> all = AllVertices(list);
    // The image gives 6 vertices and the two letters 6 each, 18 in all. Without a font the image
    // part is still checked. Its alpha is 0.8 * 0.5 = 0.4, while the label's default opaque colour
    // leaves just the group's 0.5.
    ASSERT_EQ(all.size(), withText ? 18u : 6u);
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(all[i].color.a, i < 6 ? 0.8f * 0.5f : 0.5f, 1e-5f)
            << "the image, then the label's glyphs";
    }
}

TEST_F(UiDrawListTest, AFilledImagesGeometryIsInTheList) {
    engine::Canvas* canvas = MakeCanvas("Canvas");
    Image* bar = MakeImage("Bar", *canvas, {0, 0}, {200, 100});
    bar->SetType(Image::Type::Filled);
    bar->SetFillMethod(Image::FillMethod::Horizontal);
    bar->SetFillAmount(0.25f);

    BuildUiDrawList(list);
    const std::vector<UIVertex> geometry = bar->BuildGeometry();
    const std::vector<UIVertex> all = AllVertices(list);
    ASSERT_EQ(all.size(), geometry.size());
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        // BuildGeometry works in the element's local units around its pivot. The bar sits at the
        // screen's centre at scale 1, so adding the centre gives pixels: it starts at 270 - 100 =
        // 170, and a quarter of 200 is 50 wide.
        EXPECT_NEAR(all[i].position.x, geometry[i].position.x + Centre().x, 1e-3f) << "screen pixels";
        EXPECT_NEAR(all[i].position.y, geometry[i].position.y + Centre().y, 1e-3f);
        EXPECT_EQ(all[i].uv, geometry[i].uv);
    }
    const engine::Rect drawn = ScreenBounds(all);
    EXPECT_NEAR(drawn.x, Centre().x - 100, 1e-3f);
    EXPECT_NEAR(drawn.width, 50, 1e-3f) << "a quarter of the bar";
}

TEST_F(UiDrawListTest, SpritesBatchByTextureInDrawingOrder) {
    engine::Canvas* canvas = MakeCanvas("Canvas");
    auto sheet = std::make_shared<engine::Texture>("Sheet", 8, 8);
    auto other = std::make_shared<engine::Texture>("Other", 8, 8);
    // Each call makes a new sprite, so A and B share a texture but not a sprite; their common
    // batch shows that the texture is what joins them.
    const auto sprite = [](const engine::TexturePtr& t) {
        return engine::Sprite::Create("S", t, {0, 0, 8, 8});
    };
    MakeImage("A", *canvas, {0, 0}, {10, 10})->SetSprite(sprite(sheet));
    MakeImage("B", *canvas, {0, 0}, {10, 10})->SetSprite(sprite(sheet));
    MakeImage("C", *canvas, {0, 0}, {10, 10})->SetSprite(sprite(other));
    MakeImage("D", *canvas, {0, 0}, {10, 10});

    BuildUiDrawList(list);
    ASSERT_EQ(list.batches.size(), 3u);
    EXPECT_EQ(list.batches[0].texture, sheet);
    EXPECT_EQ(list.batches[0].vertices.size(), 12u) << "neighbours with one texture share a batch";
    EXPECT_EQ(list.batches[1].texture, other);
    EXPECT_EQ(list.batches[2].texture, nullptr) << "no sprite: untextured";
}

TEST_F(UiDrawListTest, ACameraCanvasIsProjectedToScreenPixels) {
    auto* camera = engine::CreateObject("Camera")->AddComponent<engine::Camera>();
    camera->GetTransform().SetPosition({3, -2, -8});
    engine::Canvas* world = MakeCanvas("World");
    world->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
    world->SetWorldCamera(camera);
    world->SetPlaneDistance(12);
    engine::Canvas* overlay = MakeCanvas("Overlay", -10);
    Tinted("OnTop", *overlay, 0.7f);
    Image* backdrop = MakeRect("Backdrop", *world, {0, 0}, {0, 0})->Object().AddComponent<Image>();
    backdrop->GetRectTransform()->SetAnchors({0, 0}, {1, 1});
    backdrop->GetRectTransform()->SetStretch();
    Tinted("Button", *world, 0.2f, {100, -200});

    BuildUiDrawList(list);
    ASSERT_EQ(list.batches.size(), 2u);
    EXPECT_NE(list.batches[0].camera, nullptr);
    EXPECT_EQ(list.batches[1].camera, nullptr) << "the overlay draws last whatever its order";
    const std::vector<UIVertex>& projected = list.batches[0].vertices;
    ASSERT_EQ(projected.size(), 12u);
    // Both images are untextured and on one canvas, so they share a batch: the first six vertices
    // are the backdrop, created first, and the last six the button.
    const engine::Rect full = ScreenBounds({projected.begin(), projected.begin() + 6});
    EXPECT_NEAR(full.x, 0, 0.1f);
    EXPECT_NEAR(full.y, 0, 0.1f);
    EXPECT_NEAR(full.width, SCREEN_W, 0.1f) << "a stretched image fills the camera's view";
    EXPECT_NEAR(full.height, SCREEN_H, 0.1f);
    const engine::Rect button = ScreenBounds({projected.begin() + 6, projected.end()});
    EXPECT_NEAR(button.Center().x, Centre().x + 100, 0.1f);
    EXPECT_NEAR(button.Center().y, Centre().y - 200, 0.1f);
    EXPECT_NEAR(button.width, 100, 0.1f);
}

TEST_F(UiDrawListTest, LabelGlyphsLandInsideTheLabelOnScreen) {
    if (!engine::TextRaster::IsAvailable())
        GTEST_SKIP() << "no interface font at " << engine::TextRaster::FontPath();
    engine::Canvas* canvas = MakeCanvas("Canvas");
    auto* scaler = canvas->Object().AddComponent<engine::CanvasScaler>();
    scaler->SetScaleFactor(2);
    engine::RectTransform* rect = MakeRect("Label", *canvas, {40, 60}, {120, 40});
    auto* label = rect->Object().AddComponent<engine::Label>();
    label->SetText("HELLO");
    label->SetFontSize(20);

    BuildUiDrawList(list);
    ASSERT_EQ(list.batches.size(), 1u);
    EXPECT_EQ(list.batches[0].texture, engine::TextRaster::Atlas(40)) << "rasterized at screen size";
    const engine::Rect glyphs = ScreenBounds(list.batches[0].vertices);
    // The scale factor of 2 turns the offset 40,60 into 80,120 pixels, and the 120 by 40 label
    // into 240 by 80, so its edges lie 120 and 40 pixels from this centre. The font size of 20
    // likewise gives the 40-pixel atlas above.
    const Vector2 centre = Centre() + Vector2{80, 120};
    EXPECT_GE(glyphs.x, centre.x - 120);
    EXPECT_LE(glyphs.x + glyphs.width, centre.x + 120);
    EXPECT_GE(glyphs.y, centre.y - 40);
    EXPECT_LE(glyphs.y + glyphs.height, centre.y + 40);
    EXPECT_GT(glyphs.height, 20) << "twenty canvas units of text are forty pixels";
}

}  // namespace

// ---- kept label layouts ---------------------------------------------------------------------------------

namespace {

// A change made to a label drawn before: whether the label must be laid out again for it.
template <class T> struct LabelChange {
    const char* what;
    // Receives everything that can influence the label's look: the label, its rectangle, the group
    // above it and the canvas scaler. A change uses the one it needs and ignores the others.
    std::function<void(T&, engine::RectTransform&, engine::CanvasGroup&, engine::CanvasScaler&)> apply;
    bool laysOutAgain;
};

class KeptLayoutTest : public UiDrawListTest {
protected:
    void SetUp() override {
        if (!engine::TextRaster::IsAvailable())
            GTEST_SKIP() << "no interface font at " << engine::TextRaster::FontPath();
        engine::Canvas* canvas = MakeCanvas("Canvas");
        scaler = canvas->Object().AddComponent<engine::CanvasScaler>();
        panel = MakeRect("Panel", *canvas, {0, 0}, {500, 500});
        group = panel->Object().AddComponent<engine::CanvasGroup>();
    }

    // Labels hang under the panel, so the group's alpha reaches them, and all get the same place
    // and size. That lets two labels be compared vertex by vertex.
    template <class T> T* MakeLabel(const std::string& text, float size = 20) {
        auto* label = MakeRect("Label", *panel, {40, 60}, {200, 50})->Object().AddComponent<T>();
        label->SetText(text);
        label->SetFontSize(size);
        return label;
    }

    // A label is drawn twice, changed and drawn again; it must be drawn exactly as a label made with the
    // change from the start, and laid out again only when the change asks for it.
    template <class T> void Check(const LabelChange<T>& change, const std::string& text) {
        SCOPED_TRACE(change.what);
        // The scaler and group are shared by all changes in a test, and an earlier one may have
        // left a scale of 3 or an alpha of 0.4.
        scaler->SetScaleFactor(2);
        group->SetAlpha(1);
        T* label = MakeLabel<T>(text);
        BuildUiDrawList(list);
        const std::vector<UIVertex> first = AllVertices(list);
        ASSERT_FALSE(first.empty());
        // The counter keeps running across builds, so differences from this value are what is
        // checked.
        const uint64_t layouts = engine::TextRaster::LayoutCount();
        BuildUiDrawList(list);
        EXPECT_EQ(engine::TextRaster::LayoutCount(), layouts) << "an unchanged label keeps its layout";
        change.apply(*label, *label->GetRectTransform(), *group, *scaler);
        BuildUiDrawList(list);
        EXPECT_EQ(engine::TextRaster::LayoutCount() - layouts, change.laysOutAgain ? 1u : 0u);
        const std::vector<UIVertex> changed = AllVertices(list);
        // Hidden so that the next build contains the fresh label alone, and so that later changes
        // in the loop do not count this label's layouts.
        label->Object().SetActive(false);

        T* fresh = MakeLabel<T>(text);
        // Applying the change a second time does no harm to the shared scaler and group, since the
        // changes set absolute values.
        change.apply(*fresh, *fresh->GetRectTransform(), *group, *scaler);
        BuildUiDrawList(list);
        const std::vector<UIVertex> expected = AllVertices(list);
        fresh->Object().SetActive(false);
        ExpectSame(changed, expected);
        // Converted to std::string because comparing two const char pointers would compare
        // addresses and not text.
        if (std::string(change.what) != "nothing") {
            EXPECT_FALSE(Same(changed, first)) << "the change shows";
        }
    }

    static bool Same(const std::vector<UIVertex>& a, const std::vector<UIVertex>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            // Positions are in pixels and uv values are fractions of a texture, hence the much
            // smaller tolerance for the latter. Colours must match exactly.
            if (glm::distance(a[i].position, b[i].position) > 1e-3f ||
                glm::distance(a[i].uv, b[i].uv) > 1e-5f || a[i].color != b[i].color) {
                return false;
            }
        }
        return true;
    }
    static void ExpectSame(const std::vector<UIVertex>& drawn, const std::vector<UIVertex>& expected) {
        EXPECT_TRUE(Same(drawn, expected))
            << "drawn as a label made that way: " << drawn.size() << " vertices against " << expected.size();
    }

    engine::CanvasScaler* scaler = nullptr;
    engine::RectTransform* panel = nullptr;
    engine::CanvasGroup* group = nullptr;
};

// Encodes a code point as one, two or three UTF-8 bytes, so it must be no greater than 0xFFFF. For
// 0x4E00 the last branch gives 0xE0 | 4 = 0xE4, then 0x80 | 0x38 = 0xB8, then 0x80.
std::string Utf8(uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

}  // namespace

TEST_F(KeptLayoutTest, ALabelIsLaidOutAgainOnlyWhenWhatItShowsChanges) {
    using engine::Label;
    // A layout depends on the text, font size, alignment, colour, rectangle size and canvas scale.
    // Colour counts because each quad carries it, and scale because it sets the raster size: 20
    // units are 40 pixels at scale 2 and 60 at scale 3. Position and group alpha can be applied to
    // kept quads while vertices are made, so they must not cost a layout.
    const std::vector<LabelChange<Label>> changes = {
        {"nothing", [](Label&, auto&, auto&, auto&) {}, false},
        {"text", [](Label& l, auto&, auto&, auto&) { l.SetText("HELLO WORLD"); }, true},
        {"font size", [](Label& l, auto&, auto&, auto&) { l.SetFontSize(26); }, true},
        {"alignment", [](Label& l, auto&, auto&, auto&) { l.SetAlignment(engine::TextAlignment::TopLeft); },
         true},
        {"colour",
         [](Label& l, auto&, auto&, auto&) {
             l.SetColor({1, 0.5f, 0, 1});
         },
         true},
        {"rectangle",
         [](Label&, engine::RectTransform& r, auto&, auto&) {
             r.SetSizeDelta({80, 80});
         },
         true},
        {"canvas scale", [](Label&, auto&, auto&, engine::CanvasScaler& s) { s.SetScaleFactor(3); }, true},
        {"position",
         [](Label&, engine::RectTransform& r, auto&, auto&) {
             r.SetAnchoredPosition({-30, 10});
         },
         false},
        {"group alpha", [](Label&, auto&, engine::CanvasGroup& g, auto&) { g.SetAlpha(0.4f); }, false},
    };
    for (const auto& change : changes) Check(change, "HELLO THERE");
}

TEST_F(KeptLayoutTest, ARichLabelIsLaidOutAgainOnlyWhenWhatItShowsChanges) {
    using engine::RichLabel;
    // The starting text already holds a bold run, so switching rich text off has something visible
    // to change.
    const std::vector<LabelChange<RichLabel>> changes = {
        {"nothing", [](RichLabel&, auto&, auto&, auto&) {}, false},
        {"markup", [](RichLabel& l, auto&, auto&, auto&) { l.SetText("<color=#FF0000>HELLO</color> THERE"); },
         true},
        {"rich text off", [](RichLabel& l, auto&, auto&, auto&) { l.SetRichText(false); }, true},
        {"colour",
         [](RichLabel& l, auto&, auto&, auto&) {
             l.SetColor({0, 0.5f, 1, 1});
         },
         true},
        {"font size", [](RichLabel& l, auto&, auto&, auto&) { l.SetFontSize(26); }, true},
        {"group alpha", [](RichLabel&, auto&, engine::CanvasGroup& g, auto&) { g.SetAlpha(0.4f); }, false},
    };
    for (const auto& change : changes) Check(change, "<b>HELLO</b> THERE");
}

TEST_F(KeptLayoutTest, ALabelKeptFromBeforeItsAtlasGrewIsDrawnFromTheGrownAtlas) {
    scaler->SetScaleFactor(2);
    constexpr float SIZE = 47;  // 94 pixels: a raster size no other test draws, so its atlas starts small
    const int pixels = engine::TextRaster::PixelSize(SIZE, 2);
    engine::Label* kept = MakeLabel<engine::Label>("AB", SIZE);
    BuildUiDrawList(list);
    const int heightBefore = engine::TextRaster::Atlas(pixels)->Height();
    std::string many;
    // 160 different characters at 94 pixels need many new glyph blocks in the atlas that the kept
    // label already uses. The label's rectangle is far too small for them, but the assertion below
    // confirms that the atlas grew.
    for (uint32_t cp = 0x4E00; cp < 0x4E00 + 160; ++cp) many += Utf8(cp);
    engine::Label* filler = MakeLabel<engine::Label>(many, SIZE);
    BuildUiDrawList(list);
    ASSERT_GT(engine::TextRaster::Atlas(pixels)->Height(), heightBefore) << "the atlas grew";
    filler->Object().SetActive(false);

    // The kept label was laid out against the smaller atlas. Growth changes uv fractions: a glyph
    // 100 pixels up is at 0.39 in an atlas 256 high but at 0.195 in one 512 high. Drawing the old
    // values would show the wrong pixels, so the vertices must match those of a label made after
    // the growth.
    BuildUiDrawList(list);
    const std::vector<UIVertex> drawn = AllVertices(list);
    // The new label takes the same place with the same text, so the kept one is hidden to leave a
    // single label in the list.
    kept->Object().SetActive(false);
    MakeLabel<engine::Label>("AB", SIZE);
    BuildUiDrawList(list);
    ExpectSame(drawn, AllVertices(list));
}
