/*
 * Feeds scripted pointer input to the two touch controls and checks what they report in each
 * frame. The pointer calls queue up steps, one a frame, and Frames plays them; ControlDriver calls
 * the control in those frames and stores its answers, which a test then reads by frame number. The
 * screen variant reports the step since the previous frame, the flip variant the distance from the
 * press point, both divided by the screen width. A test that drives several controls in turn has
 * to stop the old driver before the next Drive.
 */
#include "input/FlipTouchControl.h"
#include "input/ScreenTouchControl.h"
#include "support/EngineFixture.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using engine::Vector2;
using engine::Vector3;
using testsupport::EngineTest;

namespace {

// Plays the owner's part: calls the control once a frame and keeps what it reported.
class ControlDriver : public engine::Component {
public:
    struct Seen {
        bool ended;
        Vector3 dir;
        bool touching;
    };
    TouchControl* control = nullptr;
    bool calling = true;  // false: the owner is switched off and does not call the control
    std::vector<Seen> frames;

protected:
    void Update() override {
        if (!calling) return;
        // OnUpdate comes first, so the direction and touch state stored with its result belong to
        // the same frame.
        const bool ended = control->OnUpdate();
        frames.push_back({ended, control->GetDir(), control->IsTouching()});
    }
};

enum class Variant { Screen, Flip };

class TouchControlTest : public EngineTest {
protected:
    // A width of 1080 turns a move of 108 px into 0.1 in the expected values.
    TouchControlTest() { engine::Screen::SetSize(1080, 1920); }
    // The query set by PutButtonOnTheLeft captures the fixture, so it must be gone before the
    // fixture is.
    ~TouchControlTest() override { engine::Input::SetPointerOverInterfaceQuery(nullptr); }

    // A control of the given variant driven every frame from now on.
    ControlDriver* Drive(Variant variant, bool ignoreUI = false) {
        // Either branch replaces m_control and so destroys the control of an earlier Drive, whose
        // driver must no longer be calling by then.
        if (variant == Variant::Screen) {
            auto control = std::make_unique<ScreenTouchControl>();
            control->m_ignoreUI = ignoreUI;
            m_control = std::move(control);
        } else {
            auto control = std::make_unique<FlipTouchControl>();
            control->m_ignoreUI = ignoreUI;
            m_control = std::move(control);
        }
        ControlDriver* driver = engine::CreateObject("Tool")->AddComponent<ControlDriver>();
        driver->control = m_control.get();
        return driver;
    }

    // A button on the left edge of the screen, below x = 200.
    int PutButtonOnTheLeft() {
        // Counts each time it is asked. Only x matters: 100 is on the button, 208 and 600 are not.
        engine::Input::SetPointerOverInterfaceQuery([this] {
            ++m_interfaceQueries;
            return engine::Input::PointerPosition().x < 200;
        });
        return m_interfaceQueries;
    }

    std::unique_ptr<TouchControl> m_control;
    int m_interfaceQueries = 0;
};

const char* NameOf(Variant variant) { return variant == Variant::Screen ? "screen" : "flip"; }

}  // namespace

