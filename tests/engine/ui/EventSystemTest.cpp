/*
 * Plays pointer gestures against small interfaces built in each test and checks which element is
 * hit, which button clicks and in what order things are drawn. A gesture is entered through the
 * fixture's pointer and takes effect as frames run, while TopHit and RaycastAll ask the event
 * system directly. The outcome rests on a chain: canvases give their graphics a depth, raycasts
 * sort the hits by canvas and depth, groups and flags filter them, and the press goes to the top
 * hit or to a button above it. Canvas changes need a frame or a forced update before depths are
 * read.
 */
#include "engine/ui/UiFixture.h"

#include <engine/core/Input.h>
#include <engine/render/Camera.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/Label.h>

#include <cmath>
#include <string>
#include <vector>

using engine::Button;
using engine::Canvas;
using engine::CanvasGroup;
using engine::Vector2;
using namespace uitest;

// One button of 100 by 60 in the middle of the screen. The members must stay in this order,
// because the button's initialiser uses the canvas and the address of the counter.
class ClickDelivery : public UiTest {
protected:
    Canvas* canvas = MakeCanvas("Canvas");
    int clicks = 0;
    Button* button = MakeButton("Play", *canvas, {0, 0}, {100, 60}, &clicks);
};

TEST_F(ClickDelivery, AClickNeedsPressAndReleaseOnTheSameButton) {
    // The button reaches 50 pixels to each side and 30 up and down from the centre. An offset of
    // {40, 20} is therefore still on it and {0, 100} is well outside.
    const Vector2 on = Centre(), alsoOn = Centre() + Vector2{40, 20}, off = Centre() + Vector2{0, 100};
    struct Case {
        const char* name;
        std::vector<Vector2> path;  // press at the first point, move through the rest, release at the last
        int clicks;
    };
    const Case cases[] = {
        {"tap on it", {on}, 1},
        {"press on it, slide within it", {on, alsoOn}, 1},
        {"press on it, release outside", {on, off}, 0},
        {"press outside, release on it", {off, on}, 0},
        {"leave and come back before releasing", {on, off, on}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        pointer.Press(c.path.front());
        for (size_t i = 1; i < c.path.size(); ++i) pointer.MoveTo(c.path[i]);
        pointer.Release();
        // The whole gesture is entered before any frame runs, so there is a frame for each point
        // and two to spare: five for the path with three points.
        Frames(static_cast<int>(c.path.size()) + 2);
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST_F(ClickDelivery, APressOnAChildLabelClicksTheButtonAboveIt) {
    // The label is a child of the button and so is drawn after it and hit first. It has no click
    // of its own, and the press has to find its way up to the button.
    auto* caption = MakeRect("Caption", *button, {0, 0}, {80, 30})->Object().AddComponent<engine::Label>();
    caption->SetText("PLAY");
    ASSERT_EQ(TopHit(Centre()), &caption->Object()) << "the label is drawn over its button";
    Tap(Centre());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(eventSystem->CurrentSelectedObject(), &button->Object());
}

TEST_F(ClickDelivery, ListenersRemovedDuringAClickAreSafeAndTakeEffectAtOnce) {
    std::vector<std::string> calls;
    engine::ClickEvent& onClick = button->OnClick();
    // Takes off the fixture's counting listener too, so that only the listeners below are called.
    onClick.RemoveAllListeners();
    engine::ClickEvent::Handle first = 0, second = 0, added = 0;
    // Runs first and changes the list while it is being called: the second goes before its turn,
    // this one removes itself, and a new one joins. Only "first" and "third" may be recorded for
    // this click.
    first = onClick.AddListener([&] {
        calls.push_back("first");
        EXPECT_TRUE(onClick.RemoveListener(second));
        EXPECT_TRUE(onClick.RemoveListener(first)) << "a listener may remove itself";
        added = onClick.AddListener([&] { calls.push_back("added"); });
    });
    second = onClick.AddListener([&] { calls.push_back("second"); });
    onClick.AddListener([&] {
        calls.push_back("third");
        engine::Destroy(&button->Object());  // goes at the end of the frame, after the click
    });

    // A Ref turns false once its object is destroyed, where a plain pointer would dangle.
    const engine::Ref<engine::SceneObject> buttonObject = button->Object().SelfRef();
    Tap(Centre());
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}))
        << "the one added waits for the next click";
    EXPECT_NE(added, 0u);
    EXPECT_FALSE(buttonObject) << "destroyed by its own listener once the click was over";
}

