/*
 * Checks the tutorial hand: which gesture it plays, when it may be hidden, and how a swipe
 * alternates between its two directions. The fixture builds a handler with an animator on a child
 * object, then moves time in fixed steps and reads the visible state after the frames. LevelDriver
 * and FrameCall stand in for the level, calling the handler from within a frame. Showing any
 * gesture restarts the minimum display time, and hiding or showing another gesture ends a running
 * swipe.
 */
#include "gameplay/HandTUTHandler.h"

#include "input/ScreenTouchControl.h"
#include "support/EngineFixture.h"

#include <engine/core/Engine.h>
#include <engine/core/Time.h>
#include <engine/render/Animator.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using testsupport::EngineTest;

namespace {

// Checks fall at 0.3 s and 0.4 s, on either side of the edge, so rounding in the summed frame
// times cannot change their outcome.
constexpr float STEP = 0.1f;  // frame time that keeps every check clear of the 0.35 s edge

// Plays the level's part: shows the drag gesture when play starts, then hides the hand in the first frame
// in which it may be hidden while the finger is down on the tool.
class LevelDriver : public engine::Component {
public:
    HandTUTHandler* hand = nullptr;
    ScreenTouchControl control;
    float hiddenAt = -1;  // game time of the hide

protected:
    void Start() override { hand->ShowDragControl(); }
    void Update() override {
        control.OnUpdate();
        // All three conditions must hold in the same frame. A finger that is down too early is not
        // remembered; it counts only if it is still down, or down again, once CanHide allows it.
        if (hand->IsShowing() && hand->CanHide() && control.IsTouching()) {
            hand->Hide();
            hiddenAt = engine::Time::GameTime();
        }
    }
};

// Runs one call inside a frame's Update, where the level makes its calls.
class FrameCall : public engine::Component {
public:
    std::function<void()> call;

protected:
    void Update() override {
        // The exchange empties the member before the call runs, so each call runs once, and a call
        // that stores a new one does not have it wiped afterwards.
        if (call) std::exchange(call, nullptr)();
    }
};

class HandTUTHandlerTest : public EngineTest {
protected:
    HandTUTHandlerTest() {
        engine::SceneObject* root = engine::CreateObject("TutorialHand");
        hand = root->AddComponent<HandTUTHandler>();
        // The animated part is a child of the handler's object, so switching it off hides the hand
        // without deactivating the handler itself.
        engine::SceneObject* holder = engine::CreateObject("Hand", &root->GetTransform());
        animator = holder->AddComponent<engine::Animator>();
        for (const char* state : {HandTUTHandler::DRAG_ANIM, HandTUTHandler::DOWN_ANIM,
                                  HandTUTHandler::LEFT_ANIM, HandTUTHandler::RIGHT_ANIM})
            animator->AddState(state, engine::AnimatorStateMotion{1.0f, true, 1.0f});
        hand->m_animator = animator->RefAs<engine::Animator>();
        hand->m_holder = holder->SelfRef();
        holder->SetActive(false);  // the level's set-up hides it before play starts
        caller = engine::CreateObject("LevelCalls")->AddComponent<FrameCall>();
    }

    // Runs one frame in which the level makes the given call.
    void InFrame(std::function<void()> call) {
        caller->call = std::move(call);
        engine.RunFrames(1, STEP);
    }

    // Adding 0.5 rounds to the nearest frame: 0.3 / 0.1 may come out just under 3 in floating
    // point, and a bare cast would then run two frames.
    void Run(float seconds) { engine.RunFrames(static_cast<int>(seconds / STEP + 0.5f), STEP); }

    // Runs the given seconds and names the gesture showing at the end of every frame.
    std::vector<std::string> Watch(float seconds) {
        std::vector<std::string> seen;
        for (int i = 0; i < static_cast<int>(seconds / STEP + 0.5f); ++i) {
            engine.RunFrames(1, STEP);
            // A hidden hand is recorded as an empty string, because the animator keeps its last
            // state even while the hand is not showing.
            seen.push_back(hand->IsShowing() ? animator->CurrentState() : "");
        }
        return seen;
    }

    HandTUTHandler* hand = nullptr;
    engine::Animator* animator = nullptr;
    FrameCall* caller = nullptr;
};

}  // namespace

