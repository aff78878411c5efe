/*
 * Checks which button a touch reaches when buttons accept touches beyond their edges. Each test
 * lays out canvases with a RadiusRaycaster, then asks the event system for the hit at a point or
 * sends a pointer tap. The handler gathers the candidates of the enabled raycasters and reports
 * one winner at most, chosen by priority, containment, gap and canvas order. The expected values
 * are plain arithmetic on button edges, with y growing upwards, so moving a button means redoing
 * the points.
 */
#include "ui/RadiusRaycaster.h"

#include "support/EngineFixture.h"

#include <engine/core/Input.h>
#include <engine/core/SceneObject.h>
#include <engine/ui/Button.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/EventSystem.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using engine::Vector2;
using Priority = RadiusTouchUI::Priority;

constexpr Vector2 CENTRE{270, 480};  // screen centre; canvas units are pixels here

// A headless interface: the handler and an event system, and overlay canvases with a RadiusRaycaster each.
class RadiusHit : public testsupport::EngineTest {
protected:
    // The handler and the event system share one root, apart from the canvases, so a test can
    // destroy a canvas or the handler without losing the rest.
    RadiusHit() {
        engine::SceneObject* root = engine::CreateObject("Interface");
        handler = root->AddComponent<RadiusRaycastHandler>();
        eventSystem = root->AddComponent<engine::EventSystem>();
    }

    // A higher sortingOrder is drawn in front. The canvas comes before the raycaster on the same
    // object, and the caller destroys that object through the returned component.
    RadiusRaycaster* MakeCanvas(const std::string& name, int sortingOrder) {
        engine::RectTransform* rect = engine::RectTransform::Create(name);
        rect->Object().AddComponent<engine::Canvas>()->SetSortingOrder(sortingOrder);
        return rect->Object().AddComponent<RadiusRaycaster>();
    }

    // A button whose centre is offset from the screen centre, counting its clicks.
    engine::Button* MakeButton(RadiusRaycaster* canvas, const std::string& name, Vector2 offset, Vector2 size,
                               std::optional<Priority> touch = std::nullopt) {
        engine::RectTransform* rect = engine::RectTransform::Create(name, &canvas->GetTransform());
        // Offsets count from the centre: -60 with a width of 100 puts the middle at x 210 and the
        // edges at 160 and 260.
        rect->SetAnchoredPosition(offset);
        rect->SetSizeDelta(size);
        auto* image = rect->Object().AddComponent<engine::Image>();
        auto* button = rect->Object().AddComponent<engine::Button>();
        button->SetTargetGraphic(image);
        // The name is copied into the listener because the parameter is gone by the time of a
        // click; the fixture is captured by pointer and must outlive the button.
        button->OnClick().AddListener([this, name] { clicked.push_back(name); });
        // Without this component, and unless the canvas applies its global radius, the button
        // accepts touches on its own rectangle alone.
        if (touch) rect->Object().AddComponent<RadiusTouchUI>()->m_priority = *touch;
        return button;
    }

    // The name of what the event system finds at a screen point, or "" for nothing.
    std::string HitAt(Vector2 at) {
        engine::PointerEventData data;
        data.position = at;
        std::vector<engine::RaycastResult> results;
        eventSystem->RaycastAll(data, results);
        // EXPECT is needed here: ASSERT returns without a value and does not compile in a function
        // that returns a string.
        EXPECT_LE(results.size(), 1u) << "the handler reports one element at most";
        return results.empty() ? "" : results.front().gameObject->Name();
    }

    RadiusRaycastHandler* handler = nullptr;
    engine::EventSystem* eventSystem = nullptr;
    std::vector<std::string> clicked;
};

