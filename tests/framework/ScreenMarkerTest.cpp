/*
 * Runs components of the Tav framework inside a real engine and checks what they do frame by
 * frame. The resize tests count callbacks as the screen size changes, and the marker tests compare
 * world positions with the camera's own conversion between pixels and world points. The selection
 * tests set a selection on either the event system or the handler and read it back through the
 * other. The last test feeds fixed frame times to the frame-rate display. Most effects appear only
 * after a frame has run, so the order of setting up, running frames and checking matters
 * throughout.
 */
#include "framework/OnScreenResize.h"
#include "framework/TavEventSysHandler.h"
#include "framework/TavFPS.h"
#include "framework/TavScreenMarker.h"
#include "framework/TopMarkerIphoneX.h"
#include "support/Checks.h"
#include "support/EngineFixture.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>
#include <engine/render/Camera.h>
#include <engine/render/Renderer.h>
#include <engine/ui/EventSystem.h>
#include <engine/ui/Label.h>

#include <gtest/gtest.h>

#include <string>

using engine::Vector3;
using Tav::OnScreenResize;
using Tav::TavEventSysHandler;
using Tav::TavScreenMarker;
using testsupport::EngineTest;

namespace {

using testsupport::ExpectNear;

// Counts the resizes it is told about.
class ResizeCounter : public OnScreenResize {
public:
    int resizes = 0;
    // The base version runs before the count goes up, so the override adds to the base behaviour
    // instead of replacing it.
    void OnResize() override {
        OnScreenResize::OnResize();
        ++resizes;
    }
};

class ScreenResize : public EngineTest {
protected:
    // Base classes are constructed before members, so EngineTest is ready by the time this
    // initializer creates the object.
    ResizeCounter* counter = engine::CreateObject("watcher")->AddComponent<ResizeCounter>();
};

TEST_F(ScreenResize, ItIsToldOnceAtTheStartAndThenOnlyOnChanges) {
    // The first frame reports a resize although the size has not changed, so counts in the later
    // tests start from 1 and not 0.
    Frames(1);
    EXPECT_EQ(counter->resizes, 1);
    EXPECT_EQ(counter->m_nLastScreenWith, engine::Screen::Width());
    EXPECT_EQ(counter->m_nLastScreenHeight, engine::Screen::Height());
    Frames(10);
    EXPECT_EQ(counter->resizes, 1);

    struct Change {
        int width, height;
        // Counts are running totals that include the initial report. From 1, the first change
        // gives 2, the repeated size leaves 2, and the height-only and width-only changes give 3
        // and 4.
        int resizesAfter;
    };
    const Change changes[] = {
        {960, 540, 2},   // turned to landscape
        {960, 540, 2},   // the same size again: nothing
        {960, 600, 3},   // only the height
        {1000, 600, 4},  // only the width
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        engine::Screen::SetSize(c.width, c.height);
        // Several frames run after one change, so a watcher that reported the same change on every
        // frame would overshoot the expected count.
        Frames(5);
        EXPECT_EQ(counter->resizes, c.resizesAfter);
    }
}

TEST_F(ScreenResize, ResetMeMakesTheNextPassReportTheSameSize) {
    Frames(2);
    counter->ResetMe();
    Frames(3);
    // One report comes from the start and one from the reset. The two further frames after it add
    // nothing, so a reset is good for a single report.
    EXPECT_EQ(counter->resizes, 2);
}

TEST_F(ScreenResize, ADisabledWatcherHearsNothingAndCatchesUpWhenEnabled) {
    Frames(1);
    counter->SetEnabled(false);
    // The size changes while the watcher is off. Once enabled it still differs from the remembered
    // size, so exactly one late report follows and the count goes from 1 to 2.
    engine::Screen::SetSize(600, 1000);
    Frames(3);
    EXPECT_EQ(counter->resizes, 1);
    counter->SetEnabled(true);
    Frames(3);
    EXPECT_EQ(counter->resizes, 2);
    EXPECT_EQ(counter->m_nLastScreenWith, 600);
}

TEST_F(ScreenResize, ADestroyedWatcherIsNoLongerCalled) {
    Frames(1);
    engine::Destroy(&counter->Object());
    engine::Screen::SetSize(600, 1000);
    Frames(3);  // would touch freed memory if its pass hook stayed behind
    ResizeCounter* second = engine::CreateObject("second")->AddComponent<ResizeCounter>();
    Frames(2);
    EXPECT_EQ(second->resizes, 1);
}

class ScreenMarkers : public EngineTest {
protected:
    ScreenMarkers() {
        engine::Screen::SetSize(1080, 1920);
        engine::SceneObject* rig = engine::CreateObject("Main Camera");
        rig->SetTag(engine::Camera::MAIN_CAMERA_TAG);
        // At z = -10 the camera is 10 units from the plane z = 0, which is why the expected points
        // below use a depth of 10.
        rig->GetTransform().SetPosition({0, 0, -10});
        camera = rig->AddComponent<engine::Camera>();
    }