TEST_F(TouchControlTest, ADragIsReportedInScreenWidthsOnBothAxes) {
    struct Case {
        const char* name;
        Variant variant;
        std::vector<Vector2> moves;     // after a press at (500, 500), one a frame
        std::vector<Vector2> expected;  // GetDir in the press frame and after each move
    };
    const float w = 1080;
    // The press frame gives 0, so expected has one entry more than moves. Here 608 - 500 = 108 px
    // gives 0.1, and the second frame at 608 gives 0; the flip variant keeps its value when the
    // finger rests, as the repeated 150 / w below shows.
    const Case cases[] = {
        {"a move of 108 px right, then none",
         Variant::Screen,
         {{608, 500}, {608, 500}},
         {{0, 0}, {0.1f, 0}, {0, 0}}},
        {"a vertical move is divided by the width", Variant::Screen, {{500, 692}}, {{0, 0}, {0, 192 / w}}},
        {"each frame counts only its own step",
         Variant::Screen,
         {{600, 500}, {650, 450}},
         {{0, 0}, {100 / w, 0}, {50 / w, -50 / w}}},
        {"the whole drag since the press",
         Variant::Flip,
         {{600, 500}, {650, 500}, {650, 500}},
         {{0, 0}, {100 / w, 0}, {150 / w, 0}, {150 / w, 0}}},
        {"a drag back toward the press point",
         Variant::Flip,
         {{500, 300}, {500, 450}},
         {{0, 0}, {0, -200 / w}, {0, -50 / w}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlDriver* driver = Drive(c.variant);
        pointer.Press({500, 500});
        for (const Vector2& move : c.moves) pointer.MoveTo(move);
        Frames(static_cast<int>(c.expected.size()));
        ASSERT_EQ(driver->frames.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(driver->frames[i].touching);
            EXPECT_NEAR(driver->frames[i].dir.x, c.expected[i].x, 1e-6f);
            EXPECT_NEAR(driver->frames[i].dir.y, c.expected[i].y, 1e-6f);
            EXPECT_EQ(driver->frames[i].dir.z, 0);
        }
        EXPECT_FALSE(driver->frames.back().ended);
        // Lifts the finger while the control is still driven, so the next case starts with the
        // button up.
        pointer.Release();
        Frames(1);
        // The driver object stays in the scene, and the next Drive deletes the control it points
        // to.
        driver->calling = false;
    }
}

TEST_F(TouchControlTest, AReleaseEndsThePressOnceAndStopsTheMovement) {
    for (Variant variant : {Variant::Screen, Variant::Flip}) {
        SCOPED_TRACE(NameOf(variant));
        ControlDriver* driver = Drive(variant);
        pointer.Press({300, 300});
        pointer.MoveTo({400, 300});
        pointer.Release();
        pointer.Hold(2);
        // Frame 0 is the press, 1 the move, 2 the release, 3 and 4 the hold with the finger up.
        Frames(5);
        const auto& f = driver->frames;
        ASSERT_EQ(f.size(), 5u);
        EXPECT_FALSE(f[1].ended);
        EXPECT_TRUE(f[2].ended) << "the frame of the button-up";
        EXPECT_FALSE(f[2].touching);
        EXPECT_EQ(f[2].dir, Vector3(0)) << "no movement in the release frame";
        EXPECT_FALSE(f[3].ended || f[4].ended) << "a press ends only once";
        EXPECT_EQ(m_control->m_touchCurrPos, Vector3(400, 300, 0)) << "the release point is kept";
        driver->calling = false;
    }
}

TEST_F(TouchControlTest, APressOnTheInterfaceMovesNothingUnlessTheControlIgnoresIt) {
    struct Case {
        const char* name;
        Variant variant;
        bool ignoreUI;
        Vector2 press;
        bool accepted;
    };
    const Case cases[] = {
        {"screen, on the button", Variant::Screen, false, {100, 500}, false},
        {"flip, on the button", Variant::Flip, false, {100, 500}, false},
        {"screen, on the button, interface ignored", Variant::Screen, true, {100, 500}, true},
        {"flip, on the button, interface ignored", Variant::Flip, true, {100, 500}, true},
        {"screen, off the button", Variant::Screen, false, {600, 500}, true},
    };
    PutButtonOnTheLeft();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlDriver* driver = Drive(c.variant, c.ignoreUI);
        pointer.Press(c.press);
        // Ends at x = 208 for a press at 100, past the button's edge at 200: a refused press stays
        // refused even when the finger leaves the button.
        pointer.MoveTo(c.press + Vector2(108, 0));
        pointer.Release();
        Frames(3);
        ASSERT_EQ(driver->frames.size(), 3u);
        EXPECT_EQ(driver->frames[0].touching, c.accepted);
        EXPECT_NEAR(driver->frames[1].dir.x, c.accepted ? 0.1f : 0.0f, 1e-6f);
        EXPECT_EQ(driver->frames[2].ended, c.accepted) << "only an accepted press reports its end";
        driver->calling = false;
    }
}

TEST_F(TouchControlTest, TheInterfaceIsAskedOnlyWhenTheButtonGoesDown) {
    PutButtonOnTheLeft();
    ControlDriver* driver = Drive(Variant::Screen);
    pointer.Press({600, 500});
    pointer.MoveTo({100, 500});  // the finger slides onto the button: the press goes on
    // The hold covers frames 2 to 4, so frame 4 is the last one with the finger down on the button
    // and frame 5 is the release.
    pointer.Hold(3);
    pointer.Release();
    Frames(6);
    EXPECT_EQ(m_interfaceQueries, 1);
    EXPECT_TRUE(driver->frames[4].touching);
    EXPECT_TRUE(driver->frames[5].ended);
}

TEST_F(TouchControlTest, AResetFingerCountsAgainOnlyAfterANewPress) {
    for (Variant variant : {Variant::Screen, Variant::Flip}) {
        SCOPED_TRACE(NameOf(variant));
        ControlDriver* driver = Drive(variant);
        pointer.Press({300, 300});
        pointer.MoveTo({350, 300});
        Frames(2);
        // Comes between two frames, while the finger is down. Frames 2 and 3 then move and lift
        // that same finger, and 4 and 5 bring a new press and its move, whose 108 px give 0.1 in
        // both variants.
        m_control->ResetMe();
        EXPECT_EQ(m_control->m_touch, TouchControl::Touch::Invalid);
        pointer.MoveTo({450, 300});
        pointer.Release();
        pointer.Press({500, 500});
        pointer.MoveTo({608, 500});
        Frames(4);
        const auto& f = driver->frames;
        ASSERT_EQ(f.size(), 6u);
        EXPECT_FALSE(f[2].touching) << "the finger still down is ignored";
        EXPECT_EQ(f[2].dir, Vector3(0));
        EXPECT_FALSE(f[3].ended) << "its release reports nothing";
        EXPECT_TRUE(f[4].touching) << "a new press is accepted";
        EXPECT_NEAR(f[5].dir.x, 0.1f, 1e-6f);
        pointer.Release();
        Frames(1);
        driver->calling = false;
    }
}

TEST_F(TouchControlTest, AReleaseTheOwnerMissesKeepsThePressUntilTheNextReleaseItSees) {
    ControlDriver* driver = Drive(Variant::Screen);
    pointer.Press({300, 300});
    Frames(1);
    const float pressTime = m_control->m_touchTime;
    driver->calling = false;  // the tool is switched off while the finger lifts
    pointer.Release();
    Frames(1);
    driver->calling = true;
    // The control has not seen the release, so for it the first press is still open when this
    // button-down arrives.
    pointer.Press({700, 300});
    pointer.Hold(1);
    pointer.Release();
    Frames(3);
    const auto& f = driver->frames;
    // One frame before the pause and three after it; the missed frame leaves no entry, so f[1] is
    // the second button-down.
    ASSERT_EQ(f.size(), 4u);
    EXPECT_TRUE(f[1].touching && f[2].touching);
    EXPECT_EQ(m_control->m_touchTime, pressTime) << "a second button-down during a press is ignored";
    EXPECT_TRUE(f[3].ended);
}
