/*
 * Checks where the layout puts rectangles by building small element trees on a canvas and
 * comparing them with corners worked out by hand. Each test starts from the fixture's canvas on a
 * 540 by 960 screen and reads results through WorldCorners, the Transform or a screen point query.
 * A new screen size or scaler is followed by ForceUpdateCanvases before corners are read, while a
 * change to an element shows at the next read. Queries on an overlay pass a null camera; those on
 * a camera canvas pass its camera.
 */
#include "engine/ui/UiFixture.h"

#include <engine/core/Input.h>
#include <engine/render/Camera.h>

#include <cmath>

using engine::Canvas;
using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;
using namespace uitest;

namespace {

// Compares corner 0 as the bottom left and corner 2 as the top right, in x and y alone. The other
// two corners and the depth go unchecked, so this suits upright rectangles and not rotated ones.
void ExpectCorners(const RectTransform& rect, Vector2 bottomLeft, Vector2 topRight) {
    const auto corners = rect.WorldCorners();
    EXPECT_NEAR(corners[0].x, bottomLeft.x, 1e-3f);
    EXPECT_NEAR(corners[0].y, bottomLeft.y, 1e-3f);
    EXPECT_NEAR(corners[2].x, topRight.x, 1e-3f);
    EXPECT_NEAR(corners[2].y, topRight.y, 1e-3f);
}

}  // namespace

class RectLayout : public UiTest {
protected:
    Canvas* canvas = MakeCanvas("Canvas");
};

TEST_F(RectLayout, AnchorsPlaceOrStretchAnElementInTheScreenSizedCanvas) {
    ASSERT_EQ(engine::Screen::Width(), SCREEN_W);
    ASSERT_EQ(engine::Screen::Height(), SCREEN_H);
    struct Case {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        Vector2 bottomLeft, topRight;
    };
    // A side's length is the span between its anchors plus sizeDelta. With full stretch that is
    // 540 - 40 = 500 and 960 - 60 = 900, centred, which gives 20 to 520 and 30 to 930. With both
    // anchors on one point the span is zero and sizeDelta is the whole size.
    const Case cases[] = {
        {"point at the centre",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {10, 20},
         {100, 60},
         {230, 470},
         {330, 530}},
        {"point at the top right, pivot bottom left",
         {1, 1},
         {1, 1},
         {0, 0},
         {-100, -50},
         {100, 50},
         {440, 910},
         {540, 960}},
        {"pivot top right", {0, 0}, {0, 0}, {1, 1}, {100, 100}, {40, 30}, {60, 70}, {100, 100}},
        {"full stretch, negative size is an inset",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-40, -60},
         {20, 30},
         {520, 930}},
        {"stretched across, fixed height",
         {0, 0.5f},
         {1, 0.5f},
         {0.5f, 0.5f},
         {0, -100},
         {-20, 80},
         {10, 340},
         {530, 420}},
        {"stretched down the left edge", {0, 0}, {0, 1}, {0, 0.5f}, {5, 0}, {50, 0}, {5, 0}, {55, 960}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* rect = RectTransform::Create(c.name, &canvas->GetTransform());
        rect->SetAnchors(c.anchorMin, c.anchorMax);
        rect->SetPivot(c.pivot);
        rect->SetAnchoredPosition(c.anchoredPosition);
        rect->SetSizeDelta(c.sizeDelta);
        ExpectCorners(*rect, c.bottomLeft, c.topRight);
        // The Transform sits at the pivot, so world queries of the object agree with the layout.
        const Vector3 pivotWorld{c.bottomLeft + (c.topRight - c.bottomLeft) * c.pivot, 0};
        EXPECT_NEAR(glm::distance(rect->GetTransform().Position(), pivotWorld), 0, 1e-3f);
    }
}

