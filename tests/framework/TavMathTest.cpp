/*
 * Checks Tav::Math against worked values: easing curves, limited steps toward a goal, random
 * draws, the wobbling scale and move animations, and segment geometry. The step functions return
 * the change to add, not the new value. ScaleHandler and MoveHandler compute a pose from a timer,
 * but their pace also depends on the engine's global frame time, so their tests hold a FrameTime
 * object that sets it for one scope. MoveHandler additionally reads its output position when the
 * frame time is zero, which makes that argument an input as well.
 */
#include "framework/TavMath.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "support/Checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace {

using engine::Color;
using engine::Vector3;
using Tav::Math;

::testing::AssertionResult Near(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
    return testsupport::Near(actual, expected, tolerance);
}

// Runs a test at a chosen frame time and puts the engine's clock back afterwards.
class FrameTime {
public:
    // The old frame time is read in the initialiser list, before the body overwrites it. Restoring
    // in the destructor also covers a test that leaves early through a failed ASSERT.
    explicit FrameTime(float seconds) : m_saved(engine::Time::Current().deltaTime) {
        engine::Time::Current().deltaTime = seconds;
    }
    ~FrameTime() { engine::Time::Current().deltaTime = m_saved; }
    // A copy would write the saved value back a second time, at a moment of its own, so copying is
    // disabled.
    FrameTime(const FrameTime&) = delete;
    FrameTime& operator=(const FrameTime&) = delete;

private:
    float m_saved;
};

constexpr float FRAME = 1.0f / 60;

// SmoothStep matches 6t^5 - 15t^4 + 10t^3: at 0.25 that is 0.005859375 - 0.05859375 + 0.15625 =
// 0.103515625. SmoothStepFast matches 3t^2 - 2t^3, which gives 0.1875 - 0.03125 = 0.15625 there.
// SmoothIn agrees with SmoothStep and SmoothOut is one minus it. Inputs outside 0 to 1 take the
// value at the nearer end.
TEST(TavMathEasing, CurvesHitTheirKnownValues) {
    struct Case {
        const char* name;
        float (*curve)(float);
        float t, expected;
    };
    const Case cases[] = {
        {"SmoothStep", Math::SmoothStep, 0.5f, 0.5f},
        {"SmoothStep", Math::SmoothStep, 0.25f, 0.103515625f},
        {"SmoothStep", Math::SmoothStep, 0.75f, 0.896484375f},
        {"SmoothStep", Math::SmoothStep, -1, 0},
        {"SmoothStep", Math::SmoothStep, 2, 1},
        {"SmoothStepFast", Math::SmoothStepFast, 0.25f, 0.15625f},
        {"SmoothStepFast", Math::SmoothStepFast, 0.5f, 0.5f},
        {"SmoothStepFast", Math::SmoothStepFast, -3, 0},
        {"SmoothStepFast", Math::SmoothStepFast, 1.5f, 1},
        {"SmoothIn", Math::SmoothIn, 0.25f, 0.103515625f},
        {"SmoothIn", Math::SmoothIn, 1, 1},
        {"SmoothOut", Math::SmoothOut, 0, 1},
        {"SmoothOut", Math::SmoothOut, 0.25f, 0.896484375f},
        {"SmoothOut", Math::SmoothOut, 1, 0},
        {"SmoothOut", Math::SmoothOut, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "(" + std::to_string(c.t) + ")");
        EXPECT_FLOAT_EQ(c.curve(c.t), c.expected);
    }
}

