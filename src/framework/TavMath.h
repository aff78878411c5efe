#pragma once
// Easing curves, step limiters and the bubble move/scale wobbles the maker's games share.

#include "engine/math/Math.h"

namespace Tav {

class Math {
public:
    static constexpr float PIf = 3.1415927f;                     // pi in float, as the motion formulas use it
    static constexpr float BUBBLOID_MOVE_H_IN_TIME = 2;          // duration of a bubble's move in, seconds
    static constexpr float BUBBLOID_MOVE_H_OUT_TIME = 2;         // duration of a bubble's move out, seconds
    static constexpr float EXITMOVEMENT_SCALE_FACTOR = 0.5f;     // scale factor of the exit movement
    static constexpr float EXITMOVEMENT_TIMER = 0.1f;            // first timer of the exit movement, seconds
    static constexpr float EXITMOVEMENT_TIMER2 = 0.25f;          // second timer of the exit movement, seconds
    static constexpr float BUBBLOID_SCALE_H_DOWN_FACTOR = 0.7f;  // scale of a bubble held down
    static constexpr float BUBBLOID_SCALE_H_DOWN_FACTOR2 = 0.2f;  // wobble amplitude of a bubble held down
    static constexpr float BUBBLOID_SCALE_H_NORMAL_FACTOR = 1;    // scale of a resting bubble
    static constexpr float BUBBLOID_SCALE_H_TIMER_FACTOR = 2;  // timer multiplier of a bubble's scale wobble

    static float SmoothStep(float t);      // quintic ease of t clamped to [0, 1]
    static float SmoothStepFast(float t);  // cubic ease of t clamped to [0, 1]
    static float SmoothIn(float t);        // rises from 0 to 1 as t goes 0 to 1
    static float SmoothOut(float t);       // falls from 1 to 0 as t goes 0 to 1
    // 0 outside the window, eases up over fInDelta from fStartIn and down over fOutDelta from fStartOut.
    static float SmoothInOutFactor(float fTime, float fStartIn, float fInDelta, float fStartOut,
                                   float fOutDelta);
    // The step to add to fCurr toward fDesired, at most fMaxStep long.
    static float StepToDesiredValue(float fCurr, float fDesired, float fMaxStep);
    static engine::Vector3 StepToDesiredVector3(engine::Vector3 vCurr, engine::Vector3 vDesired,
                                                float fMaxStep);
    // The step toward cDesired over all four channels, at most fMaxStep long.
    static engine::Color StepToDesiredColor(engine::Color cCurr, engine::Color cDesired, float fMaxStep);
    static float Random01();  // uniform in [0, 1], both ends possible

    // Moves a bubble from vOrgPos to vDisPos (bIn: arrives with a wobble; else: leaves with a wind-up).
    // Returns the progress: in: distance covered / whole; out: distance left / whole, -1 once past.
    static float MoveHandler(bool bIn, engine::Vector3 vOrgPos, engine::Vector3 vDisPos,
                             engine::Vector3& vOutPos, float fSpeedFactor, float fTimer);
    // Scale of a zoom wobble that dies out over a third of a second; 0 before a zoom-out starts.
    static float ScaleHandler2(bool bZoomOut, float fTimer, float scaleAmp);
    // Scale of a bubble being pressed (bDown: 1 to 0.7) or released (0.7 to 1), with a wobble at the end.
    static float ScaleHandler(bool bDown, float fSpeedFactor, float fTimer);
    // Where the segments p1-p2 and p3-p4 cross in the x-y plane; end points count. Zero when they do not.
    static bool LineSegmentsIntersection(engine::Vector3 p1, engine::Vector3 p2, engine::Vector3 p3,
                                         engine::Vector3 p4, engine::Vector3& intersection);
    static bool LineSegmentsIntersection(engine::Vector3 p1, engine::Vector3 p2, engine::Vector3 p3,
                                         engine::Vector3 p4);
    // The point of the segment vA-vB nearest to vPoint.
    static engine::Vector3 ClosestPointOnLine(engine::Vector3 vA, engine::Vector3 vB, engine::Vector3 vPoint);
};

}  // namespace Tav