TEST_F(RectLayout, ChildrenFollowTheirParentsSizeAndScaleWithoutBeingTouched) {
    RectTransform* panel = RectTransform::Create("Panel", &canvas->GetTransform());
    panel->SetAnchors({0, 0}, {0, 0});
    panel->SetPivot({0, 0});
    panel->SetAnchoredPosition({50, 60});
    panel->SetSizeDelta({200, 100});
    RectTransform* inner = RectTransform::Create("Inner", &panel->GetTransform());
    inner->SetStretch({10, 10}, {10, 10});
    RectTransform* corner = RectTransform::Create("Corner", &inner->GetTransform());
    corner->SetAnchors({1, 1}, {1, 1});
    corner->SetPivot({1, 1});
    corner->SetSizeDelta({20, 20});

    // The panel spans 50,60 to 250,160; an inset of 10 on each side gives the inner rectangle, and
    // the 20-unit corner piece hangs from its top right.
    ExpectCorners(*inner, {60, 70}, {240, 150});
    ExpectCorners(*corner, {220, 130}, {240, 150});

    // Just the panel is written to and no canvas update runs before the reads, so positions two
    // levels down must follow from the parent chain. The corner's pivot is its top right, so its
    // Transform stands at 50 + 300 - 10 = 340.
    panel->SetSizeDelta({300, 200});
    EXPECT_NEAR(corner->GetTransform().Position().x, 50 + 300 - 10, 1e-3f) << "moved with its parent's edge";
    EXPECT_NEAR(corner->GetTransform().Position().y, 60 + 200 - 10, 1e-3f);

    // The panel's pivot is its bottom left, so scaling grows it away from 50,60: the inset of 10
    // becomes 20, and the inner 280 by 180 units cover 560 by 360, ending at 630,440.
    panel->GetTransform().SetLocalScale({2, 2, 1});
    ExpectCorners(*inner, {70, 80}, {630, 440});
    const engine::Rect local = inner->GetRect();
    EXPECT_FLOAT_EQ(local.width, 280) << "the rect stays in local units; the scale is the Transform's";
}

TEST_F(RectLayout, TheCanvasFollowsTheScreenSizeFromTheNextUpdate) {
    RectTransform* bar = RectTransform::Create("Bar", &canvas->GetTransform());
    bar->SetAnchors({0, 1}, {1, 1});
    bar->SetPivot({0.5f, 1});
    bar->SetSizeDelta({0, 100});
    engine::Screen::SetSize(1080, 1920);
    Canvas::ForceUpdateCanvases();
    ExpectCorners(*bar, {0, 1820}, {1080, 1920});
    // The screen size is set through a static call and does not belong to this canvas, so it is
    // put back. The corner checks do not return early, so this line is reached even when they
    // fail.
    engine::Screen::SetSize(static_cast<int>(SCREEN_W), static_cast<int>(SCREEN_H));
}

TEST_F(RectLayout, AScreenSizeScalerLaysOutInReferenceUnits) {
    auto* scaler = canvas->Object().AddComponent<engine::CanvasScaler>();
    scaler->SetScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({1080, 1920});
    Canvas::ForceUpdateCanvases();
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 0.5f);
    EXPECT_FLOAT_EQ(canvas->Size().x, 1080);
    EXPECT_FLOAT_EQ(canvas->Size().y, 1920);

    RectTransform* button = MakeRect("Button", *canvas, {200, 0}, {100, 100});
    // The button's centre is at 270 + 200 * 0.5 = 370 and its half width is 25 pixels, hence 345
    // to 395. The point at 395 queried below lies 25 pixels from that centre, which is 50 local
    // units.
    ExpectCorners(*button, {345, 455}, {395, 505});  // 100 units are 50 pixels, 200 units right of centre
    Vector2 local;
    ASSERT_TRUE(RectTransform::ScreenPointToLocalPointInRectangle(*button, {395, 480}, nullptr, local));
    EXPECT_NEAR(local.x, 50, 1e-3f);
    EXPECT_NEAR(local.y, 0, 1e-3f);
}

TEST_F(RectLayout, EachScreenMatchModeFitsTheReferenceToScreensOfOtherShapes) {
    using Mode = engine::CanvasScaler::ScreenMatchMode;
    // For 900 by 600 the ratios to the reference are 900 / 1080 = 0.8333 and 600 / 1920 = 0.3125.
    // Expand takes the smaller, so the whole reference fits, and Shrink takes the larger.
    const struct {
        Mode mode;
        Vector2 screen;
        float factor;
    } cases[] = {
        {Mode::Expand, {540, 960}, 0.5f},     // the reference's own shape
        {Mode::Expand, {540, 1170}, 0.5f},    // a tall phone: the width limits
        {Mode::Expand, {900, 600}, 0.3125f},  // a wide window: the height limits
        {Mode::Shrink, {900, 600}, 0.8333333f},
        {Mode::MatchWidthOrHeight, {900, 600}, 0.8333333f},  // the default follows the width
    };
    auto* scaler = canvas->Object().AddComponent<engine::CanvasScaler>();
    scaler->SetScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({1080, 1920});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.mode) << " " << c.screen.x << "x" << c.screen.y);
        scaler->SetScreenMatchMode(c.mode);
        EXPECT_NEAR(scaler->ComputeScaleFactor(c.screen), c.factor, 1e-5f);
    }
}