// The factor is an ease-in multiplied by an ease-out, each fed with the time since its start
// divided by its length. At time 2.75 the ease-in has finished at 1, and the ease-out is 0.75 of
// the way through, which leaves 1 - 0.896484375 = 0.103515625. Before the window and after it the
// result is 0.
TEST(TavMathEasing, SmoothInOutFactorRisesHoldsAndFallsInsideItsWindow) {
    struct Case {
        float time, startIn, inDelta, startOut, outDelta, expected;
    };
    const Case cases[] = {
        {0.5f, 0, 1, 2, 1, 0.5f},
        {1.5f, 0, 1, 2, 1, 1},
        {2.5f, 0, 1, 2, 1, 0.5f},
        {3, 0, 1, 2, 1, 0},
        {0, 0, 1, 2, 1, 0},
        {-1, 0, 1, 2, 1, 0},
        {4, 0, 1, 2, 1, 0},
        {0.25f, 0, 1, 2, 1, 0.103515625f},
        {2.75f, 0, 1, 2, 1, 0.103515625f},
        // A window whose ease-in is still running when the ease-out starts multiplies the two.
        {1.5f, 1, 2, 1, 2, 0.103515625f * 0.896484375f},
        // Zero-length eases switch straight on and off without dividing by zero.
        {0.5f, 0, 0, 1, 0, 1},
        {1, 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("time " + std::to_string(c.time));
        EXPECT_FLOAT_EQ(Math::SmoothInOutFactor(c.time, c.startIn, c.inDelta, c.startOut, c.outDelta),
                        c.expected);
    }
}

// The result is a signed change, never larger than maxStep. From -2 toward -2.25 the gap is -0.25,
// cut to -0.1; a gap smaller than the limit is returned whole, so the value lands on its goal.
TEST(TavMathSteps, ValueStepsAreLimitedToTheMaximum) {
    struct Case {
        float curr, desired, maxStep, expected;
    };
    const Case cases[] = {
        {0, 10, 1, 1}, {0, -10, 1, -1}, {0, 0.5f, 1, 0.5f}, {3, 3, 1, 0}, {-2, -2.25f, 0.1f, -0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.curr) + " toward " + std::to_string(c.desired));
        EXPECT_FLOAT_EQ(Math::StepToDesiredValue(c.curr, c.desired, c.maxStep), c.expected);
    }
}

TEST(TavMathSteps, VectorStepsPointAtTheGoalAndNeverPassIt) {
    struct Case {
        Vector3 curr, desired;
        float maxStep;
        Vector3 expected;
    };
    // A long gap is scaled to maxStep: {3, 4, 0} has length 5, so a step of 1 is {0.6, 0.8, 0}. In
    // the last row the squared length, 1e-40, is below the smallest normal float, where
    // normalising becomes unreliable; the tolerance there rules out a NaN or a full-sized step.
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3}, 1, {0, 0, 0}},           {{0, 0, 0}, {0.5f, 0, 0}, 1, {0.5f, 0, 0}},
        {{0, 0, 0}, {3, 4, 0}, 1, {0.6f, 0.8f, 0}},     {{1, 1, 1}, {1, 1, -9}, 2.5f, {0, 0, -2.5f}},
        {{0, 0, 0}, {1e-20f, 0, 0}, 1, {1e-20f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testsupport::VectorText(c.curr) + " toward " + testsupport::VectorText(c.desired));
        EXPECT_TRUE(Near(Math::StepToDesiredVector3(c.curr, c.desired, c.maxStep), c.expected));
    }
    Vector3 pos{0, 0, 0};
    const Vector3 goal{2, -1, 2};
    int steps = 0;
    // The goal is 3 units away. Four steps of 0.7 cover 2.8 and the fifth covers the remaining
    // 0.2, hence the five steps expected below. The limit of 100 ends the loop if the walk never
    // arrives.
    for (; steps < 100 && glm::length(goal - pos) > 1e-6f; ++steps)
        pos += Math::StepToDesiredVector3(pos, goal, 0.7f);
    EXPECT_EQ(steps, 5);
    EXPECT_TRUE(Near(pos, goal, 1e-5f));
}

