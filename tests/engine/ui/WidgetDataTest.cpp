/*
 * Compares the runs a rich label parses, and the triangles and rects an image produces, with
 * values worked out by hand. The label tests build their expected runs from Hex, Text and Icon and
 * compare them through ExpectRuns. The image tests share one image on an overlay canvas, set its
 * properties, then read BuildGeometry or DrawRect. Properties set early in a test stay in force
 * for its later steps, so the order of the setters matters.
 */
#include "engine/ui/UiFixture.h"

#include <engine/ui/RichLabel.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

using engine::Color;
using engine::Image;
using engine::RichLabel;
using engine::Sprite;
using engine::TextRun;
using engine::Vector2;
using namespace uitest;

namespace {

// Red is the top byte, green the middle and blue the lowest: 0xF8F68C gives 248, 246 and 140 over
// 255, about 0.973, 0.965 and 0.549.
Color Hex(uint32_t rgb, uint32_t alpha = 0xFF) {
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f,
            alpha / 255.0f};
}

TextRun Text(const char* text, Color color = Color::White(), bool bold = false, float size = 0) {
    return TextRun{text, color, -1, bold, size};
}

TextRun Icon(int index, Color color = Color::White()) { return TextRun{"", color, index, false, 0}; }

void ExpectRuns(const std::vector<TextRun>& actual, const std::vector<TextRun>& expected) {
    // A fatal check, because the loop indexes expected by actual's length. It leaves only this
    // helper, so the caller still goes on to its next case.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].text, expected[i].text);
        EXPECT_EQ(actual[i].spriteIndex, expected[i].spriteIndex);
        EXPECT_EQ(actual[i].bold, expected[i].bold);
        EXPECT_FLOAT_EQ(actual[i].size, expected[i].size);
        EXPECT_NEAR(actual[i].color.r, expected[i].color.r, 1e-4f);
        EXPECT_NEAR(actual[i].color.g, expected[i].color.g, 1e-4f);
        EXPECT_NEAR(actual[i].color.b, expected[i].color.b, 1e-4f);
        EXPECT_NEAR(actual[i].color.a, expected[i].color.a, 1e-4f);
    }
}

// Adds half the absolute cross product of two edges per triangle, so winding does not matter and
// overlapping triangles count twice. An empty list gives 0; writing i + 2 < size() keeps the
// unsigned size from wrapping there.
float TriangleArea(const std::vector<engine::UIVertex>& v) {
    float area = 0;
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        const Vector2 a = v[i + 1].position - v[i].position, b = v[i + 2].position - v[i].position;
        area += std::fabs(a.x * b.y - a.y * b.x) * 0.5f;
    }
    return area;
}

}  // namespace

