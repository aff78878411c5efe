/*
 * Lays out labels with the real interface font and checks the resulting quads: their number,
 * order, position, colour and the glyph pixels their uv rectangles name in an atlas. The fixture
 * makes a canvas and skips its tests when no font is available; its helpers build a label and hand
 * it to LayoutLabel at a given scale. Expected sizes are written as multiples of SIZE with some
 * slack, because exact glyph shapes depend on the font. Atlases are looked up by raster size and
 * shared between labels, so the growth test uses a size of its own. The last test runs without the
 * fixture and covers a font that cannot be found.
 */
#include "engine/ui/UiFixture.h"

#include <engine/core/Log.h>
#include <engine/ui/Label.h>
#include <engine/ui/RichLabel.h>
#include <engine/ui/TextRaster.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using engine::Color;
using engine::Label;
using engine::Rect;
using engine::RichLabel;
using engine::TextAlignment;
using engine::TextQuad;
using engine::TextRaster;
using engine::Vector2;
using namespace uitest;

namespace {

constexpr float SIZE = 36;

// Sum of glyph coverage under a quad's texture coordinates, read from its atlas.
int Coverage(const TextQuad& quad) {
    // The uv rectangle holds fractions of the atlas, so multiplying by its size gives back whole
    // pixels. The added 0.5 rounds to the nearest one: a product of 11.9999 would otherwise be cut
    // to 11 and the block read one pixel off.
    const engine::Texture& atlas = *quad.texture;
    const int x0 = static_cast<int>(quad.uv.x * atlas.Width() + 0.5f);
    const int y0 = static_cast<int>(quad.uv.y * atlas.Height() + 0.5f);
    const int w = static_cast<int>(quad.uv.width * atlas.Width() + 0.5f);
    const int h = static_cast<int>(quad.uv.height * atlas.Height() + 0.5f);
    int sum = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) sum += atlas.GetPixel32(x, y).a;
    return sum;
}

Rect Bounds(const std::vector<TextQuad>& quads) {
    // The start values lie far outside any layout, so the first quad replaces them all. With no
    // quads the result would have a negative size, which is why callers assert the quad count
    // first.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const TextQuad& q : quads) {
        x0 = std::min(x0, q.position.x);
        y0 = std::min(y0, q.position.y);
        x1 = std::max(x1, q.position.x + q.position.width);
        y1 = std::max(y1, q.position.y + q.position.height);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Inside(const Rect& inner, const Rect& outer, float slack = 0.5f) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.x + inner.width <= outer.x + outer.width + slack &&
           inner.y + inner.height <= outer.y + outer.height + slack;
}

// Copies the pixels under a quad row by row. The copy does not change when the atlas later grows,
// so it can be compared with a block read afterwards.
std::vector<engine::Color32> BlockPixels(const TextQuad& quad) {
    const engine::Texture& atlas = *quad.texture;
    std::vector<engine::Color32> pixels;
    const int x0 = static_cast<int>(quad.uv.x * atlas.Width() + 0.5f);
    const int y0 = static_cast<int>(quad.uv.y * atlas.Height() + 0.5f);
    const int w = static_cast<int>(quad.uv.width * atlas.Width() + 0.5f);
    const int h = static_cast<int>(quad.uv.height * atlas.Height() + 0.5f);
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) pixels.push_back(atlas.GetPixel32(x, y));
    return pixels;
}

class TextRasterTest : public UiTest {
protected:
    void SetUp() override {
        // Skipping here keeps the test body from running, so canvas is not used while it is still
        // null.
        if (!TextRaster::IsAvailable()) GTEST_SKIP() << "no interface font at " << TextRaster::FontPath();
        canvas = MakeCanvas("Canvas");
    }

    template <typename T>
    T* MakeText(const std::string& text, Vector2 size, TextAlignment alignment = TextAlignment::Center) {
        auto* label = MakeRect("Text", *canvas, {0, 0}, size)->Object().AddComponent<T>();
        label->SetText(text);
        label->SetFontSize(SIZE);
        label->SetAlignment(alignment);
        return label;
    }