// A colour step is limited by its length over r, g, b and a together. Black to white differs in
// three channels, so each moves 1 / sqrt(3) = 0.577; clear to white differs in four, so each moves
// 1 / 2. Channels of a step may be negative, as in the fade to clear.
TEST(TavMathSteps, ColourStepsCountAllFourChannels) {
    struct Case {
        Color curr, desired;
        float maxStep;
        Color expected;
    };
    const Case cases[] = {
        {Color::Black(), Color::White(), 1, {0.57735027f, 0.57735027f, 0.57735027f, 0}},
        {Color::Black(), Color::Clear(), 1, {0, 0, 0, -1}},
        {Color::Clear(), Color::White(), 1, {0.5f, 0.5f, 0.5f, 0.5f}},
        {{0.2f, 0.2f, 0.2f, 1}, {0.3f, 0.2f, 0.2f, 1}, 1, {0.1f, 0, 0, 0}},
        {Color::Red(), Color::Red(), 1, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.expected.r) + ", " + std::to_string(c.expected.a));
        const Color step = Math::StepToDesiredColor(c.curr, c.desired, c.maxStep);
        EXPECT_NEAR(step.r, c.expected.r, 1e-6f);
        EXPECT_NEAR(step.g, c.expected.g, 1e-6f);
        EXPECT_NEAR(step.b, c.expected.b, 1e-6f);
        EXPECT_NEAR(step.a, c.expected.a, 1e-6f);
    }
}

// Replaying the same seed through engine::Random::Value must give the same eight numbers, which
// shows that each Random01 call takes exactly one value from the engine's generator and returns it
// unchanged.
TEST(TavMathRandom, Random01DrawsFromTheEngineSource) {
    engine::Random::Seed(1234);
    float draws[8];
    for (float& d : draws) {
        d = Math::Random01();
        EXPECT_GE(d, 0.0f);
        EXPECT_LE(d, 1.0f);
    }
    engine::Random::Seed(1234);
    for (float d : draws) EXPECT_EQ(engine::Random::Value(), d);
    // The generator is shared, so the fixed seed must not be left behind for code that runs later.
    engine::Random::Reseed();
}

// The wobble starts at once, at 1 + 0.2 * sin(45 degrees) = 1.141421 for an amplitude of 0.2.
// Zooming out mirrors it about 1, so the two results for the same timer add up to 2. By 0.34 the
// scale is back at 1, an amplitude of 0 never leaves it, and a negative timer gives 0.
TEST(TavMathScale, ScaleHandler2WobblesAndDiesOut) {
    struct Case {
        bool zoomOut;
        float timer, amp, expected;
    };
    const Case cases[] = {
        {false, 0, 0.2f, 1.141421f}, {false, 0.1f, 0.2f, 0.863868f},
        {true, 0, 0.2f, 0.858579f},  {true, 0.1f, 0.2f, 1.136132f},
        {false, 0.34f, 0.2f, 1},     {true, 5, 0.2f, 1},
        {true, -0.1f, 0.2f, 0},      {false, 0.2f, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zoomOut ? "zoom out" : "zoom in") + " at " + std::to_string(c.timer));
        EXPECT_NEAR(Math::ScaleHandler2(c.zoomOut, c.timer, c.amp), c.expected, 1e-5f);
    }
}

TEST(TavMathScale, ScaleHandlerRampsThenWobblesIntoItsRestingScale) {
    struct Case {
        bool down;
        float start, rest;
    };
    // Down goes from full size to 0.7 and up goes back, so both directions cover a distance of
    // 0.3.
    const Case cases[] = {{true, 1.0f, 0.7f}, {false, 0.7f, 1.0f}};
    for (float frame : {1.0f / 60, 1.0f / 30, 0.1f}) {
        const FrameTime clock(frame);
        // The time at which the ramp ends. The ramp covers about 0.1414 of scale per frame, so the
        // distance of 0.3 takes 0.3 / 0.1414 = 2.12 frames: 0.035 seconds at 60 frames a second,
        // but 0.21 seconds at a frame time of 0.1.
        const float t0 = 0.3f * frame / 0.14142126f;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.down ? "down" : "up") + " at frame time " + std::to_string(frame));
            EXPECT_FLOAT_EQ(Math::ScaleHandler(c.down, 1, 0), c.start);
            // Halfway through the ramp the scale is halfway between its ends, so the ramp is
            // linear.
            EXPECT_NEAR(Math::ScaleHandler(c.down, 1, t0 * 0.5f), (c.start + c.rest) * 0.5f, 1e-5f);
            // The ramp and the wobble meet at t0 without a jump.
            EXPECT_NEAR(Math::ScaleHandler(c.down, 1, t0), c.rest, 1e-5f);
            EXPECT_NEAR(Math::ScaleHandler(c.down, 1, t0 + 1e-4f), c.rest, 1e-3f);
            float low = c.rest, high = c.rest;
            // Sampling the time after the ramp proves that the wobble swings to both sides of the
            // resting scale by more than 0.01, rather than approaching it from one side.
            for (float t = t0; t < t0 + 0.6f; t += 0.01f) {
                low = std::min(low, Math::ScaleHandler(c.down, 1, t));
                high = std::max(high, Math::ScaleHandler(c.down, 1, t));
            }
            EXPECT_LT(low, c.rest - 0.01f);
            EXPECT_GT(high, c.rest + 0.01f);
            // From 0.7 seconds after the ramp the result is the resting scale itself, so callers
            // may go on passing a growing timer.
            EXPECT_FLOAT_EQ(Math::ScaleHandler(c.down, 1, t0 + 0.7f), c.rest);
            EXPECT_FLOAT_EQ(Math::ScaleHandler(c.down, 1, 10), c.rest);
        }
    }
}