TEST_F(RadiusHit, AButtonAcceptsTouchesWithinItsRadius) {
    // A 100 × 60 button centred on the screen: edges at x 220..320, y 450..510.
    struct Case {
        const char* name;
        bool touchUI;
        bool globalRadius;
        float innerLeft;  // inner offset on the left (0: none used)
        Vector2 at;
        bool hit;
    };
    // The default radius lies between the 34 that hits and the 36 that misses. The diagonal point
    // is 30 left and 30 above, about 42 from the corner, and still hits, so the reach is a larger
    // rectangle and not a rounded one.
    const Case cases[] = {
        {"default radius, 30 left of the left edge", true, false, 0, {190, 480}, true},
        {"default radius, 36 left of the left edge", true, false, 0, {184, 480}, false},
        {"default radius, 34 above the top edge", true, false, 0, {270, 544}, true},
        {"default radius, 36 below the bottom edge", true, false, 0, {270, 414}, false},
        {"default radius, diagonal corner inside both radii", true, false, 0, {190, 540}, true},
        {"no radius, just outside", false, false, 0, {219, 480}, false},
        {"no radius, just inside", false, false, 0, {221, 480}, true},
        {"global radius 10, 9 to the right", false, true, 0, {329, 480}, true},
        {"global radius 10, 11 to the right", false, true, 0, {331, 480}, false},
        {"inner offset -20 shrinks the reach to 15", true, false, -20, {206, 480}, true},
        {"inner offset -20, 16 left is out", true, false, -20, {204, 480}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RadiusRaycaster* canvas = MakeCanvas("Canvas", 0);
        // This must be set before the hit test, as it gives a reach of 10 to buttons that have no
        // touch component.
        canvas->m_globalRadiusOverload = c.globalRadius;
        engine::Button* button =
            MakeButton(canvas, "Button", {0, 0}, {100, 60},
                       c.touchUI ? std::optional<Priority>(Priority::Normal) : std::nullopt);
        // A row with an inner offset must also set touchUI, because the component is fetched and
        // written here. An offset of -20 takes the reach from 35 to 15, so 14 left hits and 16
        // left misses.
        if (c.innerLeft != 0) {
            auto* touch = button->GetComponent<RadiusTouchUI>();
            touch->m_useInnerBorderOffset = true;
            touch->m_innerBorderOffsetLeft = c.innerLeft;
        }
        EXPECT_EQ(HitAt(c.at), c.hit ? "Button" : "");
        auto* rect = button->GetComponent<engine::RectTransform>();
        // The hit test enlarges the rectangle while it measures; leaving it enlarged would shift
        // the layout and let the reach grow with each touch.
        EXPECT_EQ(rect->SizeDelta(), Vector2(100, 60)) << "the grown layout is restored after the test";
        EXPECT_EQ(rect->AnchoredPosition(), Vector2(0, 0));
        // The frame completes the removal. Without it the next case would find this canvas's
        // button in the same place.
        engine::Destroy(&canvas->Object());
        Frames(1);
    }
}

TEST_F(RadiusHit, NearButtonsAreRankedByPriorityThenByContainmentThenByGap) {
    // Left button at x 160..260, right one at x 280..380: a 20 gap, within both touch radii.
    struct Case {
        const char* name;
        Priority left, right;
        Vector2 at;
        const char* expected;
    };
    // With a reach of 35, Left answers up to x 295 and Right from x 245, so the points between 255
    // and 285 concern both. At 263 the gaps are 3 and 17, at 276 they are 16 and 4.
    const Case cases[] = {
        {"high beats normal even inside the normal one",
         Priority::Normal,
         Priority::High,
         {255, 480},
         "Right"},
        {"high beats normal from the other side", Priority::High, Priority::Normal, {285, 480}, "Left"},
        {"two normal, inside one of them", Priority::Normal, Priority::Normal, {255, 480}, "Left"},
        {"two normal, in the gap nearer the left", Priority::Normal, Priority::Normal, {263, 480}, "Left"},
        {"two normal, in the gap nearer the right", Priority::Normal, Priority::Normal, {276, 480}, "Right"},
        {"two low, in the gap nearer the right", Priority::Low, Priority::Low, {276, 480}, "Right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RadiusRaycaster* canvas = MakeCanvas("Canvas", 0);
        MakeButton(canvas, "Left", {-60, 0}, {100, 60}, c.left);
        MakeButton(canvas, "Right", {60, 0}, {100, 60}, c.right);
        EXPECT_EQ(HitAt(c.at), c.expected);
        engine::Destroy(&canvas->Object());
        Frames(1);
    }
}

TEST_F(RadiusHit, ATouchStraightAboveAButtonsCentreMeasuresTheGapToIt) {
    RadiusRaycaster* canvas = MakeCanvas("Canvas", 0);
    MakeButton(canvas, "Below", {0, 0}, {100, 60}, Priority::Normal);  // top edge at y 510
    // Aside spans x 330 to 390 and y 520 to 580, so the touch is level with it and the gap is
    // purely horizontal.
    engine::Button* aside = MakeButton(canvas, "Aside", {90, 70}, {60, 60}, Priority::Normal);
    // At the default radius Aside would not reach 60 to the left, and Below would win with no
    // rival to compare.
    aside->GetComponent<RadiusTouchUI>()->m_touchRadiusLeft = 100;  // its reach covers the touch too
    EXPECT_EQ(HitAt({270, 530}), "Below") << "20 above Below, 60 left of Aside";
}

TEST_F(RadiusHit, OfTwoPagesContainingTheTouchTheOneDrawnInFrontWins) {
    RadiusRaycaster* back = MakeCanvas("Back", 1);
    // Both buttons contain the centre and neither has a priority or a gap to tell them apart,
    // which leaves the canvas order of 7 against 1.
    RadiusRaycaster* front = MakeCanvas("Front", 7);
    MakeButton(back, "BackButton", {0, 0}, {200, 200});
    MakeButton(front, "FrontButton", {0, 0}, {100, 100});
    EXPECT_EQ(HitAt(CENTRE), "FrontButton");

    front->SetEnabled(false);
    EXPECT_EQ(HitAt(CENTRE), "BackButton") << "a page whose raycaster is off offers nothing";
    back->SetEnabled(false);
    EXPECT_EQ(HitAt(CENTRE), "");
    EXPECT_TRUE(handler->EnabledList().empty());
    // Switching a raycaster on again must put it back in the handler's list, or its page would
    // stay deaf after being reopened.
    back->SetEnabled(true);
    EXPECT_EQ(HitAt(CENTRE), "BackButton");
}

TEST_F(RadiusHit, OfTwoPagesNearTheTouchTheOneWithTheSmallerGapWins) {
    RadiusRaycaster* front = MakeCanvas("Front", 9);
    RadiusRaycaster* back = MakeCanvas("Back", 1);
    MakeButton(front, "FrontButton", {0, 40}, {100, 40}, Priority::Normal);  // bottom edge at y 500
    MakeButton(back, "BackButton", {0, -30}, {100, 40}, Priority::Normal);   // top edge at y 470
    // The touch is 5 above BackButton and 25 below FrontButton, so the smaller gap outweighs the
    // canvas in front. At 497 the gaps are 27 and 3, and at 485 both are 15.
    EXPECT_EQ(HitAt({270, 475}), "BackButton");
    EXPECT_EQ(HitAt({270, 497}), "FrontButton");
    EXPECT_EQ(HitAt({270, 485}), "FrontButton") << "inside neither, equal gaps: the canvas in front";
}

TEST_F(RadiusHit, ATapNearAButtonClicksItAndATapFarAwayIsNotOverTheInterface) {
    RadiusRaycaster* canvas = MakeCanvas("Canvas", 0);
    MakeButton(canvas, "Play", {0, 0}, {100, 60}, Priority::Normal);
    // The tap is 30 left of the edge at x 220, outside the drawn button but within its reach, and
    // it must cause exactly one click.
    pointer.Tap({190, 480});
    Frames(3);
    EXPECT_EQ(clicked, std::vector<std::string>{"Play"});

    pointer.MoveTo({270, 100});
    Frames(1);
    EXPECT_FALSE(engine::Input::IsPointerOverInterface());
    pointer.MoveTo({270, 470});
    Frames(1);
    EXPECT_TRUE(engine::Input::IsPointerOverInterface());
    // Results are borrowed from a pool for each hit test; one that was not returned would leave
    // the pool smaller after these taps and moves.
    EXPECT_EQ(handler->PoolSize(), static_cast<size_t>(RadiusRaycastHandler::POOL_SIZE))
        << "every result goes back to the pool";
}

TEST_F(RadiusHit, WithoutAHandlerACanvasAnswersTheEventSystemItself) {
    // Destroying the component leaves the event system on the same root working. The frame lets
    // the removal finish, so that the canvas made below finds no handler.
    engine::Destroy(handler);
    Frames(1);
    ASSERT_EQ(RadiusRaycastHandler::I(), nullptr);
    RadiusRaycaster* canvas = MakeCanvas("Canvas", 0);
    MakeButton(canvas, "Play", {0, 0}, {100, 60}, Priority::Normal);
    // The point is 25 left of the edge, so the touch radius still applies when the canvas answers
    // for itself.
    EXPECT_EQ(HitAt({195, 480}), "Play");
}

}  // namespace