    // Uses a scale of 1, so one canvas unit is one raster pixel. The label stays on the canvas
    // after the call, but later layouts are not affected, as LayoutLabel is given one label at a
    // time.
    std::vector<TextQuad> Lay(const std::string& text, Vector2 size,
                              TextAlignment alignment = TextAlignment::Center) {
        return TextRaster::LayoutLabel(*MakeText<Label>(text, size, alignment), 1);
    }

    engine::Canvas* canvas = nullptr;
};

TEST_F(TextRasterTest, HelloRasterizesToGlyphPixelsInsideTheLabelsRect) {
    Label* label = MakeText<Label>("HELLO", {300, 80});
    label->SetColor({0.2f, 0.4f, 0.6f, 1});
    const std::vector<TextQuad> quads = TextRaster::LayoutLabel(*label, 1);
    ASSERT_EQ(quads.size(), 5u);
    const Rect rect = label->GetRectTransform()->GetRect();
    for (size_t i = 0; i < quads.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Inside(quads[i].position, rect));
        // Coverage adds up alpha from 0 to 255, so this asks for more than ten fully opaque
        // pixels' worth of ink.
        EXPECT_GT(Coverage(quads[i]), 255 * 10) << "the atlas holds inked pixels under the quad";
        EXPECT_EQ(quads[i].texture, TextRaster::Atlas(TextRaster::PixelSize(SIZE, 1)));
        EXPECT_EQ(quads[i].color, label->GetColor());
        if (i > 0) {
            EXPECT_GT(quads[i].position.x, quads[i - 1].position.x) << "reading order, left to right";
        }
    }
    EXPECT_EQ(quads[2].uv, quads[3].uv) << "both L share one cached glyph";
    const Rect box = Bounds(quads);
    EXPECT_GT(box.height, SIZE * 0.5f) << "capitals are about the font size tall";
    EXPECT_LT(box.height, SIZE * 1.1f);
}

// Ink in the top and bottom thirds of a glyph quad, read from the atlas the way a renderer samples it.
std::pair<int, int> TopAndBottomInk(const TextQuad& quad) {
    const engine::Texture& atlas = *quad.texture;
    const int x0 = static_cast<int>(quad.uv.x * atlas.Width() + 0.5f);
    const int y0 = static_cast<int>(quad.uv.y * atlas.Height() + 0.5f);
    const int w = static_cast<int>(quad.uv.width * atlas.Width() + 0.5f);
    const int h = static_cast<int>(quad.uv.height * atlas.Height() + 0.5f);
    int top = 0, bottom = 0;
    // Row y0 is the bottom of the glyph, so one index counts up from it while the other counts
    // down from the top. With h = 26 the rows are 0 to 7 and 25 to 18; the middle ones are left
    // out.
    for (int y = 0; y < h / 3; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            bottom += atlas.GetPixel32(x, y0 + y).a;
            top += atlas.GetPixel32(x, y0 + h - 1 - y).a;
        }
    }
    return {top, bottom};
}

TEST_F(TextRasterTest, GlyphsStandUprightOnOneBaseline) {
    const std::vector<TextQuad> quads = Lay("TLg", {300, 80});
    ASSERT_EQ(quads.size(), 3u);
    const auto [tTop, tBottom] = TopAndBottomInk(quads[0]);
    const auto [lTop, lBottom] = TopAndBottomInk(quads[1]);
    EXPECT_GT(tTop, tBottom * 2) << "T is heavy at the top";
    EXPECT_GT(lBottom, lTop * 2) << "L is heavy at the bottom";
    EXPECT_NEAR(quads[0].position.y, quads[1].position.y, 1.5f) << "capitals sit on the baseline";
    // y grows upwards, so a lower quad has the smaller position.
    EXPECT_LT(quads[2].position.y, quads[1].position.y - SIZE * 0.1f) << "g reaches below it";
}