// The ramp's speed is a distance per frame divided by the frame time, which is infinite at zero,
// and zero times infinity is NaN. The timer alone must still decide the ends: the start scale at 0
// and the resting scale at 2.
TEST(TavMathScale, ScaleHandlerStaysFiniteWhenTheGameIsPaused) {
    const FrameTime clock(0);
    for (bool down : {true, false}) {
        SCOPED_TRACE(down ? "down" : "up");
        EXPECT_FLOAT_EQ(Math::ScaleHandler(down, 1, 0), down ? 1.0f : 0.7f);
        for (float t : {-1.0f, 0.05f, 0.3f, 2.0f})
            EXPECT_TRUE(std::isfinite(Math::ScaleHandler(down, 1, t))) << t;
        EXPECT_FLOAT_EQ(Math::ScaleHandler(down, 1, 2), down ? 0.7f : 1.0f);
    }
}

// A negative timer means that the move has not begun. Progress counts up from 0 when moving in and
// down from 1 when moving out, so the same position at the origin reports different numbers.
TEST(TavMathMove, BeforeItsStartAMoveSitsAtTheOrigin) {
    const FrameTime clock(FRAME);
    const Vector3 org{1, 2, 3}, dis{5, 2, 3};
    Vector3 out{9, 9, 9};
    EXPECT_EQ(Math::MoveHandler(true, org, dis, out, 1, -0.5f), 0.0f);
    EXPECT_EQ(out, org);
    // Overwritten again so that the second check can't pass on the position left by the first
    // call.
    out = Vector3{9, 9, 9};
    EXPECT_EQ(Math::MoveHandler(false, org, dis, out, 1, -0.5f), 1.0f);
    EXPECT_EQ(out, org);
}

// The distance of 0.005 counts as no length. The position jumps to the destination, and both
// directions report 1; a move out of this kind does not end with the -1 that a longer one gives.
TEST(TavMathMove, AMoveOfNoLengthIsAlreadyDone) {
    const FrameTime clock(FRAME);
    for (bool in : {true, false}) {
        Vector3 out{9, 9, 9};
        EXPECT_EQ(Math::MoveHandler(in, {1, 1, 1}, {1.005f, 1, 1}, out, 1, 0.3f), 1.0f);
        EXPECT_EQ(out, Vector3(1.005f, 1, 1));
    }
}