// With frames of 0.1 s, the first one past 0.35 s is at 0.4 s. In the second case the presses fall
// at 0 and 0.9 s: one held frame, the release and six more frames lie between them, so the hand
// waits for the second press.
TEST_F(HandTUTHandlerTest, TheFingerOnTheToolHidesTheHandOnlyAfterItWasShownLongEnough) {
    struct Case {
        const char* name;
        std::function<void(engine::ScriptedInput&)> finger;
        float hiddenAt;  // seconds after play starts
    };
    const Case cases[] = {
        {"a finger down from the start hides it in the first frame past 0.35 s",
         [](engine::ScriptedInput& p) {
             p.Press({500, 500});
         },
         0.4f},
        {"a finger lifted before then leaves it until the next press",
         [](engine::ScriptedInput& p) {
             p.Press({500, 500});
             p.Hold(1);
             p.Release();
             p.Hold(6);
             p.Press({500, 500});
         },
         0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelDriver* level = engine::CreateObject("LevelManager")->AddComponent<LevelDriver>();
        level->hand = hand;
        c.finger(pointer);
        engine.RunFrames(1, STEP);
        // Despite its name this holds the game time at which the hand was shown, so subtracting it
        // from hiddenAt gives the seconds on screen.
        const float start = hand->m_timeSinceActivated;
        EXPECT_TRUE(hand->IsShowing());
        EXPECT_EQ(animator->CurrentState(), HandTUTHandler::DRAG_ANIM);
        Run(1.5f);
        EXPECT_FALSE(hand->IsShowing());
        EXPECT_NEAR(level->hiddenAt - start, c.hiddenAt, 1e-3f);
        // The driver is destroyed and the finger lifted, with two frames to take effect, so the
        // next case starts with no finger down and a single driver.
        engine::Destroy(&level->Object());
        pointer.Release();
        Run(0.2f);
    }
}

TEST_F(HandTUTHandlerTest, ANewGestureWhileShowingSwitchesTheAnimationAndRestartsTheWait) {
    hand->ShowDragControl();
    Run(0.5f);
    ASSERT_TRUE(hand->CanHide());
    const int plays = animator->PlayCount();
    hand->ShowDownControl();
    EXPECT_TRUE(hand->IsShowing());
    EXPECT_EQ(animator->CurrentState(), HandTUTHandler::DOWN_ANIM);
    EXPECT_EQ(animator->PlayCount(), plays + 1);
    EXPECT_FALSE(hand->CanHide()) << "the 0.35 s start again";
    // Ends at 0.3 s after the new gesture, and the next step reaches 0.4 s. Measured from the
    // first gesture, both would already be past the limit.
    Run(0.3f);
    EXPECT_FALSE(hand->CanHide());
    Run(0.1f);
    EXPECT_TRUE(hand->CanHide());
    Run(0.25f);
    // Showing the gesture that is already playing must start it afresh, not let it run on from
    // where it was.
    hand->ShowDownControl();
    EXPECT_FLOAT_EQ(animator->GetCurrentStateInfo().normalizedTime, 0) << "the gesture plays from its start";
}

// One round lasts six seconds: the first direction up to 2 s, the other up to 6 s, then the first
// again up to 8 s. The checks sit 0.1 s on either side of each change.
TEST_F(HandTUTHandlerTest, ASwipeShowsTheFirstWayForTwoSecondsAndTheOtherForFourOverAndOver) {
    for (bool isLeft : {true, false}) {
        SCOPED_TRACE(isLeft ? "left first" : "right first");
        const std::string first = isLeft ? HandTUTHandler::LEFT_ANIM : HandTUTHandler::RIGHT_ANIM;
        const std::string other = isLeft ? HandTUTHandler::RIGHT_ANIM : HandTUTHandler::LEFT_ANIM;
        // Made inside a frame, as the level would do it, so the two-second wait is counted from
        // that frame's time.
        InFrame([&] { hand->ShowSwipeControl(isLeft); });
        EXPECT_TRUE(hand->IsShowing());
        EXPECT_EQ(animator->CurrentState(), first);
        const std::vector<std::string> seen = Watch(14);  // seen[i]: (i + 1) * 0.1 s after the call
        const struct {
            float at;
            const std::string& gesture;
        } checks[] = {{1.9f, first}, {2.1f, other}, {5.9f, other},  {6.1f, first},
                      {7.9f, first}, {8.1f, other}, {11.9f, other}, {12.1f, first}};
        for (const auto& check : checks) {
            SCOPED_TRACE(check.at);
            // Turns a time into its entry: 1.9 s is frame 19 and therefore index 18, with the 0.5
            // guarding against a quotient just below the whole number.
            EXPECT_EQ(seen[static_cast<size_t>(check.at / STEP + 0.5f) - 1], check.gesture);
        }
        // Ends the swipe, which would otherwise still be changing direction when the next round
        // begins.
        hand->Hide();
    }
}

// The swipe is cut off after one second, before its first change at 2 s. The ten seconds that
// follow cover the times of several changes, so a swipe still running would show up as another
// state or as extra plays.
TEST_F(HandTUTHandlerTest, HidingOrAnotherGestureEndsTheSwiping) {
    struct Case {
        const char* name;
        std::function<void(HandTUTHandler&)> after;  // called 1 s into a swipe
        bool showing;
        const char* gesture;  // what the animator keeps for the next 10 s
    };
    const Case cases[] = {
        {"hidden", [](HandTUTHandler& h) { h.Hide(); }, false, HandTUTHandler::LEFT_ANIM},
        {"hidden, then the drag gesture",
         [](HandTUTHandler& h) {
             h.Hide();
             h.ShowDragControl();
         },
         true, HandTUTHandler::DRAG_ANIM},
        {"the pull-down gesture", [](HandTUTHandler& h) { h.ShowDownControl(); }, true,
         HandTUTHandler::DOWN_ANIM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hand->ShowSwipeControl(true);
        Run(1);
        const int plays = animator->PlayCount();
        c.after(*hand);
        EXPECT_EQ(hand->IsShowing(), c.showing);
        EXPECT_EQ(hand->m_holder->ActiveSelf(), c.showing);
        Run(10);
        EXPECT_EQ(animator->CurrentState(), c.gesture);
        // The one play allowed is the new gesture's own; after a plain Hide there is none.
        EXPECT_LE(animator->PlayCount(), plays + 1) << "nothing plays after the swiping ended";
        hand->Hide();
    }
}

// Neither the animator nor the holder is set. Seven seconds go past the swipe's changes at 2 s and
// 6 s, so the delayed steps are covered as well as the direct calls.
TEST_F(HandTUTHandlerTest, AHandWithoutItsObjectsDoesNothing) {
    HandTUTHandler* bare = engine::CreateObject("BareHand")->AddComponent<HandTUTHandler>();
    bare->ShowDragControl();
    bare->ShowSwipeControl(false);
    Run(7);
    EXPECT_FALSE(bare->IsShowing());
    bare->Hide();
    EXPECT_FALSE(bare->IsShowing());
}