TEST_F(TextRasterTest, TheChineseDayLabelHasItsOwnGlyph) {
    const std::vector<TextQuad> day = Lay("天 1", {300, 80});
    ASSERT_EQ(day.size(), 2u) << "the space is blank";
    EXPECT_GT(Coverage(day[0]), 255 * 20);
    EXPECT_GT(day[0].position.width, SIZE * 0.6f) << "a full-width character";
    EXPECT_GT(day[1].position.x, day[0].position.x + day[0].position.width + SIZE * 0.1f)
        << "a space between";
    // This code point still yields one quad, which shows what is drawn for a character the font
    // lacks. Were 天 missing as well, both quads would hold the same pixels and the comparison
    // below would fail.
    const std::vector<TextQuad> missing = Lay("\xF4\x8F\xBF\xBD", {300, 80});  // a private-use code point
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(BlockPixels(day[0]), BlockPixels(missing[0])) << "the font draws the character, not a stand-in";
}

TEST_F(TextRasterTest, AlignmentPlacesTheTextAtTheRectsSides) {
    struct Case {
        TextAlignment alignment;
        float h;  // 0 left, 0.5 centre, 1 right
        float v;  // 0 bottom, 0.5 middle, 1 top
    };
    const Case cases[] = {{TextAlignment::TopLeft, 0, 1},      {TextAlignment::Top, 0.5f, 1},
                          {TextAlignment::TopRight, 1, 1},     {TextAlignment::Left, 0, 0.5f},
                          {TextAlignment::Center, 0.5f, 0.5f}, {TextAlignment::Right, 1, 0.5f},
                          {TextAlignment::BottomLeft, 0, 0},   {TextAlignment::Bottom, 0.5f, 0},
                          {TextAlignment::BottomRight, 1, 0}};
    const Vector2 size{400, 300};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        const std::vector<TextQuad> quads = Lay("HEH", size, c.alignment);
        ASSERT_EQ(quads.size(), 3u);
        const Rect box = Bounds(quads);
        const Rect rect{-size.x / 2, -size.y / 2, size.x, size.y};
        // The text's box should touch the side that h names. With a 400-wide rect, h = 0 gives
        // -200 plus half the box width, h = 1 gives 200 minus half of it, and h = 0.5 gives 0. The
        // vertical check below works alike but is looser, since the box bounds the glyphs and not
        // the full line height.
        const float expectedX = rect.x + c.h * rect.width + (0.5f - c.h) * box.width;
        EXPECT_NEAR(box.Center().x, expectedX, SIZE * 0.15f);
        const float expectedY = rect.y + c.v * rect.height + (0.5f - c.v) * box.height;
        EXPECT_NEAR(box.Center().y, expectedY, SIZE * 0.35f);
    }
}