TEST_F(ClickDelivery, RemovingAllListenersDuringAClickStopsTheRest) {
    int later = 0;
    // Listeners run in the order they were added: the fixture's counter, this removal, then the
    // one that must no longer be reached.
    button->OnClick().AddListener([&] { button->OnClick().RemoveAllListeners(); });
    button->OnClick().AddListener([&] { ++later; });
    Tap(Centre());
    EXPECT_EQ(clicks, 1) << "the listener added first ran before the removal";
    EXPECT_EQ(later, 0);
    // The list is empty by now, so a second tap leaves the count as it was.
    Tap(Centre());
    EXPECT_EQ(clicks, 1);
}

TEST_F(ClickDelivery, TheInterfaceAnswersWhetherThePointerIsOverItOnThePressFrameAlready) {
    struct Probe : engine::Component {
        std::vector<bool> seen;
        void Update() override {
            // Records one answer for each press, taken in Update on the very frame the pointer
            // goes down. Two taps give two entries, one on the button and one 200 pixels above it.
            if (engine::Input::GetPointerDown()) seen.push_back(engine::Input::IsPointerOverInterface());
        }
    };
    auto* probe = engine::CreateObject("Probe")->AddComponent<Probe>();
    Tap(Centre());
    Tap(Centre() + Vector2{0, 200});
    EXPECT_EQ(probe->seen, (std::vector<bool>{true, false}));

    button->Object().SetActive(false);
    Tap(Centre());
    EXPECT_EQ(probe->seen.back(), false) << "an inactive button is not there";
    EXPECT_EQ(clicks, 1);
}

TEST_F(ClickDelivery, ADisabledRaycasterOrEventSystemTakesNothing) {
    auto* raycaster = canvas->GetComponent<engine::GraphicRaycaster>();
    // Without its raycaster the canvas yields no hits at all, so neither the tap nor the direct
    // query finds the button.
    raycaster->SetEnabled(false);
    Tap(Centre());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(TopHit(Centre()), nullptr);
    raycaster->SetEnabled(true);

    eventSystem->SetEnabled(false);
    // Disabling the event system also withdraws it as the current one, and the pointer then counts
    // as over nothing.
    EXPECT_EQ(engine::EventSystem::Current(), nullptr);
    EXPECT_FALSE(engine::Input::IsPointerOverInterface());
    Tap(Centre());
    EXPECT_EQ(clicks, 0);
    eventSystem->SetEnabled(true);
    Tap(Centre());
    EXPECT_EQ(clicks, 1);
}

TEST_F(ClickDelivery, ButtonStatesFollowThePointer) {
    EXPECT_EQ(button->CurrentState(), engine::Selectable::State::Normal);
    pointer.Press(Centre());
    Frames(1);
    EXPECT_EQ(button->CurrentState(), engine::Selectable::State::Pressed);
    pointer.Release();
    // The pointer is taken 300 pixels away after the release, so that it no longer rests on the
    // button when the state is read.
    pointer.MoveTo(Centre() + Vector2{0, 300});
    Frames(2);
    EXPECT_EQ(button->CurrentState(), engine::Selectable::State::Normal);
    button->SetInteractable(false);
    // No frame is run in between: the state follows the interactable flag at once.
    EXPECT_EQ(button->CurrentState(), engine::Selectable::State::Disabled);
    EXPECT_EQ(button->TintColor(), button->Colors().disabledColor);
}