// The straight part takes ten frames whatever the distance, here one unit per frame. Afterwards
// progress swings around 1 by less than a tenth, the position following it past the destination
// and back, until it rests 0.7 seconds after arrival.
TEST(TavMathMove, MovingInCoversATenthPerFrameThenWobblesAndSettles) {
    const FrameTime clock(FRAME);
    const Vector3 org{0, 0, 0}, dis{10, 0, 0};
    Vector3 out;
    struct Case {
        float timer, progress;
    };
    const Case cases[] = {{0, 0}, {FRAME, 0.1f}, {5 * FRAME, 0.5f}, {10 * FRAME, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timer);
        EXPECT_NEAR(Math::MoveHandler(true, org, dis, out, 1, c.timer), c.progress, 1e-5f);
        EXPECT_TRUE(Near(out, dis * c.progress, 1e-4f));
    }
    float highest = 0, lowest = 2;
    // Frame 10 is the arrival, so sampling starts one frame later. The starting values of highest
    // and lowest lie outside the wobble, so the first sample replaces both.
    for (int frame = 11; frame < 60; ++frame) {
        const float progress = Math::MoveHandler(true, org, dis, out, 1, frame * FRAME);
        highest = std::max(highest, progress);
        lowest = std::min(lowest, progress);
        ASSERT_NEAR(out.y, 0.0f, 1e-6f);
        ASSERT_NEAR(out.x, 10 * progress, 1e-4f);
    }
    EXPECT_GT(highest, 1.01f);
    EXPECT_LT(highest, 1.1f);
    EXPECT_LT(lowest, 0.99f);
    EXPECT_GT(lowest, 0.9f);
    EXPECT_FLOAT_EQ(Math::MoveHandler(true, org, dis, out, 1, 10 * FRAME + 0.7f), 1.0f);
    EXPECT_TRUE(Near(out, dis, 1e-5f));
    EXPECT_FLOAT_EQ(Math::MoveHandler(true, org, dis, out, 1, 30), 1.0f);
}

// Progress falls from 1, rises above it while the object backs away, and ends at -1. The distance
// travelled is 60 * t * (10t - 1), which is negative until 0.1 seconds.
TEST(TavMathMove, MovingOutWindsUpThenFliesPastAndReportsDone) {
    const FrameTime clock(FRAME);
    const Vector3 org{0, 1, 0}, dis{0, 1, 10};
    Vector3 out;
    EXPECT_FLOAT_EQ(Math::MoveHandler(false, org, dis, out, 1, 0), 1.0f);
    // Speed is 60 units a second: at 0.05 s it has backed off 60 * 0.05 * 0.5 = 1.5 units.
    EXPECT_NEAR(Math::MoveHandler(false, org, dis, out, 1, 0.05f), 1.15f, 1e-4f);
    EXPECT_TRUE(Near(out, {0, 1, -1.5f}, 1e-4f));
    // At 0.1 seconds the wind-up is over and the object passes its origin again, so progress is
    // back at 1.
    EXPECT_NEAR(Math::MoveHandler(false, org, dis, out, 1, 0.1f), 1.0f, 1e-4f);
    // At 0.15 s it is 60 * 0.15 * 0.5 = 4.5 units along.
    EXPECT_NEAR(Math::MoveHandler(false, org, dis, out, 1, 0.15f), 0.55f, 1e-4f);
    int frame = 0;
    float progress = 1;
    // At frame 11 the distance is 60 * 0.1833 * 0.833 = 9.17, still short of 10. At frame 12 it
    // would be 60 * 0.2 * 1 = 12, past the goal, so the position is held at the destination and -1
    // is returned.
    while (progress >= 0 && frame < 100)
        progress = Math::MoveHandler(false, org, dis, out, 1, ++frame * FRAME);
    EXPECT_EQ(progress, -1.0f);
    EXPECT_EQ(out, dis);
    EXPECT_EQ(frame, 12);
    EXPECT_EQ(Math::MoveHandler(false, org, dis, out, 1, 5), -1.0f);
}

TEST(TavMathMove, TheSpeedFactorScalesTheMotion) {
    const FrameTime clock(FRAME);
    struct Case {
        bool in;
        float speedFactor, timer, progress;
    };
    // In: 10 * 6 * factor units a second. Out: the factor counts once more on top of that.
    const Case cases[] = {
        {true, 2, FRAME, 0.2f},    {true, 0.5f, 4 * FRAME, 0.2f}, {true, 0, 0.5f, 0},
        {false, 2, 0.12f, 0.424f}, {false, 0.5f, 0.2f, 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in ? "in" : "out") + " factor " + std::to_string(c.speedFactor));
        Vector3 out;
        EXPECT_NEAR(Math::MoveHandler(c.in, {0, 0, 0}, {10, 0, 0}, out, c.speedFactor, c.timer), c.progress,
                    1e-4f);
        EXPECT_TRUE(std::isfinite(out.x));
    }
}