TEST_F(TextRasterTest, LinesBreakAtNewlinesAndWrapAtTheRectsWidth) {
    const float lineHeight = TextRaster::LineHeight(SIZE, 1);
    ASSERT_GT(lineHeight, SIZE * 0.9f);

    const std::vector<TextQuad> two = Lay("AB\nCD", {400, 300}, TextAlignment::TopLeft);
    ASSERT_EQ(two.size(), 4u);
    EXPECT_NEAR(two[2].position.x, two[0].position.x, 2) << "each line starts at the left edge";
    EXPECT_NEAR(two[0].position.y - two[2].position.y, lineHeight, 1) << "one line lower";

    struct Case {
        const char* text;
        float width;
        size_t lines;
    };
    // "MMMM" is about 3.3 font sizes wide; each case's width fits only part of its text on a line.
    const Case cases[] = {{"MM MM MM", SIZE * 2.2f, 3},      // words move to the next line whole
                          {"MMMMMMMM", SIZE * 3.0f, 3},      // a word wider than the rect breaks anywhere
                          {"天天天天天天", SIZE * 2.5f, 3},  // Chinese breaks between any characters
                          {"MM MM", SIZE * 20, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Label* label = MakeText<Label>(c.text, {c.width, 400}, TextAlignment::TopLeft);
        const std::vector<TextQuad> quads = TextRaster::LayoutLabel(*label, 1);
        const Rect rect = label->GetRectTransform()->GetRect();
        std::vector<float> rows;
        for (const TextQuad& q : quads) {
            EXPECT_TRUE(Inside(q.position, rect, 1));
            const float bottom = q.position.y;
            // Counts lines by their distinct quad bottoms. Bottoms less than 18 units apart belong
            // to one line; separate lines are more than 32.4 apart, as asserted for the line
            // height above, so they are not merged.
            if (std::none_of(rows.begin(), rows.end(),
                             [&](float r) { return std::abs(r - bottom) < SIZE / 2; }))
                rows.push_back(bottom);
        }
        EXPECT_EQ(rows.size(), c.lines);
    }
}

TEST_F(TextRasterTest, ARichRunIsColouredAndItsSpriteIsOneLineTall) {
    auto texture = std::make_shared<engine::Texture>("Coin", 64, 32);
    auto coin = engine::Sprite::Create("Coin", texture, {0, 0, 64, 32});
    RichLabel* label = MakeText<RichLabel>("<color=#F8F68C>+5<sprite=0></color>", {400, 100});
    label->SetSprites({coin});
    const std::vector<TextQuad> quads = TextRaster::LayoutLabel(*label, 1);
    ASSERT_EQ(quads.size(), 3u);
    const Color yellow{0xF8 / 255.0f, 0xF6 / 255.0f, 0x8C / 255.0f, 1};
    // Just the two glyphs, + and 5, take the run's colour and have ink to read from an atlas; the
    // sprite's quad points at its own texture and is checked separately.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(quads[i].spriteIndex, -1);
        EXPECT_NEAR(quads[i].color.r, yellow.r, 1e-3f);
        EXPECT_NEAR(quads[i].color.g, yellow.g, 1e-3f);
        EXPECT_NEAR(quads[i].color.b, yellow.b, 1e-3f);
        EXPECT_GT(Coverage(quads[i]), 0);
    }
    const TextQuad& sprite = quads[2];
    EXPECT_EQ(sprite.spriteIndex, 0);
    EXPECT_EQ(sprite.texture, texture);
    EXPECT_EQ(sprite.uv, coin->UvRect());
    EXPECT_EQ(sprite.color, Color::White()) << "the icon keeps its own colours";
    EXPECT_GT(sprite.position.x, quads[1].position.x);
    EXPECT_NEAR(sprite.position.height, TextRaster::LineHeight(SIZE, 1), SIZE * 0.2f);
    EXPECT_NEAR(sprite.position.width, sprite.position.height * 2, 1e-3f) << "the sprite's aspect is kept";

    // The markup still names sprite 0, but the list is now empty, so the two glyph quads are all
    // that remains.
    label->SetSprites({});
    EXPECT_EQ(TextRaster::LayoutLabel(*label, 1).size(), 2u) << "a sprite the label lacks draws nothing";
}

TEST_F(TextRasterTest, BoldAndSizedRunsUseHeavierAndLargerGlyphs) {
    const std::vector<TextQuad> quads =
        TextRaster::LayoutLabel(*MakeText<RichLabel>("H<b>H</b><size=72>H</size>", {600, 200}), 1);
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_GT(Coverage(quads[1]), Coverage(quads[0]) * 1.1f) << "bold has more ink";
    EXPECT_NEAR(quads[2].position.height, quads[0].position.height * 2, 3);
    EXPECT_NE(quads[2].texture, quads[0].texture) << "each raster size has its own atlas";
}

TEST_F(TextRasterTest, ScaledCanvasesRasterizeAtScreenResolution) {
    Label* label = MakeText<Label>("H", {300, 100});
    const std::vector<TextQuad> plain = TextRaster::LayoutLabel(*label, 1);
    // Scale 2 rasterizes 36 units at twice the pixels per side, while quad positions stay in
    // canvas units. The ink should grow about fourfold; the check asks for threefold because edge
    // pixels do not scale exactly.
    const std::vector<TextQuad> sharp = TextRaster::LayoutLabel(*label, 2);
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(sharp.size(), 1u);
    EXPECT_NEAR(sharp[0].position.height, plain[0].position.height, 1.5f) << "the same size in canvas units";
    EXPECT_GT(Coverage(sharp[0]), Coverage(plain[0]) * 3) << "from four times the pixels";
}

