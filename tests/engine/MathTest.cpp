/*
 * Checks the math library against hand-worked values: rotations first, then vectors, scalars,
 * eased motion and planes. Most tests run a table of cases through one loop, and SCOPED_TRACE
 * names the row that failed. Angles are in degrees, and results are compared within a tolerance
 * unless a value must come back untouched. Rotations are judged by where they move vectors, since
 * different quaternions or Euler angles can describe the same turn.
 */
#include "engine/math/Math.h"

#include "support/Checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace {

using engine::Plane;
using engine::Quaternion;
using engine::Ray;
using engine::Vector3;
namespace m = engine::math;

::testing::AssertionResult Near(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
    // Adds a default tolerance to the shared check; tests that let rounding build up over many
    // steps pass a wider one.
    return testsupport::Near(actual, expected, tolerance);
}

// Asked first where parallel, opposite or zero directions could lead to a division by zero, so a
// NaN is reported as such and not through a later comparison.
bool Finite(Quaternion q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// Two rotations are the same when they move every axis to the same place.
::testing::AssertionResult SameRotation(Quaternion a, Quaternion b, float tolerance = 1e-4f) {
    // A rotation is fixed by what it does to the three axes. This way q and -q count as equal,
    // although their components differ.
    for (Vector3 probe : {m::RIGHT, m::UP, m::FORWARD}) {
        if (glm::length(a * probe - b * probe) > tolerance) {
            return ::testing::AssertionFailure()
                   << "moves " << testsupport::VectorText(probe) << " to "
                   << testsupport::VectorText(a * probe) << " not " << testsupport::VectorText(b * probe);
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(MathRotation, EulerTurnsAboutEachAxisTheWayTheGameExpects) {
    struct Case {
        Vector3 euler, input, expected;
    };
    // The single-axis rows fix the signs: +90 of yaw takes forward to right, +90 of pitch takes
    // forward to down, +90 of roll takes right to up. The rows with several angles fix the order
    // in which they apply.
    const Case cases[] = {
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
        {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        {{0, -90, 0}, {0, 0, 1}, {-1, 0, 0}},
        {{0, 180, 0}, {1, 0, 0}, {-1, 0, 0}},
        // Roll first, then pitch, then yaw: roll takes right to up, pitch then takes up to forward.
        {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},
        // Pitch takes forward to down, where yaw leaves it.
        {{90, 90, 0}, {0, 0, 1}, {0, -1, 0}},
        // Roll leaves forward alone, pitch turns it down, yaw does not move down.
        {{90, 45, 30}, {0, 0, 1}, {0, -1, 0}},
        // Yaw last: pitch turns up to forward and yaw then turns forward to right.
        {{90, 90, 0}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("euler " + testsupport::VectorText(c.euler) + " applied to " +
                     testsupport::VectorText(c.input));
        EXPECT_TRUE(Near(m::Euler(c.euler) * c.input, c.expected));
    }
}

TEST(MathRotation, EulerAnglesGivesBackTheSameRotationInTheUsualRange) {
    // Each pitch lies strictly between -90 and 90, where a rotation has just one set of angles
    // apart from full turns, so the angles themselves can be compared.
    const Vector3 cases[] = {
        {0, 0, 0},      {10, 20, 30},   {-30, 200, 100}, {45, -45, 45},  {-89, 359, 1},
        {89, 0.5f, 12}, {60, 180, 180}, {-5, 90, -170},  {0, 0, 359.5f}, {30, 720.5f, -30},
    };
    for (Vector3 v : cases) {
        SCOPED_TRACE("euler " + testsupport::VectorText(v));
        const Vector3 back = m::EulerAngles(m::Euler(v));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
            // The difference is taken round the circle: -30 comes back as 330 and 720.5 as 0.5,
            // and both count as equal to what went in.
            EXPECT_NEAR(m::DeltaAngle(back[i], v[i]), 0.0f, 2e-3f)
                << "component " << i << " came back as " << back[i];
        }
    }
}

TEST(MathRotation, EulerAnglesOfAnyRotationRebuildsThatRotation) {
    // Pitches at, near or beyond straight up and down. Here other angles can mean the same turn:
    // (120, 45, 10) is also (60, 225, 190).
    const Vector3 cases[] = {
        {90, 30, 40},  {-90, 10, 20}, {90, 0, 0},      {-90, 0, 0},       {180, 0, 0},
        {120, 45, 10}, {270, 15, 5},  {89.999f, 5, 7}, {-89.99f, 45, 45}, {135, -60, 200},
    };
    for (Vector3 v : cases) {
        SCOPED_TRACE("euler " + testsupport::VectorText(v));
        const Quaternion q = m::Euler(v);
        const Vector3 back = m::EulerAngles(q);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        // Compares the rebuilt rotation, because the angles need not be the ones that went in.
        EXPECT_TRUE(SameRotation(m::Euler(back), q));
    }
}

TEST(MathRotation, AtAStraightUpOrDownPitchAllTurningIsYaw) {
    struct Case {
        Vector3 euler;
        Vector3 expected;
    };
    // Looking straight down, yaw and roll turn about the same axis the opposite way; straight up, the same
    // way.
    const Case cases[] = {
        {{90, 30, 40}, {90, 350, 0}},
        {{90, 0, 0}, {90, 0, 0}},
        {{-90, 30, 40}, {270, 70, 0}},
        {{270, 100, 0}, {270, 100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("euler " + testsupport::VectorText(c.euler));
        const Vector3 back = m::EulerAngles(m::Euler(c.euler));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(m::DeltaAngle(back[i], c.expected[i]), 0.0f, 1e-3f) << i;
        // Roll is folded into yaw: looking down 30 - 40 gives 350, looking up 30 + 40 gives 70.
        // What is left for roll must be exactly 0, not a rounding remainder.
        EXPECT_EQ(back.z, 0.0f);
    }
}

TEST(MathRotation, LookRotationPointsForwardAndKeepsUpAsUpAsPossible) {
    struct Case {
        Vector3 forward, up;
    };
    // The inputs need not have unit length or be at right angles to each other.
    const Case cases[] = {
        {{0, 0, 1}, {0, 1, 0}},      {{1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}},
        {{1, 1, 0}, {0, 1, 0}},      {{0, 0, 7}, {1, 1, 0}},  {{3, -4, 12}, {0, 1, 0}},
        {{-1, 0.2f, -1}, {0, 0, 1}}, {{0, 1, 1}, {0, -2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("forward " + testsupport::VectorText(c.forward) + " up " +
                     testsupport::VectorText(c.up));
        const Quaternion q = m::LookRotation(c.forward, c.up);
        const Vector3 f = glm::normalize(c.forward);
        // The best up is the part of the wanted up that is at right angles to forward. For forward
        // (1, 1, 0) and up (0, 1, 0) that is (-0.5, 0.5, 0) before normalizing.
        const Vector3 expectedUp = glm::normalize(m::ProjectOnPlane(c.up, f));
        EXPECT_TRUE(Near(q * m::FORWARD, f));
        EXPECT_TRUE(Near(q * m::UP, expectedUp));
        // Right is up cross forward, in that order: (0, 1, 0) x (0, 0, 1) = (1, 0, 0). The other
        // order would point left.
        EXPECT_TRUE(Near(q * m::RIGHT, glm::normalize(glm::cross(c.up, f))));
    }
    EXPECT_TRUE(SameRotation(m::LookRotation({1, 0, 0}), m::Euler(0, 90, 0)));
    EXPECT_TRUE(SameRotation(m::LookRotation({0, 0, -1}), m::Euler(0, 180, 0)));
}

TEST(MathRotation, LookRotationWithoutAUsableUpStillLooksTheRightWay) {
    struct Case {
        Vector3 forward, up;
    };
    // Up is parallel or opposite to forward, or zero, so up cross forward is zero and gives no
    // right axis to build on.
    const Case cases[] = {
        {{0, 1, 0}, {0, 1, 0}},  {{0, -5, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}},
        {{0, 0, -1}, {0, 0, 1}}, {{1, 2, 3}, {0, 0, 0}},  {{1, 0, 0}, {2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("forward " + testsupport::VectorText(c.forward) + " up " +
                     testsupport::VectorText(c.up));
        const Quaternion q = m::LookRotation(c.forward, c.up);
        ASSERT_TRUE(Finite(q));
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
        // Only forward is checked, since with such an up the roll about it is not determined.
        EXPECT_TRUE(Near(q * m::FORWARD, glm::normalize(c.forward)));
    }
}

TEST(MathRotation, LookRotationOfNothingIsTheIdentity) {
    const Quaternion q = m::LookRotation({0, 0, 0}, m::UP);
    // Zero tolerance: the axes may not move at all. The quaternion's constructor takes w first.
    EXPECT_TRUE(SameRotation(q, Quaternion(1, 0, 0, 0), 0.0f));
}

TEST(MathRotation, FromToRotationTakesOneDirectionOntoTheOther) {
    struct Case {
        Vector3 from, to;
    };
    // For opposite directions the cross product is zero and any perpendicular axis will do, so the
    // test asks only where the direction lands and not which way it went.
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}},  {{1, 0, 0}, {1, 0, 0}},  {{1, 0, 0}, {-3, 0, 0}},   {{0, 2, 0}, {0, -1, 0}},
        {{1, 2, 3}, {-3, 1, 2}}, {{0, 0, 1}, {0, 0, -1}}, {{1, 1, 1}, {-1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + testsupport::VectorText(c.from) + " to " + testsupport::VectorText(c.to));
        const Quaternion q = m::FromToRotation(c.from, c.to);
        ASSERT_TRUE(Finite(q));
        EXPECT_TRUE(Near(q * glm::normalize(c.from), glm::normalize(c.to)));
    }
}

TEST(MathRotation, AngleBetweenRotationsIsTheShortestTurn) {
    struct Case {
        Quaternion a, b;
        float degrees;
    };
    const Quaternion identity(1, 0, 0, 0);
    const Quaternion q = m::AngleAxis(70, {1, 2, 3});
    // A turn of 350 is 10 the other way, and q and -q are the same rotation and so 0 apart. The
    // row with 0.01 degrees checks that a very small angle is not rounded away to zero.
    const Case cases[] = {
        {identity, m::AngleAxis(30, m::UP), 30},         {identity, m::AngleAxis(350, m::UP), 10},
        {identity, m::AngleAxis(180, m::RIGHT), 180},    {q, -q, 0},
        {q, q * m::AngleAxis(1e-2f, m::FORWARD), 1e-2f}, {m::Euler(0, 10, 0), m::Euler(0, 100, 0), 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_NEAR(m::Angle(c.a, c.b), c.degrees, 1e-3f);
    }
}

TEST(MathRotation, SlerpGoesTheShortWayAndStopsAtTheEnds) {
    const Quaternion a(1, 0, 0, 0);
    const Quaternion b = m::AngleAxis(90, m::UP);
    // Measured from both ends, because 45 from one end alone would also fit a turn in another
    // direction.
    EXPECT_NEAR(m::Angle(a, m::Slerp(a, b, 0.5f)), 45.0f, 1e-3f);
    EXPECT_NEAR(m::Angle(b, m::Slerp(a, b, 0.5f)), 45.0f, 1e-3f);
    // Negating b leaves its rotation as it is but places it on the far side for the blend, which
    // must still take the short way.
    EXPECT_TRUE(SameRotation(m::Slerp(a, -b, 0.5f), m::Slerp(a, b, 0.5f)));
    // Factors outside 0 to 1 stop at the nearer end and do not turn further.
    EXPECT_TRUE(SameRotation(m::Slerp(a, b, 2.0f), b));
    EXPECT_TRUE(SameRotation(m::Slerp(a, b, -1.0f), a));
}

TEST(MathRotation, TrsScalesThenRotatesThenMoves) {
    const engine::Matrix4 trs = m::TRS({1, 2, 3}, m::Euler(0, 90, 0), {2, 3, 4});
    // Scaling makes the point (0, 0, 4), the yaw takes it to (4, 0, 0) and the move to (5, 2, 3).
    // Another order would end elsewhere.
    EXPECT_TRUE(Near(Vector3(trs * engine::Vector4(0, 0, 1, 1)), {5, 2, 3}));
    EXPECT_TRUE(Near(Vector3(trs * engine::Vector4(0, 1, 0, 1)), {1, 5, 3}));
    // With w = 0 the vector is a direction, so it is scaled and turned but not moved.
    EXPECT_TRUE(Near(Vector3(trs * engine::Vector4(0, 0, 1, 0)), {4, 0, 0}));
}

TEST(MathVector, AnglesBetweenDirections) {
    struct Case {
        Vector3 from, to, axis;
        float angle, signedAngle;
    };
    // Reversing the axis or swapping the two directions flips the sign. A slope of 1e-4 is 0.00573
    // degrees, where the cosine rounds to 1 in a float and an arc cosine would give 0. A zero
    // vector counts as an angle of 0.
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 90, 90},
        {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}, 90, -90},
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 90, -90},
        {{0, 0, 1}, {0, 0, 5}, {0, 1, 0}, 0, 0},
        {{0, 0, 1}, {0, 0, -2}, {0, 1, 0}, 180, 180},
        {{0, 0, 1}, {1, 0, 1}, {0, 3, 0}, 45, 45},
        {{1, 0, 0}, {1, 1e-4f, 0}, {0, 0, 1}, 5.729578e-3f, 5.729578e-3f},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + testsupport::VectorText(c.from) + " to " + testsupport::VectorText(c.to) +
                     " about " + testsupport::VectorText(c.axis));
        EXPECT_NEAR(m::Angle(c.from, c.to), c.angle, 1e-4f);
        EXPECT_NEAR(m::SignedAngle(c.from, c.to, c.axis), c.signedAngle, 1e-4f);
    }
}

TEST(MathVector, NormalizedKeepsZeroAndCopesWithTinyVectors) {
    EXPECT_EQ(m::Normalized({0, 0, 0}), Vector3(0));
    EXPECT_TRUE(Near(m::Normalized({3, 0, 4}), {0.6f, 0, 0.8f}));
    // The square of 1e-30 is too small for a float and becomes 0, so a length taken from plain
    // squares would make this look like a zero vector.
    EXPECT_TRUE(Near(m::Normalized({1e-30f, 0, 0}), {1, 0, 0}));
    EXPECT_TRUE(Near(m::Normalized({0, -1e-40f, 0}), {0, -1, 0}));
}

TEST(MathVector, ProjectOnPlaneRemovesTheNormalPart) {
    // The normal's length must not matter: the dot product 4 over the squared length 4 gives 1,
    // and (1, 2, 3) - (0, 2, 0) = (1, 0, 3).
    EXPECT_TRUE(Near(m::ProjectOnPlane({1, 2, 3}, {0, 2, 0}), {1, 0, 3}));
    EXPECT_TRUE(Near(m::ProjectOnPlane({1, 1, 0}, {1, 1, 0}), {0, 0, 0}));
    // A zero normal describes no plane, so nothing is removed.
    EXPECT_TRUE(Near(m::ProjectOnPlane({1, 2, 3}, {0, 0, 0}), {1, 2, 3}));
}

TEST(MathScalar, WrappingAndAngleDifferences) {
    struct Case {
        float a, b, repeat, delta;
    };
    // repeat = Repeat(a, b) where b is a length; delta = DeltaAngle(a, b).
    const Case cases[] = {
        {370, 360, 10, -10}, {-10, 360, 350, 10}, {720, 360, 0, 0},       {10, 350, 10, -20},
        {350, 10, 0, 20},    {0, 180, 0, 180},    {180, 0, 0, 180},       {0, -180, 0, 180},
        {0, 181, 0, -179},   {0, 540, 0, 180},    {5.5f, 2, 1.5f, -3.5f}, {-0.5f, 2, 1.5f, 2.5f},
    };
    // The range is open at -180 and closed at 180, so half a turn comes out as +180 either way,
    // and 181 becomes -179.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + ", " + std::to_string(c.b));
        EXPECT_NEAR(m::Repeat(c.a, c.b), c.repeat, 1e-4f);
        EXPECT_NEAR(m::DeltaAngle(c.a, c.b), c.delta, 1e-4f);
        EXPECT_GT(m::DeltaAngle(c.a, c.b), -180.0f);
        EXPECT_LE(m::DeltaAngle(c.a, c.b), 180.0f);
    }
    // A length of 0 gives 0 and not the NaN of a remainder by zero.
    EXPECT_EQ(m::Repeat(5, 0), 0.0f);
    // 360 - 1e-9 rounds to 360 in a float, so the length itself is allowed as a result here.
    const float wrapped = m::Repeat(-1e-9f, 360);
    EXPECT_GE(wrapped, 0.0f);
    EXPECT_LE(wrapped, 360.0f);
}

TEST(MathScalar, InverseLerpAndMoveTowardsStayInRange) {
    struct Case {
        float a, b, v, inverse, moved;
    };
    // moved = MoveTowards(a, b, v).
    const Case cases[] = {
        {0, 10, 5, 0.5f, 5}, {0, 10, -5, 0, -5}, {0, 10, 20, 1, 10}, {10, 0, 2.5f, 0.75f, 7.5f},
        {3, 3, 7, 0, 3},     {0, -10, 3, 0, -3}, {0, 10, 10, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + ", " + std::to_string(c.b) + ", " + std::to_string(c.v));
        EXPECT_FLOAT_EQ(m::InverseLerp(c.a, c.b, c.v), c.inverse);
        EXPECT_FLOAT_EQ(m::MoveTowards(c.a, c.b, c.v), c.moved);
    }
    // The distance is 5, so a step of 1 covers a fifth of the way. A step longer than the distance
    // lands exactly on the target.
    EXPECT_TRUE(Near(m::MoveTowards(Vector3{0}, {3, 4, 0}, 1), {0.6f, 0.8f, 0}));
    EXPECT_EQ(m::MoveTowards(Vector3{0}, {3, 4, 0}, 10), Vector3(3, 4, 0));
    EXPECT_EQ(m::MoveTowards(Vector3{1}, Vector3{1}, 0), Vector3(1));
}

TEST(MathScalar, ApproximatelyToleratesRoundingButNotRealDifferences) {
    struct Case {
        float a, b;
        bool same;
    };
    // The tolerance grows with the values: 0.5 is close enough at a million, while 0.00001 is too
    // much at 1. Near zero a small fixed allowance takes over, so 0 and 1e-7 still match.
    const Case cases[] = {
        {1, 1, true},     {0.1f + 0.2f, 0.3f, true}, {1, 1.0000001f, true},     {1, 1.00001f, false},
        {0, 1e-7f, true}, {0, 1e-5f, false},         {1e6f, 1e6f + 0.5f, true}, {1e6f, 1e6f + 2, false},
        {-1, 1, false},   {-3e-7f, 3e-7f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " vs " + std::to_string(c.b));
        EXPECT_EQ(m::Approximately(c.a, c.b), c.same);
        EXPECT_EQ(m::Approximately(c.b, c.a), c.same);
    }
}

TEST(MathSmoothDamp, FirstStepsMatchTheHandWorkedValues) {
    // current 0, target 10, velocity 0, smoothTime 1, dt 0.1: omega = 2, x = 0.2,
    // e = 1 / (1 + 0.2 + 0.48 * 0.04 + 0.235 * 0.008) = 1 / 1.22108 = 0.818947,
    // change = -10, temp = (0 + 2 * -10) * 0.1 = -2, velocity = (0 - 2 * -2) * e = 3.275789,
    // out = 10 + (-10 - 2) * e = 0.172634.
    float velocity = 0;
    // The velocity is passed by reference and carries the motion from one step to the next, so the
    // second call must get the value this one leaves.
    float current = m::SmoothDamp(0, 10, velocity, 1, 0.1f);
    EXPECT_NEAR(current, 0.172634f, 1e-5f);
    EXPECT_NEAR(velocity, 3.275789f, 1e-5f);
    // Second step: change = -9.827366, temp = (3.275789 + 2 * -9.827366) * 0.1 = -1.637894,
    // velocity = (3.275789 + 2 * 1.637894) * e = 5.365396, out = 10 + (-9.827366 - 1.637894) * e = 0.610558.
    current = m::SmoothDamp(current, 10, velocity, 1, 0.1f);
    EXPECT_NEAR(current, 0.610558f, 1e-5f);
    EXPECT_NEAR(velocity, 5.365396f, 1e-4f);
}

TEST(MathSmoothDamp, NeverPassesTheTargetAndSettlesOnIt) {
    struct Case {
        float start, target, velocity, smoothTime, dt;
    };
    // Meant to provoke overshooting: high starting speeds, a step fifty times the smoothing time,
    // a smoothing time of 0, and a start on the target with speed left.
    const Case cases[] = {
        {0, 10, 0, 1, 1.0f / 60}, {0, 10, 500, 0.3f, 1.0f / 30}, {5, -5, -80, 0.1f, 0.05f},
        {0, 1, 0, 0.01f, 0.5f},   {0, 10, 0, 0, 1.0f / 60},      {10, 10, 20, 1, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.start) + " to " + std::to_string(c.target) + " velocity " +
                     std::to_string(c.velocity));
        float current = c.start;
        float velocity = c.velocity;
        // Turns both directions of travel into one check: times this sign, the distance past the
        // target must not be positive.
        const float side = c.target > c.start ? 1.0f : -1.0f;
        // Five smoothing times plus a second to settle. A smoothing time of 0 counts as 0.1 here
        // and so runs for 1.5 s.
        for (float t = 0; t < 5 * std::max(c.smoothTime, 0.1f) + 1; t += c.dt) {
            current = m::SmoothDamp(current, c.target, velocity, c.smoothTime, c.dt);
            // A start on the target has no near side, so that row is only checked for settling.
            if (c.target != c.start) {
                ASSERT_LE((current - c.target) * side, 0.0f) << "passed at t = " << t;
            }
        }
        EXPECT_NEAR(current, c.target, 0.01f);
        EXPECT_NEAR(velocity, 0.0f, 0.05f);
    }
}

TEST(MathSmoothDamp, ZeroFrameTimeChangesNothing) {
    float velocity = 3;
    // Compared exactly, so a NaN from dividing by the zero frame time or a slightly changed
    // velocity would fail.
    EXPECT_EQ(m::SmoothDamp(2, 10, velocity, 1, 0), 2.0f);
    EXPECT_EQ(velocity, 3.0f);
    Vector3 v3{1, 2, 3};
    EXPECT_EQ(m::SmoothDamp(Vector3{4}, Vector3{9}, v3, 1, 0), Vector3(4));
    EXPECT_EQ(v3, Vector3(1, 2, 3));
}

TEST(MathSmoothDamp, MaxSpeedHoldsTheVelocityDown) {
    float velocity = 0;
    float current = 0;
    for (int i = 0; i < 200; ++i) {
        current = m::SmoothDamp(current, 100, velocity, 0.5f, 0.01f, 2);
        ASSERT_LE(velocity, 2.0f + 1e-4f);
    }
    // 200 steps of 0.01 s are two seconds, so at a top speed of 2 it cannot get beyond 4. More
    // than 2 shows that it was not held down far below the limit.
    EXPECT_GT(current, 2.0f);
    EXPECT_LT(current, 4.0f);
}

TEST(MathSmoothDamp, TheVectorEaseFollowsTheSameCurveAlongItsLine) {
    const Vector3 dir = glm::normalize(Vector3{1, -2, 2});
    const Vector3 start{3, 1, -1};
    float scalar = 0;
    float scalarVelocity = 0;
    Vector3 vec = start;
    Vector3 vecVelocity{0};
    for (int i = 0; i < 120; ++i) {
        SCOPED_TRACE(i);
        scalar = m::SmoothDamp(scalar, 12, scalarVelocity, 0.4f, 1.0f / 60, 20);
        // The same motion laid along a slanted line. It matches the scalar one only if the speed
        // limit acts on the length of the vector and not on each component.
        vec = m::SmoothDamp(vec, start + dir * 12.0f, vecVelocity, 0.4f, 1.0f / 60, 20);
        ASSERT_TRUE(Near(vec, start + dir * scalar, 1e-4f));
        ASSERT_TRUE(Near(vecVelocity, dir * scalarVelocity, 1e-3f));
    }
}

TEST(MathSmoothDamp, TheVectorEaseNeverPassesTheTarget) {
    const Vector3 target{1, 2, 3};
    Vector3 current{-4, 0, 9};
    // Has no part along x although the target is 5 away on that axis, so the path starts out bent.
    Vector3 velocity{0, 30, -40};
    for (int i = 0; i < 300; ++i) {
        const Vector3 before = current;
        current = m::SmoothDamp(current, target, velocity, 0.2f, 1.0f / 30);
        // Positive only if the step went past: from 0 towards 10, reaching 9 gives 10 * -1,
        // reaching 11 gives 10 * 1.
        ASSERT_LE(glm::dot(target - before, current - target), 1e-5f) << "step " << i;
    }
    EXPECT_TRUE(Near(current, target, 1e-3f));
}

TEST(MathSmoothDamp, AnglesGoTheShortWayRound) {
    struct Case {
        float from, to;
    };
    const Case cases[] = {{350, 10}, {10, 350}, {-170, 170}, {0, 720 + 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        // 350 to 10 is +20, 10 to 350 is -20, and 0 to 750 is only +30 once the two full turns are
        // dropped.
        const float way = m::DeltaAngle(c.from, c.to) > 0 ? 1.0f : -1.0f;
        float velocity = 0;
        float angle = c.from;
        const float first = m::SmoothDampAngle(angle, c.to, velocity, 0.3f, 1.0f / 60);
        EXPECT_GT((first - angle) * way, 0.0f);
        for (int i = 0; i < 300; ++i) angle = m::SmoothDampAngle(angle, c.to, velocity, 0.3f, 1.0f / 60);
        EXPECT_NEAR(m::DeltaAngle(angle, c.to), 0.0f, 1e-2f);
        // The angle is not wrapped on the way: from 350 it runs up to 370, not down to 10. So it
        // never ends more than half a turn from its start.
        EXPECT_LE(std::fabs(angle - c.from), 180.0f + 1e-3f);
    }
}

TEST(MathPlane, RaycastFindsHitsInFrontOnly) {
    struct Case {
        Vector3 normal, point, origin, direction;
        bool hit;
        float enter;
    };
    // Distances are in units of length whatever the direction's own length: 3 units down along (0,
    // -2, 0) give 3, not 1.5. Along (0, 3, 4) only 0.8 of each unit goes towards the plane, so 10
    // / 0.8 = 12.5.
    const Case cases[] = {
        {{0, 1, 0}, {0, 0, 0}, {0, 5, 0}, {0, -1, 0}, true, 5},
        {{0, 3, 0}, {0, 2, 0}, {1, 5, 1}, {0, -2, 0}, true, 3},
        {{0, 1, 0}, {0, 0, 0}, {0, 5, 0}, {1, 0, 0}, false, 0},
        {{0, 1, 0}, {0, 0, 0}, {0, 5, 0}, {0, 1, 0}, false, -5},
        {{0, 0, -1}, {0, 0, 10}, {0, 0, 0}, {0, 3, 4}, true, 12.5f},
        {{1, 0, 0}, {2, 0, 0}, {2, 7, 7}, {-1, 0, 0}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("ray from " + testsupport::VectorText(c.origin) + " along " +
                     testsupport::VectorText(c.direction));
        const Plane plane(c.normal, c.point);
        // Starts at a value no row expects, so a miss has to write its result too: 0 for a
        // parallel ray, a negative distance for a plane behind the origin.
        float enter = 99;
        EXPECT_EQ(plane.Raycast(Ray(c.origin, c.direction), enter), c.hit);
        EXPECT_NEAR(enter, c.enter, 1e-5f);
        if (c.hit) {
            // Going that far along the ray must end on the plane, which ties the distance to the
            // ray's own way of measuring.
            EXPECT_NEAR(plane.GetDistanceToPoint(Ray(c.origin, c.direction).GetPoint(enter)), 0, 1e-5f);
        }
    }
}

}  // namespace