// A page holds a box that holds the button, and a backdrop lies behind them as the page's earlier
// sibling. Page and box are bare rectangles with nothing to hit, so a tap the groups let through
// lands on the backdrop.
class CanvasGroups : public UiTest {
protected:
    Canvas* canvas = MakeCanvas("Canvas");
    engine::Image* backdrop = MakeImage("Backdrop", *canvas, {0, 0}, {400, 400});
    engine::RectTransform* page = MakeRect("Page", *canvas, {0, 0}, {300, 300});
    CanvasGroup* pageGroup = page->Object().AddComponent<CanvasGroup>();
    engine::RectTransform* box = MakeRect("Box", *page, {0, 0}, {200, 200});
    int clicks = 0;
    Button* button = MakeButton("Ok", *box, {0, 0}, {100, 60}, &clicks);
};

TEST_F(CanvasGroups, GroupsDecideWhatIsHitAndWhatClicks) {
    struct Case {
        const char* name;
        // The first three set the group on the page, the next three the one on the box. The box's
        // group is switched on only where boxGroup is true.
        bool pageBlocks, pageInteractable, pageAlphaZero;
        bool boxGroup, boxIgnoresParents, boxBlocks;
        // Hit and clicks are separate because they can differ: under a page that is not
        // interactable the button is still hit, but does not click.
        const char* hit;
        int clicks;
    };
    const Case cases[] = {
        {"no group says no", true, true, false, false, false, true, "Ok", 1},
        {"a page that lets touches through exposes what is behind it", false, true, false, false, false, true,
         "Backdrop", 0},
        {"a page that is not interactable is still hit but does not click", true, false, false, false, false,
         true, "Ok", 0},
        {"a transparent page is still hit", true, true, true, false, false, true, "Ok", 1},
        {"a group ignoring its parents blocks again under one that does not", false, false, false, true, true,
         true, "Ok", 1},
        {"a group that does not ignore its parents cannot undo them", false, true, false, true, false, true,
         "Backdrop", 0},
        {"the inner group alone lets through", true, true, false, true, false, false, "Backdrop", 0},
    };
    // One group serves all the cases. Every flag is set again on each pass, so nothing carries
    // over from the case before.
    CanvasGroup* boxGroup = box->Object().AddComponent<CanvasGroup>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        pageGroup->SetBlocksRaycasts(c.pageBlocks);
        pageGroup->SetInteractable(c.pageInteractable);
        pageGroup->SetAlpha(c.pageAlphaZero ? 0 : 1);
        boxGroup->SetEnabled(c.boxGroup);
        boxGroup->SetIgnoreParentGroups(c.boxIgnoresParents);
        boxGroup->SetBlocksRaycasts(c.boxBlocks);
        engine::SceneObject* hit = TopHit(Centre());
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->Name(), c.hit);
        Tap(Centre());
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST_F(CanvasGroups, AlphaMultipliesDownToTheDrawnColour) {
    pageGroup->SetAlpha(0.5f);
    auto* boxGroup = box->Object().AddComponent<CanvasGroup>();
    boxGroup->SetAlpha(0.5f);
    button->GetComponent<engine::Image>()->SetColor({1, 1, 1, 0.8f});
    // The image's own alpha times both groups: 0.8 * 0.5 * 0.5 = 0.2. Once the inner group ignores
    // its parents, the page's half drops out and 0.8 * 0.5 = 0.4 is left.
    EXPECT_FLOAT_EQ(button->GetComponent<engine::Image>()->DrawColor().a, 0.2f);
    boxGroup->SetIgnoreParentGroups(true);
    EXPECT_FLOAT_EQ(button->GetComponent<engine::Image>()->DrawColor().a, 0.4f);
    pageGroup->SetAlpha(7);
    EXPECT_FLOAT_EQ(pageGroup->Alpha(), 1) << "kept within [0, 1]";
}

class Stacking : public UiTest {};