TEST_F(TextRasterTest, AnAtlasStartsNarrowWidensAsItFillsAndItsGlyphsKeepTheirPixels) {
    constexpr float ODD_SIZE = 61;  // a raster size no other test draws, so its atlas is new here
    const auto lay = [&](const std::string& text) {
        // The rect is wide enough for the long string, and the font size is replaced before the
        // layout, so no glyph of this label is drawn at SIZE.
        Label* label = MakeText<Label>(text, {4000, 200});
        label->SetFontSize(ODD_SIZE);
        return TextRaster::LayoutLabel(*label, 1);
    };
    const std::vector<TextQuad> first = lay("AB");
    ASSERT_EQ(first.size(), 2u);
    const engine::TexturePtr atlas = first[0].texture;
    EXPECT_LT(atlas->Width(), TextRaster::ATLAS_WIDTH) << "two glyphs need no full-width atlas";
    // Taken before the atlas grows, as the reference for the comparison at the end.
    const std::vector<engine::Color32> a = BlockPixels(first[0]);

    const std::vector<TextQuad> many = lay("CDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    ASSERT_FALSE(many.empty());
    EXPECT_EQ(many[0].texture, atlas) << "one atlas per size, grown in place";
    EXPECT_EQ(atlas->Width(), TextRaster::ATLAS_WIDTH) << "it widens to the full width";
    EXPECT_GT(atlas->Height(), 0);

    // The text is laid out afresh because the old uv values are fractions of the old size: a glyph
    // starting at pixel 16 has uv.x 0.125 in an atlas 128 wide but 0.0625 in one 256 wide.
    const std::vector<TextQuad> again = lay("AB");
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(BlockPixels(again[0]), a) << "the first glyph kept its pixels through the growth";
    EXPECT_GT(Coverage(again[1]), 255 * 10);
}

TEST(TextRasterWithoutFont, LabelsDrawNothingAndOneLineIsLogged) {
    // This variable shares its name with the namespace, yet engine::Log below still compiles,
    // because name lookup before :: ignores variables.
    engine::Engine engine;
    const bool wasEnabled = engine::Log::IsEnabled();
    const engine::LogLevel level = engine::Log::MinLevel();
    int lines = 0;
    engine::Log::SetEnabled(true);
    engine::Log::SetMinLevel(engine::LogLevel::Debug);
    // Logging is enabled down to Debug first, so a message of whichever level reaches this sink,
    // which counts just the lines that mention TextRaster.
    engine::Log::SetSink([&lines](engine::LogLevel, std::string_view line) {
        if (line.find("TextRaster") != std::string_view::npos) ++lines;
    });
    TextRaster::SetFontPath("/nonexistent/snubble-font.ttf");
    engine::Canvas* canvas = MakeCanvas("Canvas");
    auto* label = MakeRect("Text", *canvas, {0, 0}, {200, 50})->Object().AddComponent<Label>();
    label->SetText("HELLO");
    EXPECT_FALSE(TextRaster::IsAvailable());
    EXPECT_TRUE(TextRaster::LayoutLabel(*label, 1).empty());
    EXPECT_TRUE(TextRaster::LayoutLabel(*label, 1).empty());
    EXPECT_EQ(TextRaster::Atlas(20), nullptr);
    // Four calls above needed the font: the availability check, two layouts and the atlas lookup.
    // Together they may log a single line.
    EXPECT_EQ(lines, 1);
    TextRaster::SetFontPath("");
    // The sink holds a reference to the local counter, so it must be removed before the function
    // returns. The log settings are then restored for later tests.
    engine::Log::SetSink(nullptr);
    engine::Log::SetMinLevel(level);
    engine::Log::SetEnabled(wasEnabled);
}

}  // namespace