TEST(RichLabelRuns, MarkupBecomesRunsAndMalformedMarkupIsShownOrDropped) {
    const Color gold = Hex(0xF8F68C), red = Hex(0xFF0000), blue = Hex(0x0000FF);
    struct Case {
        const char* markup;
        std::vector<TextRun> runs;
    };
    // Closing a tag restores the enclosing style: after the inner blue closes, r is red again, and
    // closing one of two nested b tags leaves y bold, merged with x into one run. Tags left open
    // last to the end. A tag with a bad value stays as literal text, yet a stray closing tag
    // vanishes, even the one after the bad #12345.
    const Case cases[] = {
        {"", {}},
        {"plain words", {Text("plain words")}},
        {"<color=#F8F68C>+25<sprite=0></color> coins", {Text("+25", gold), Icon(0, gold), Text(" coins")}},
        {"<color=#FF000080>half</color>", {Text("half", Hex(0xFF0000, 0x80))}},
        {"<COLOR=#ff0000>r</Color>", {Text("r", red)}},
        {"<color=#FF0000>r<color=#0000FF>b</color>r</color>",
         {Text("r", red), Text("b", blue), Text("r", red)}},
        {"<color=#FF0000>left open", {Text("left open", red)}},
        {"</color>x</b></size>", {Text("x")}},
        {"a<unknown>b", {Text("a<unknown>b")}},
        {"<color=#12345>bad</color>", {Text("<color=#12345>bad")}},
        {"<color=#GG0000>bad", {Text("<color=#GG0000>bad")}},
        {"<color=red>named", {Text("<color=red>named")}},
        {"<sprite=12><sprite=x><sprite=>", {Icon(12), Text("<sprite=x><sprite=>")}},
        {"<sprite=1234567>", {Text("<sprite=1234567>")}},
        {"1 < 2 <b>bold</b> 3 > 2", {Text("1 < 2 "), Text("bold", Color::White(), true), Text(" 3 > 2")}},
        {"<size=20>big</size><size=-3>x", {Text("big", Color::White(), false, 20), Text("<size=-3>x")}},
        {"cut <color=#FF0000", {Text("cut <color=#FF0000")}},
        {"<b><b>x</b>y</b>z", {Text("xy", Color::White(), true), Text("z")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        ExpectRuns(RichLabel::ParseMarkup(c.markup, Color::White()), c.runs);
    }
}

TEST(RichLabelRuns, TheLabelsColourTintsPlainTextAndItsAlphaFadesMarkupColours) {
    engine::Engine engine;
    auto* label = engine::CreateObject("Price")->AddComponent<RichLabel>();
    label->SetText("<color=#F8F68C>+5</color> more");
    label->SetColor({0.2f, 0.4f, 0.6f, 0.5f});
    // A six-digit colour has alpha 1, which the label's 0.5 brings down to 0.5; its red, green and
    // blue ignore the label's own.
    Color fadedGold = Hex(0xF8F68C);
    fadedGold.a = 0.5f;
    ExpectRuns(label->Runs(), {Text("+5", fadedGold), Text(" more", {0.2f, 0.4f, 0.6f, 0.5f})});
    EXPECT_EQ(label->PlainText(), "+5 more");

    // The text is not set again, so changing the flag alone must make Runs give the raw markup as
    // one run.
    label->SetRichText(false);
    ExpectRuns(label->Runs(), {Text("<color=#F8F68C>+5</color> more", {0.2f, 0.4f, 0.6f, 0.5f})});
}

class ImageData : public UiTest {
protected:
    // Members are built in declared order, and the image's initialiser dereferences the canvas, so
    // the canvas has to come first.
    engine::Canvas* canvas = MakeCanvas("Canvas");
    Image* image = MakeImage("Image", *canvas, {0, 0}, {100, 100});
};

TEST_F(ImageData, FillAmountIsKeptBetweenNothingAndAll) {
    struct Case {
        float given, kept;
    };
    // NaN fails every ordered comparison, so a clamp made of plain comparisons could let it
    // through; here it must end as 0.
    const Case cases[] = {{-1, 0},
                          {0, 0},
                          {0.25f, 0.25f},
                          {1, 1},
                          {2, 1},
                          {std::numeric_limits<float>::quiet_NaN(), 0},
                          {std::numeric_limits<float>::infinity(), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        image->SetFillAmount(c.given);
        EXPECT_EQ(image->FillAmount(), c.kept);
    }
}

TEST_F(ImageData, LinearFillsCoverTheirShareFromTheirOrigin) {
    image->GetComponent<engine::RectTransform>()->SetSizeDelta({200, 100});
    image->SetType(Image::Type::Filled);
    struct Case {
        Image::FillMethod method;
        int origin;
        float amount;
        engine::Rect covered;  // local space; the rect is (-100, -50) to (100, 50)
    };
    // Shares are taken along one axis of the 200 by 100 rect. A quarter horizontally is 50 wide
    // and from origin 1 starts at 100 - 50 = 50; a tenth vertically is 10 tall and from origin 1
    // starts at 50 - 10 = 40.
    const Case cases[] = {
        {Image::FillMethod::Horizontal, 0, 0.25f, {-100, -50, 50, 100}},
        {Image::FillMethod::Horizontal, 1, 0.25f, {50, -50, 50, 100}},
        {Image::FillMethod::Vertical, 0, 0.5f, {-100, -50, 200, 50}},
        {Image::FillMethod::Vertical, 1, 0.1f, {-100, 40, 200, 10}},
        {Image::FillMethod::Horizontal, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.method) << " from " << c.origin << " " << c.amount);
        image->SetFillMethod(c.method);
        image->SetFillOrigin(c.origin);
        image->SetFillAmount(c.amount);
        const auto geometry = image->BuildGeometry();
        // Area and bounds are needed together: the area alone would accept the right share in the
        // wrong place, and the bounds alone would accept too small a piece.
        EXPECT_NEAR(TriangleArea(geometry), c.covered.width * c.covered.height, 1e-2f);
        for (const auto& v : geometry) {
            EXPECT_GE(v.position.x, c.covered.x - 1e-3f);
            EXPECT_LE(v.position.x, c.covered.x + c.covered.width + 1e-3f);
            EXPECT_GE(v.position.y, c.covered.y - 1e-3f);
            EXPECT_LE(v.position.y, c.covered.y + c.covered.height + 1e-3f);
            EXPECT_NEAR(v.uv.x, (v.position.x + 100) / 200, 1e-4f) << "the texture is cut, not squeezed";
        }
    }
}

TEST_F(ImageData, ARadialFillSweepsItsShareOfASquareFromItsOriginInItsDirection) {
    image->SetType(Image::Type::Filled);
    image->SetFillMethod(Image::FillMethod::Radial360);
    for (int origin = 0; origin < Image::FILL_ORIGIN_COUNT; ++origin) {
        for (bool clockwise : {true, false}) {
            // Only whole eighths of a turn are listed, since between them a square's swept area is
            // not proportional to the angle. An eighth from the middle of a side is a triangle
            // with two legs of 50, or 1250 = 10000 * 0.125, while a sixteenth would cover about
            // 518, not 625.
            for (float amount : {0.0f, 0.125f, 0.25f, 0.5f, 0.625f, 0.875f, 1.0f}) {
                SCOPED_TRACE(testing::Message() << origin << (clockwise ? " cw " : " ccw ") << amount);
                image->SetFillOrigin(origin);
                image->SetFillClockwise(clockwise);
                image->SetFillAmount(amount);
                EXPECT_NEAR(TriangleArea(image->BuildGeometry()), 100 * 100 * amount, 0.5f);
            }
        }
    }
    // A quarter from the top goes into the top-right quadrant clockwise and the top-left one otherwise.
    image->SetFillOrigin(2);
    image->SetFillAmount(0.25f);
    for (bool clockwise : {true, false}) {
        image->SetFillClockwise(clockwise);
        for (const auto& v : image->BuildGeometry()) {
            // Both directions stay in the upper half; only the sign of x differs. The tolerance
            // admits vertices lying on the axes.
            EXPECT_GE(v.position.y, -1e-3f);
            EXPECT_TRUE(clockwise ? v.position.x >= -1e-3f : v.position.x <= 1e-3f);
        }
    }
}

TEST_F(ImageData, SlicedImagesKeepTheirCornersAndShrinkBordersThatDoNotFit) {
    image->SetSprite(Sprite::Create("Frame", nullptr, {0, 0, 30, 30}, {0.5f, 0.5f}, 100, {10, 10, 10, 10}));
    image->SetType(Image::Type::Sliced);
    auto* rect = image->GetComponent<engine::RectTransform>();
    rect->SetSizeDelta({100, 50});
    auto geometry = image->BuildGeometry();
    ASSERT_EQ(geometry.size(), 9u * 6u);
    EXPECT_NEAR(TriangleArea(geometry), 100 * 50, 1e-2f);
    const auto& corner = geometry[0];  // the bottom-left slice comes first
    EXPECT_EQ(corner.position, (Vector2{-50, -25}));
    EXPECT_NEAR(geometry[2].position.x, -40, 1e-4f) << "a 10-pixel border stays 10 units wide";
    EXPECT_NEAR(geometry[2].uv.x, 1.0f / 3, 1e-4f);

    image->SetFillCenter(false);
    geometry = image->BuildGeometry();
    EXPECT_EQ(geometry.size(), 8u * 6u);
    // The hole is 100 - 20 = 80 wide and 50 - 20 = 30 tall, leaving 5000 - 2400 = 2600.
    EXPECT_NEAR(TriangleArea(geometry), 100 * 50 - 80 * 30, 1e-2f);

    rect->SetSizeDelta({10, 10});
    image->SetFillCenter(true);
    geometry = image->BuildGeometry();
    // Two borders of 10 do not fit in 10. Left unshrunk, the slices would measure 10, -10 and 10
    // both ways and their absolute areas would add up to 30 * 30 = 900.
    EXPECT_NEAR(TriangleArea(geometry), 10 * 10, 1e-2f) << "borders shrink instead of overlapping";
}

TEST_F(ImageData, NativeSizeAndKeptAspectFollowTheSprite) {
    auto* rect = image->GetComponent<engine::RectTransform>();
    image->SetSprite(Sprite::Create("Wide", nullptr, {0, 0, 64, 32}, {0.5f, 0.5f}, 200));
    image->SetNativeSize();
    EXPECT_EQ(rect->SizeDelta(), (Vector2{32, 16})) << "200 pixels per unit: half size";
    image->SetOverrideSprite(Sprite::CreateBlank("Tall", {20, 80}));
    image->SetNativeSize();
    EXPECT_EQ(rect->SizeDelta(), (Vector2{20, 80})) << "the displayed sprite counts";

    rect->SetSizeDelta({100, 100});
    image->SetOverrideSprite(nullptr);
    image->SetPreserveAspect(true);
    // With the override cleared the wide sprite shows again. It is 2:1, so the box's width of 100
    // sets the limit and the height is 100 / 2 = 50.
    const engine::Rect fitted = image->DrawRect();
    EXPECT_FLOAT_EQ(fitted.width, 100);
    EXPECT_FLOAT_EQ(fitted.height, 50);
    EXPECT_FLOAT_EQ(fitted.y, -25) << "centred about the pivot";
    EXPECT_EQ(Sprite::Create("Wide", nullptr, {0, 0, 64, 32}, {0.5f, 0.5f}, 200)->BoundsSize(),
              (Vector2{0.32f, 0.16f}));
}