TEST(TavMathMove, APausedFrameLeavesThePositionWhereItWas) {
    const FrameTime clock(0);
    const Vector3 org{0, 0, 0}, dis{10, 0, 0};
    struct Case {
        bool in;
        float timer, progress;
    };
    const Case cases[] = {{true, 0, 0.3f}, {true, 0.5f, 0.3f}, {false, 0, 0.7f}, {false, 0.5f, 0.7f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in ? "in" : "out") + " at " + std::to_string(c.timer));
        // With a zero frame time the timer is ignored and progress is derived from the position
        // passed in: 3 of 10 units is 0.3 moving in and 0.7 moving out. Callers must therefore
        // keep the last position in this argument between frames.
        Vector3 out{3, 0, 0};
        EXPECT_NEAR(Math::MoveHandler(c.in, org, dis, out, 1, c.timer), c.progress, 1e-6f);
        EXPECT_EQ(out, Vector3(3, 0, 0));
    }
}

// The test works in the xy plane: differing z values don't prevent a hit, and the reported point
// has z = 0. Touching end points count as a hit, while parallel segments don't, even when they
// overlap on one line.
TEST(TavMathGeometry, SegmentsIntersectOnlyWhereBothReach) {
    struct Case {
        Vector3 p1, p2, p3, p4;
        bool hit;
        Vector3 at;
    };
    const Case cases[] = {
        {{0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, true, {1, 1, 0}},
        {{0, 0, 5}, {2, 2, -5}, {0, 2, 3}, {2, 0, 1}, true, {1, 1, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, false, {0, 0, 0}},
        {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, false, {0, 0, 0}},
        {{0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 0, 0}, true, {1, 1, 0}},
        {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 5, 0}, true, {1, 0, 0}},
        {{0, 0, 0}, {1, 1, 0}, {3, 0, 0}, {2, 1, 0}, false, {0, 0, 0}},
        {{0, 0, 0}, {4, 0, 0}, {1, -1, 0}, {1, -0.01f, 0}, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testsupport::VectorText(c.p1) + "-" + testsupport::VectorText(c.p2) + " and " +
                     testsupport::VectorText(c.p3) + "-" + testsupport::VectorText(c.p4));
        // Filled with a value that no row expects, so a miss must actively reset the point to
        // zero.
        Vector3 at{7, 7, 7};
        EXPECT_EQ(Math::LineSegmentsIntersection(c.p1, c.p2, c.p3, c.p4, at), c.hit);
        EXPECT_TRUE(Near(at, c.at));
        EXPECT_EQ(Math::LineSegmentsIntersection(c.p1, c.p2, c.p3, c.p4), c.hit);
        // Swapping the two segments must not change the answer.
        EXPECT_EQ(Math::LineSegmentsIntersection(c.p3, c.p4, c.p1, c.p2), c.hit);
    }
}

// The point is projected and held to the segment: {3, 4, 0} lands 0.3 of the way along, while x =
// 12 is past the end and gives the end point. A segment of zero length returns its single point
// instead of dividing by zero.
TEST(TavMathGeometry, ClosestPointOnLineStaysOnTheSegment) {
    struct Case {
        Vector3 a, b, point, expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {10, 0, 0}, {3, 4, 0}, {3, 0, 0}},    {{0, 0, 0}, {10, 0, 0}, {-3, 4, 0}, {0, 0, 0}},
        {{0, 0, 0}, {10, 0, 0}, {12, -1, 5}, {10, 0, 0}}, {{1, 1, 1}, {1, 1, 1}, {5, 5, 5}, {1, 1, 1}},
        {{0, 0, 0}, {0, 0, 4}, {1, 1, 2}, {0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testsupport::VectorText(c.point) + " against " + testsupport::VectorText(c.a) + "-" +
                     testsupport::VectorText(c.b));
        EXPECT_TRUE(Near(Math::ClosestPointOnLine(c.a, c.b, c.point), c.expected));
    }
}

}  // namespace