    TavScreenMarker* MakeMarker(TavScreenMarker::Marker edge) {
        engine::SceneObject* object = engine::CreateObject("marker");
        // The starting point is off every expected position, so a marker that was never moved can
        // be told from one that was placed.
        object->GetTransform().SetPosition({3, 3, 3});
        object->AddComponent<engine::MeshFilter>();
        object->AddComponent<engine::MeshRenderer>();
        TavScreenMarker* marker = object->AddComponent<TavScreenMarker>();
        // The edge is assigned after the component is attached, so callers must run a frame only
        // after this function returns.
        marker->marker = edge;
        return marker;
    }

    engine::Camera* camera = nullptr;
};

struct EdgeCase {
    TavScreenMarker::Marker edge;
    // Screen y counts upwards from the bottom, so Top has y = 1. On a 1080 x 1920 screen that is
    // pixel (540, 1920), and Left is pixel (0, 960).
    float x, y;  // the edge's middle as fractions of the screen
};
const EdgeCase EDGES[] = {
    {TavScreenMarker::Marker::Top, 0.5f, 1},
    {TavScreenMarker::Marker::Left, 0, 0.5f},
    {TavScreenMarker::Marker::Bottom, 0.5f, 0},
    {TavScreenMarker::Marker::Right, 1, 0.5f},
};

TEST_F(ScreenMarkers, EachSitsAtTheMiddleOfItsEdgeOnThePlaneZeroAndStaysThereAfterAResize) {
    for (const EdgeCase& c : EDGES) {
        SCOPED_TRACE(testing::Message() << "edge " << static_cast<int>(c.edge));
        // The previous round left the screen at 1536 x 2048, so the starting size has to be
        // restored before the next marker is made.
        engine::Screen::SetSize(1080, 1920);
        TavScreenMarker* marker = MakeMarker(c.edge);
        Frames(1);
        // The third value is the distance from the camera, not a world z. With the camera at -10,
        // a distance of 10 lands on z = 0, which is confirmed below.
        const Vector3 expected = camera->ScreenToWorldPoint({1080 * c.x, 1920 * c.y, 10});
        ExpectNear(marker->GetPos(), expected, 1e-4f);
        ExpectNear(marker->GetTransform().Position(), expected, 1e-4f);
        EXPECT_NEAR(expected.z, 0, 1e-4f);

        engine::Screen::SetSize(1536, 2048);
        Frames(1);
        // This check goes the other way, from world to pixels, so it does not repeat the marker's
        // calculation. After the resize Top should project to (768, 2048), within a twentieth of a
        // pixel.
        const Vector3 onScreen = camera->WorldToScreenPoint(marker->GetPos());
        EXPECT_NEAR(onScreen.x, 1536 * c.x, 0.05f);
        EXPECT_NEAR(onScreen.y, 2048 * c.y, 0.05f);
        EXPECT_NEAR(marker->GetPos().z, 0, 1e-4f);
        engine::Destroy(&marker->Object());
        // The frame lets the destruction finish, so markers do not pile up from one edge to the
        // next.
        Frames(1);
    }
}

TEST_F(ScreenMarkers, ATopMarkerOnATallScreenMatchesTheCamerasTopMiddlePixel) {
    TavScreenMarker* marker = MakeMarker(TavScreenMarker::Marker::Top);
    Frames(1);
    // 60 degrees vertically at 10 units: the top edge is 10·tan 30° above the axis.
    ExpectNear(marker->GetPos(), {0, 10 * std::tan(30 * engine::math::DEG2RAD), 0}, 1e-4f);
}

TEST_F(ScreenMarkers, TheMarkerKeepsToThePlaneZeroWhenTheCameraMoves) {
    TavScreenMarker* marker = MakeMarker(TavScreenMarker::Marker::Right);
    Frames(1);
    // The camera is now 4 units from the plane instead of 10. No resize happens here, so the
    // marker has to pick up the new distance from the camera's movement alone.
    camera->GetTransform().SetPosition({1, 0, -4});
    Frames(1);
    EXPECT_NEAR(marker->m_zOffest, 4, 1e-5f);
    // Pixel (1080, 960) is the middle of the right edge.
    ExpectNear(marker->GetPos(), camera->ScreenToWorldPoint({1080, 960, 4}), 1e-4f);
    EXPECT_NEAR(marker->GetPos().z, 0, 1e-4f);
}

TEST_F(ScreenMarkers, ItsRendererIsHiddenOncePlayStarts) {
    TavScreenMarker* marker = MakeMarker(TavScreenMarker::Marker::Bottom);
    engine::Renderer* renderer = marker->GetComponent<engine::Renderer>();
    // The renderer is still on after the component is attached; it is the first frame that hides
    // it.
    EXPECT_TRUE(renderer->IsEnabled());
    Frames(1);
    EXPECT_FALSE(renderer->IsEnabled());
}

TEST_F(ScreenMarkers, WithoutACameraOrAKnownEdgeTheMarkerStaysWhereItIs) {
    // The value 7 matches none of the four edges used in the table. The tolerance of 0 below
    // demands that the position is not touched at all.
    TavScreenMarker* unknown = MakeMarker(static_cast<TavScreenMarker::Marker>(7));
    Frames(1);
    ExpectNear(unknown->GetPos(), {3, 3, 3}, 0);

    // Deactivating the camera's object leaves the scene without an active main camera before the
    // second marker has its first frame.
    camera->Object().SetActive(false);
    TavScreenMarker* cameraless = MakeMarker(TavScreenMarker::Marker::Top);
    Frames(2);
    ExpectNear(cameraless->GetPos(), {3, 3, 3}, 0);
    EXPECT_FALSE(Tav::TopMarkerIphoneX::IsIphoneX());
}

class EventSelection : public EngineTest {
protected:
    // Members are initialized in the order they are declared, so the event system is already on
    // the object when the handler is added to it.
    engine::SceneObject* object = engine::CreateObject("EventSystem");
    engine::EventSystem* events = object->AddComponent<engine::EventSystem>();
    TavEventSysHandler* handler = object->AddComponent<TavEventSysHandler>();
    engine::SceneObject* button = engine::CreateObject("PlayButton");
};

TEST_F(EventSelection, QueriesAnswerAboutTheEventSystemsSelection) {
    EXPECT_EQ(TavEventSysHandler::I(), handler);
    EXPECT_EQ(handler->GetCurrentEventSys(), events) << "the event system on its own object";
    EXPECT_TRUE(handler->IsDoNotClickedAnyObject());
    events->SetSelectedObject(button);  // as a press on the button would
    // The type query looks at the components of the selected object. The button gets a label but
    // no camera, so the two type checks below differ.
    button->AddComponent<engine::Label>();

    EXPECT_EQ(handler->GetClickedObj(), button);
    EXPECT_TRUE(handler->IsClickedOn(button));
    EXPECT_FALSE(handler->IsClickedOn(&handler->Object()));
    // Something is selected at this point, so this shows that null does not match a real
    // selection.
    EXPECT_FALSE(handler->IsClickedOn(nullptr));
    EXPECT_TRUE(handler->IsClickedOnObjectName("PlayButton"));
    EXPECT_FALSE(handler->IsClickedOnObjectName("HomeButton"));
    EXPECT_TRUE(handler->IsClickedOnObjectType<engine::Label>());
    EXPECT_FALSE(handler->IsClickedOnObjectType<engine::Camera>());
    EXPECT_FALSE(handler->IsDoNotClickedAnyObject());

    handler->ResetMe();
    EXPECT_EQ(events->CurrentSelectedObject(), nullptr) << "the event system's own selection is cleared";
    EXPECT_TRUE(handler->IsDoNotClickedAnyObject());
    EXPECT_FALSE(handler->IsClickedOn(button));
    EXPECT_FALSE(handler->IsClickedOnObjectName("PlayButton"));

    handler->SetClickedObj(button);
    EXPECT_EQ(events->CurrentSelectedObject(), button) << "a selection made here is the event system's";
}

TEST(EventSelectionElsewhere, TheHandlerFindsAnEventSystemOfTheSceneAndWithoutOneAnswersNo) {
    // A bare engine replaces the fixture because the fixture would bring its own event system. It
    // is declared first, so it exists before the objects are created.
    engine::Engine engine;
    TavEventSysHandler* handler = engine::CreateObject("Gameplay")->AddComponent<TavEventSysHandler>();
    engine::SceneObject* button = engine::CreateObject("PlayButton");
    EXPECT_EQ(handler->GetCurrentEventSys(), nullptr);
    // Without an event system there is nowhere to store a selection, so this call must leave no
    // trace and the queries below still answer no.
    handler->SetClickedObj(button);
    handler->ResetMe();
    EXPECT_EQ(handler->GetClickedObj(), nullptr);
    EXPECT_TRUE(handler->IsDoNotClickedAnyObject());
    EXPECT_FALSE(handler->IsClickedOn(button));
    EXPECT_FALSE(handler->IsClickedOnObjectName("PlayButton"));
    EXPECT_FALSE(handler->IsClickedOnObjectType<engine::Transform>());

    // An event system made later, on another object, is found when the handler is next asked.
    auto* events = engine::CreateObject("EventSystem")->AddComponent<engine::EventSystem>();
    // The selection is made on the event system directly, so the handler can only know of it by
    // finding that event system.
    events->SetSelectedObject(button);
    EXPECT_EQ(handler->GetCurrentEventSys(), events);
    EXPECT_TRUE(handler->IsClickedOn(button));
}

TEST_F(EventSelection, ADestroyedSelectionReadsAsNothingSelected) {
    events->SetSelectedObject(button);
    engine::Destroy(button);
    // The answer is checked right after Destroy and again after a frame, so it has to hold both
    // while the destruction is pending and once it is done.
    EXPECT_TRUE(handler->IsDoNotClickedAnyObject());
    Frames(1);
    EXPECT_EQ(handler->GetClickedObj(), nullptr);
    EXPECT_FALSE(handler->IsClickedOnObjectName("PlayButton"));
}

TEST_F(EventSelection, TheActiveHandlerIsGoneWithItsObject) {
    engine::Destroy(&handler->Object());
    Frames(1);
    // The static accessor must give null here, not a pointer to the destroyed handler.
    EXPECT_EQ(TavEventSysHandler::I(), nullptr);
}

TEST(TavFPS, ItSwitchesItselfOffAndShowsTheFrameRateWhenSwitchedOn) {
    engine::Engine engine;
    engine::SceneObject* object = engine::CreateObject("FPS");
    auto* label = object->AddComponent<engine::Label>();
    auto* fps = object->AddComponent<Tav::TavFPS>();
    fps->fpsText = label->RefAs<engine::Label>();
    // Adding the component is enough to deactivate the object, so the ten frames that follow leave
    // the label empty.
    EXPECT_FALSE(object->ActiveSelf());
    engine.RunFrames(10, 1.0f / 30);
    EXPECT_EQ(label->GetText(), "");

    object->SetActive(true);
    engine.RunFrames(1, 1.0f / 30);
    // One tenth of 1/30 s is 1/300 s, which reads as 300 frames per second.
    EXPECT_EQ(label->GetText(), "300");  // the average starts from no frame time: a tenth of one frame
    // Moving a tenth of the way each frame, the average closes in on 1/30 s; after 200 frames the
    // remaining gap is negligible. The range of 30 to 31 leaves room for rounding.
    engine.RunFrames(200, 1.0f / 30);
    const int shown = std::stoi(label->GetText());
    EXPECT_GE(shown, 30);
    EXPECT_LE(shown, 31);
}

}  // namespace