TEST_F(RectLayout, ScreenPointsMapToLocalPointsOfRotatedAndScaledElementsOnAnOverlay) {
    RectTransform* needle = MakeRect("Needle", *canvas, {0, 0}, {200, 20});
    needle->GetTransform().SetLocalEulerAngles({0, 0, 90});
    const Vector2 c = Centre();
    EXPECT_TRUE(RectTransform::RectangleContainsScreenPoint(*needle, c + Vector2{0, 80}, nullptr));
    EXPECT_FALSE(RectTransform::RectangleContainsScreenPoint(*needle, c + Vector2{80, 0}, nullptr));

    Vector2 local;
    ASSERT_TRUE(
        RectTransform::ScreenPointToLocalPointInRectangle(*needle, c + Vector2{0, 80}, nullptr, local));
    // The absolute value leaves open which end of the needle points up.
    EXPECT_NEAR(std::fabs(local.x), 80, 1e-3f);
    EXPECT_NEAR(local.y, 0, 1e-3f);

    needle->GetTransform().SetLocalEulerAngles({0, 0, 0});
    needle->GetTransform().SetLocalScale({0.5f, 0.5f, 1});
    ASSERT_TRUE(
        RectTransform::ScreenPointToLocalPointInRectangle(*needle, c + Vector2{40, -5}, nullptr, local));
    // Dividing the pixel offset by the scale gives the local point: 40 / 0.5 = 80 and -5 / 0.5 =
    // -10. An offset of 60 would be 120, past the half length of 100.
    EXPECT_NEAR(local.x, 80, 1e-3f);
    EXPECT_NEAR(local.y, -10, 1e-3f);
    EXPECT_FALSE(RectTransform::RectangleContainsScreenPoint(*needle, c + Vector2{60, 0}, nullptr))
        << "half scale: the 200-unit needle covers 100 pixels";
}

TEST_F(RectLayout, ACameraCanvasFillsTheViewAtItsPlaneDistance) {
    auto* camera = engine::CreateObject("Camera")->AddComponent<engine::Camera>();
    camera->GetTransform().SetPosition({1, 2, -5});
    canvas->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(camera);
    canvas->SetPlaneDistance(10);
    RectTransform* button = MakeRect("Button", *canvas, {100, -200}, {80, 40});

    // The button's centre is 100 right of and 200 below the screen's centre, so this point is 10
    // right of it and 5 above it in local units, wherever the camera stands.
    const Vector2 screen = Centre() + Vector2{110, -195};
    Vector2 local;
    ASSERT_TRUE(RectTransform::ScreenPointToLocalPointInRectangle(*button, screen, camera, local));
    EXPECT_NEAR(local.x, 10, 1e-2f);
    EXPECT_NEAR(local.y, 5, 1e-2f);
    EXPECT_TRUE(RectTransform::RectangleContainsScreenPoint(*button, screen, camera));
    EXPECT_FALSE(RectTransform::RectangleContainsScreenPoint(*button, Centre(), camera));

    // The element's world corners project back onto the pixels the layout gives them.
    const auto corners = button->WorldCorners();
    EXPECT_NEAR(corners[0].z, 5, 1e-3f) << "on the plane 10 units in front of the camera";
    const Vector3 projected = camera->WorldToScreenPoint(corners[0]);
    EXPECT_NEAR(projected.x, SCREEN_W / 2 + 100 - 40, 0.05f);
    EXPECT_NEAR(projected.y, SCREEN_H / 2 - 200 - 20, 0.05f);

    Vector2 behind;
    camera->GetTransform().SetEulerAngles({0, 180, 0});
    // PlaceRoot moves the canvas in front of the turned camera before the query, with no full
    // canvas update in between. The same pixel must then give the same local x.
    canvas->PlaceRoot();
    ASSERT_TRUE(RectTransform::ScreenPointToLocalPointInRectangle(*button, screen, camera, behind))
        << "the canvas turns with its camera";
    EXPECT_NEAR(behind.x, 10, 1e-2f);
}
