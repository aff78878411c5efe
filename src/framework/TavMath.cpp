/*
 * Computes easing, limited steps, motion wobbles and plane geometry without keeping state. The
 * step functions return the change to add, not the new value. The handlers turn a timer kept by
 * the caller into a position or scale, and also read the frame time, so their ramps stretch with
 * the frame length.
 */
#include "framework/TavMath.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

namespace Tav {

using engine::Color;
using engine::Vector3;
namespace em = engine::math;

float Math::SmoothStep(float t) {
    const float s = em::Clamp01(t);
    // Slope and curvature are zero at both ends, so chained eases join without a jerk; 0.25 gives
    // about 0.10 and 0.5 gives 0.5.
    return s * s * s * (s * (6.0f * s - 15.0f) + 10.0f);
}

float Math::SmoothStepFast(float t) {
    const float s = em::Clamp01(t);
    return s * s * (3.0f - 2.0f * s);
}

float Math::SmoothIn(float t) { return SmoothStep(t); }

float Math::SmoothOut(float t) { return SmoothStep(1.0f - t); }

float Math::SmoothInOutFactor(float fTime, float fStartIn, float fInDelta, float fStartOut, float fOutDelta) {
    // This return also covers fades of zero length, so neither division below runs with a zero
    // delta.
    if (fTime <= fStartIn || fTime >= fStartOut + fOutDelta) return 0.0f;
    float a = 1.0f;
    if (fTime <= fStartIn + fInDelta) a = SmoothStep((fTime - fStartIn) / fInDelta);
    // Multiplying by a lets overlapping fades blend. With a rise from 0 over 1 and a fall from 3
    // over 1, time 0.5 gives 0.5, time 2 gives 1 and time 3.5 gives 0.5.
    if (fTime >= fStartOut) return a * SmoothStep(1.0f - (fTime - fStartOut) / fOutDelta);
    return a;
}

float Math::StepToDesiredValue(float fCurr, float fDesired, float fMaxStep) {
    // The remaining difference caps the step, so adding it cannot overshoot: from 8 toward 10 with
    // a limit of 3 the step is 2. fMaxStep must not be negative.
    return em::Clamp(fDesired - fCurr, -fMaxStep, fMaxStep);
}

Vector3 Math::StepToDesiredVector3(Vector3 vCurr, Vector3 vDesired, float fMaxStep) {
    const Vector3 diff = vDesired - vCurr;
    const float distance = glm::length(diff);
    // A nearly zero difference has no usable direction to normalise.
    if (distance <= em::EPSILON) return Vector3{0};
    return em::Normalized(diff) * std::min(fMaxStep, distance);
}

Color Math::StepToDesiredColor(Color cCurr, Color cDesired, float fMaxStep) {
    const Color d = cDesired - cCurr;
    const float length = std::sqrt(d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a);
    if (length < em::EPSILON) return Color{0, 0, 0, 0};
    // One factor for all four channels keeps the change pointing straight at cDesired.
    if (length > fMaxStep) return d * (fMaxStep / length);
    return d;
}

float Math::Random01() { return engine::Random::Value(); }

float Math::MoveHandler(bool bIn, Vector3 vOrgPos, Vector3 vDisPos, Vector3& vOutPos, float fSpeedFactor,
                        float fTimer) {
    if (fTimer < 0.0f) {
        vOutPos = vOrgPos;
        return bIn ? 0.0f : 1.0f;
    }
    // Ends this close give no reliable direction, and dist is a divisor below, so the move counts
    // as done.
    if (glm::length(vOrgPos - vDisPos) < 0.01f) {
        vOutPos = vDisPos;
        return 1.0f;
    }
    const Vector3 dir = em::Normalized(vDisPos - vOrgPos);
    const float dist = glm::length(vDisPos - vOrgPos);
    const float frameTime = engine::Time::DeltaTime();
    // A paused frame moves nothing: vOutPos keeps the caller's value and the progress is measured from it.
    if (!(frameTime > 0.0f)) {
        return bIn ? glm::length(vOrgPos - vOutPos) / dist : glm::length(vDisPos - vOutPos) / dist;
    }
    // The ramp lasts ten frame times at factor 1: a frame of 0.02 s gives a speed of 5 * dist per
    // second and an arrival after 0.2 s.
    const float speed = dist * (0.1f / frameTime) * fSpeedFactor;
    if (bIn) {
        if (fTimer <= dist / speed) {
            vOutPos = vOrgPos + dir * fTimer * speed;
        } else {
            // x falls from 2 to 0 in two thirds of a second. The sine is zero at x = 2, so the
            // wobble joins the end of the ramp without a jump and fades out at vDisPos.
            const float x = std::max((fTimer - dist / speed) * -20.0f * 0.15f + 2.0f, 0.0f);
            const float w = std::sin((1.0f - 0.5f * x) * PIf * 3.5f);
            vOutPos = vDisPos + dir * (x * 0.1f * 0.5f * w) * dist;
        }
        return glm::length(vOrgPos - vOutPos) / dist;
    }
    // The clamped factor is negative before 0.1 s, which pulls the bubble back behind vOrgPos, and
    // reaches its full value at 0.2 s. During the wind-up the returned ratio is above 1.
    vOutPos = vOrgPos + dir * speed * fTimer * em::Clamp((fTimer - 0.1f) / 0.1f, -1.0f, 1.0f) * fSpeedFactor;
    // The way left no longer points along dir, so the target is reached or passed.
    if (glm::dot(em::Normalized(vDisPos - vOutPos), dir) <= 0.0f) {
        vOutPos = vDisPos;
        return -1.0f;
    }
    return glm::length(vDisPos - vOutPos) / dist;
}

float Math::ScaleHandler2(bool bZoomOut, float fTimer, float scaleAmp) {
    if (bZoomOut && fTimer < 0.0f) return 0.0f;
    // Falls from 1 to 0 in a third of a second, after which the scale is exactly 1.
    const float a = std::max(fTimer * -20.0f * 0.15f + 1.0f, 0.0f);
    const float angle = (1.0f - a * 0.5f) * PIf * 5.5f;
    return bZoomOut ? 1.0f - a * scaleAmp * std::sin(angle) : 1.0f + a * scaleAmp * std::sin(angle);
}

float Math::ScaleHandler(bool bDown, [[maybe_unused]] float fSpeedFactor, float fTimer) {
    const float frameTime = engine::Time::DeltaTime();
    // A paused frame makes the ramp instantaneous: it sits at its start until the timer runs.
    const bool paused = !(frameTime > 0.0f);
    const float speed = paused ? 0.0f : 0.14142126f / frameTime;
    // Time to cover the 0.3 between the scales 1 and 0.7, about 2.1 frames whatever the frame
    // rate.
    const float t0 = paused ? 0.0f : 0.3f / speed;
    if (bDown) {
        if (fTimer <= t0) return 1.0f - speed * fTimer;
        // As in MoveHandler, the wobble begins with a zero sine, so it continues smoothly from the
        // ramp.
        const float x = std::max((fTimer - t0) * -20.0f * 0.15f + 2.0f, 0.0f);
        return (1.0f - 0.1f * x * std::sin((1.0f - 0.5f * x) * PIf * 5.5f)) * 0.7f;
    }
    if (fTimer <= t0) return 0.7f + speed * fTimer;
    const float x = std::max(std::max(fTimer - t0, 0.0f) * -20.0f * 0.15f + 2.0f, 0.0f);
    return 1.0f + 0.1f * x * std::sin((1.0f - 0.5f * x) * PIf * 5.5f);
}

bool Math::LineSegmentsIntersection(Vector3 p1, Vector3 p2, Vector3 p3, Vector3 p4, Vector3& intersection) {
    intersection = Vector3{0};
    // Cross product of the two directions; zero means parallel segments or one without length, so
    // overlapping collinear segments also report false.
    const float d = (p2.x - p1.x) * (p4.y - p3.y) - (p2.y - p1.y) * (p4.x - p3.x);
    if (d == 0.0f) return false;
    // u and v are the fractions along p1-p2 and p3-p4. For (0, 0)-(4, 0) and (1, -1)-(1, 1), d is
    // 8, u is 0.25 and v is 0.5, which gives the point (1, 0).
    const float u = ((p3.x - p1.x) * (p4.y - p3.y) - (p3.y - p1.y) * (p4.x - p3.x)) / d;
    const float v = ((p3.x - p1.x) * (p2.y - p1.y) - (p3.y - p1.y) * (p2.x - p1.x)) / d;
    if (u < 0.0f || u > 1.0f || v < 0.0f || v > 1.0f) return false;
    intersection = Vector3{p1.x + u * (p2.x - p1.x), p1.y + u * (p2.y - p1.y), 0.0f};
    return true;
}

bool Math::LineSegmentsIntersection(Vector3 p1, Vector3 p2, Vector3 p3, Vector3 p4) {
    Vector3 ignored;
    return LineSegmentsIntersection(p1, p2, p3, p4, ignored);
}

Vector3 Math::ClosestPointOnLine(Vector3 vA, Vector3 vB, Vector3 vPoint) {
    const Vector3 dir = em::Normalized(vB - vA);
    const float len = glm::length(vB - vA);
    // For a segment from (0, 0, 0) to (4, 0, 0), the point (3, 5, 0) gives t = 3 and the result
    // (3, 0, 0), while x = 9 lies past the end and gives vB.
    const float t = glm::dot(dir, vPoint - vA);
    if (t <= 0.0f) return vA;
    if (t >= len) return vB;
    return vA + dir * t;
}

}  // namespace Tav