TEST_F(Stacking, OfTwoOverlayCanvasesTheHigherSortingOrderTakesTheTap) {
    struct Case {
        int firstOrder, secondOrder;
        int firstClicks, secondClicks;
    };
    // Each row holds the two sorting orders and then the clicks each button should get. The
    // buttons cover the same area, so exactly one of them can take the tap.
    const Case cases[] = {{5, 1, 1, 0}, {1, 5, 0, 1}, {-3, 0, 0, 1}, {2, 2, 0, 1}};  // ties: the later canvas
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstOrder << " vs " << c.secondOrder);
        int first = 0, second = 0;
        Canvas* a = MakeCanvas("First", c.firstOrder);
        Canvas* b = MakeCanvas("Second", c.secondOrder);
        MakeButton("A", *a, {0, 0}, {200, 200}, &first);
        MakeButton("B", *b, {0, 0}, {200, 200}, &second);
        Tap(Centre());
        EXPECT_EQ(first, c.firstClicks);
        EXPECT_EQ(second, c.secondClicks);
        // Destruction waits for the end of the frame, hence the frame run below. Otherwise these
        // canvases would still be there to take the next case's tap.
        engine::Destroy(&a->Object());
        engine::Destroy(&b->Object());
        Frames(1);
    }
}

TEST_F(Stacking, AnOverlayCanvasIsAboveACameraCanvasWhateverTheirOrders) {
    auto* camera = engine::CreateObject("Camera")->AddComponent<engine::Camera>();
    // The orders are set against the expected result, 100 behind and -100 in front, so sorting
    // order alone would give the tap to the wrong canvas.
    Canvas* world = MakeCanvas("World", 100);
    world->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
    world->SetWorldCamera(camera);
    world->SetPlaneDistance(10);
    Canvas* overlay = MakeCanvas("Overlay", -100);
    int behind = 0, front = 0;
    MakeButton("Behind", *world, {0, 0}, {200, 200}, &behind);
    MakeButton("Front", *overlay, {0, 0}, {100, 100}, &front);
    Tap(Centre());
    EXPECT_EQ(front, 1);
    // 75 pixels to the right is outside the front button, which reaches 50, but inside the one
    // behind, which reaches 100.
    Tap(Centre() + Vector2{75, 0});
    EXPECT_EQ(behind, 1) << "outside the overlay button the camera canvas is reached";

    engine::PointerEventData data;
    data.position = Centre() + Vector2{75, 0};
    std::vector<engine::RaycastResult> results;
    eventSystem->RaycastAll(data, results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_GT(results[0].distance, 0);
    EXPECT_NEAR(results[0].worldPosition.z, 10, 1e-3f) << "on the canvas plane";
    // At distance 10 the view is 2 * 10 * tan(30°), about 11.55 units high. Divided by the
    // screen's height in pixels this gives the size of one pixel on the canvas plane, and the hit
    // lies 75 of them to the right.
    const float worldPerPixel = 2 * 10 * std::tan(30 * engine::math::DEG2RAD) / SCREEN_H;
    EXPECT_NEAR(results[0].worldPosition.x, 75 * worldPerPixel, 1e-3f);
    EXPECT_EQ(results[0].sortingOrder, 100);
}

TEST_F(Stacking, APanelDrawnAboveAButtonBlocksItUnlessItIsNoTarget) {
    Canvas* canvas = MakeCanvas("Canvas");
    int clicks = 0;
    MakeButton("Button", *canvas, {0, 0}, {100, 60}, &clicks);
    // Made after the button and as large as the screen, so it is drawn on top and takes the tap.
    // It has no click handler, and the button beneath is its sibling, not its parent.
    engine::Image* panel = MakeImage("Panel", *canvas, {0, 0}, {SCREEN_W, SCREEN_H});

    Tap(Centre());
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(engine::Input::IsPointerOverInterface()) << "the panel itself is interface";

    panel->SetRaycastTarget(false);
    Tap(Centre());
    EXPECT_EQ(clicks, 1);

    panel->SetRaycastTarget(true);
    panel->GetTransform().SetSiblingIndex(0);  // now drawn first, under the button
    Tap(Centre());
    EXPECT_EQ(clicks, 2);

    engine::PointerEventData data;
    data.position = Centre();
    std::vector<engine::RaycastResult> results;
    eventSystem->RaycastAll(data, results);
    // RaycastAll returns everything under the point, topmost first, including the panel that the
    // button now covers.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].gameObject->Name(), "Button");
    EXPECT_EQ(results[1].gameObject->Name(), "Panel");
    EXPECT_GT(results[0].depth, results[1].depth);
}

TEST_F(Stacking, DepthIsHierarchyOrderAndSkipsWhatIsNotDrawn) {
    Canvas* canvas = MakeCanvas("Canvas");
    engine::Image* back = MakeImage("Back", *canvas, {0, 0}, {10, 10});
    engine::Image* child = MakeImage("Child", *back, {0, 0}, {10, 10});
    engine::Image* front = MakeImage("Front", *canvas, {0, 0}, {10, 10});
    engine::Image* hidden = MakeImage("Hidden", *canvas, {0, 0}, {10, 10});
    hidden->Object().SetActive(false);
    // This image has a parent rectangle but no canvas anywhere above it, so nothing draws it.
    engine::Image* loose = MakeImage("Loose", *engine::RectTransform::Create("NoCanvas"), {0, 0}, {10, 10});

    Canvas* nested = MakeRect("Nested", *canvas, {0, 0}, {10, 10})->Object().AddComponent<Canvas>();
    engine::Image* inNested = MakeImage("InNested", *nested, {0, 0}, {10, 10});
    // Depths are given out when canvases update, and this test runs no frame, so the update is
    // forced here and again after the sorting changes.
    Canvas::ForceUpdateCanvases();
    EXPECT_LT(back->Depth(), child->Depth());
    EXPECT_LT(child->Depth(), front->Depth());
    EXPECT_LT(front->Depth(), inNested->Depth()) << "a nested canvas draws with its parent";
    EXPECT_EQ(inNested->GetCanvas(), nested);
    EXPECT_EQ(hidden->Depth(), engine::Graphic::NOT_DRAWN);
    EXPECT_EQ(loose->Depth(), engine::Graphic::NOT_DRAWN);

    nested->SetOverrideSorting(true);
    nested->SetSortingOrder(3);
    Canvas::ForceUpdateCanvases();
    // The nested canvas now numbers its own graphics from 0. This depth can no longer be compared
    // with those in the outer canvas, and the render order decides between the two.
    EXPECT_EQ(inNested->Depth(), 0) << "counted on its own once it sorts on its own";
    EXPECT_EQ(nested->Graphics().size(), 1u);
    EXPECT_GT(nested->RenderOrder(), canvas->RenderOrder());
}

TEST_F(Stacking, AnElementBelongsToTheFirstEnabledCanvasOnTheWayUp) {
    Canvas* outer = MakeCanvas("Outer");
    engine::RectTransform* panel = MakeRect("Panel", *outer, {0, 0}, {100, 100});
    engine::Image* image = MakeImage("Image", *panel, {0, 0}, {10, 10});
    EXPECT_EQ(image->GetCanvas(), outer);
    // EnabledOn looks at the object itself and not at its parents. The image has no canvas of its
    // own, although it belongs to one.
    EXPECT_EQ(Canvas::EnabledOn(image->Object()), nullptr);

    Canvas* inner = panel->Object().AddComponent<Canvas>();
    Canvas* second = panel->Object().AddComponent<Canvas>();
    EXPECT_EQ(image->GetCanvas(), inner) << "of two on one object, the first";
    EXPECT_EQ(image->GetRectTransform()->GetCanvas(), inner);
    EXPECT_FALSE(inner->IsRootCanvas());
    inner->SetEnabled(false);
    EXPECT_EQ(Canvas::EnabledOn(panel->Object()), second);
    second->SetEnabled(false);
    EXPECT_EQ(image->GetCanvas(), outer) << "disabled canvases are passed over";
    // Enabled again before it is destroyed, so that falling back to the outer canvas is due to the
    // destruction and not to the earlier disabling. The second one is still disabled here.
    inner->SetEnabled(true);
    engine::Destroy(inner);
    Frames(1);
    EXPECT_EQ(image->GetCanvas(), outer) << "a destroyed canvas is gone";
    second->SetEnabled(true);
    EXPECT_EQ(image->GetCanvas(), second);
    Canvas::ForceUpdateCanvases();
    // The image belongs to the nested canvas but is listed by the outer one, because the nested
    // canvas does not override sorting.
    ASSERT_EQ(outer->Graphics().size(), 1u) << "the nested canvas draws with its parent";
    EXPECT_EQ(outer->Graphics().front(), image);
}
