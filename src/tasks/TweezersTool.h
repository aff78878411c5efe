#pragma once
// The tweezers: a pin-like tool that opens and closes, and while it holds a plug ties the plug's free end
// to its grip with a hinge.

#include "tasks/ThinPinTool.h"

#include <engine/core/Ref.h>
#include <engine/render/Animator.h>

namespace engine {
class HingeJoint;
class Rigidbody;
class Transform;
}  // namespace engine

class TweezersTool : public ThinPinTool {
public:
    static constexpr const char* OPEN_STATE = "OPEN";     // animator state of open tips
    static constexpr const char* CLOSE_STATE = "CLOSE";   // animator state of closed tips
    static constexpr float CROSS_FADE = 0.1f;             // length of the open/close blend
    static constexpr float SCAN_PULSE_DISTANCE = 0.015f;  // finger travel between two light pulses
    static constexpr float AIM_VIEW_MARGIN = 0.1f;        // tips' least distance from the screen's edges,
                                                          // as a share of its short side
    static constexpr float HANDLE_VIEW_MARGIN = 0.03f;    // and the handle end's, once let go
    static constexpr float SETTLE_RATE = 6;               // share per second of the way back into view

    void OnUpdate() override;   // moves with the finger, finds the nose, moves the tips in or out
    void OnStarted() override;  // the tips close
    void OnStopped() override;  // the tips open
    void AddJoint(engine::Rigidbody* body);  // moves body to the grip and hinges it there
    void DestroyJoint();                     // lets go of the held body at once

    engine::Animator* m_animator = nullptr;     // states "OPEN" and "CLOSE"
    engine::HingeJoint* m_hintJoint = nullptr;  // the hinge while a plug is held, or none
    engine::Transform* m_jointTM = nullptr;     // the grip point of the tips; its object carries the hinge
    engine::Transform* m_handleEnd = nullptr;   // the far end of the handle (scene-set); may be unset

protected:
    void Awake() override;  // the pin's touch control, then the tips open

private:
    // The tips slide over the whole face, which is wider than the view: a step that would take them past
    // the view's edge margin stops at it, so the tweezers are never lost off the screen. A pull may still
    // swing the handle past the edge; once the finger is up and nothing is held, the tweezers glide back
    // until the handle's end is in view as well, so where they wait they are wholly on the screen.
    void KeepInView(float dt);
    void MoveAimOnScreen(engine::Vector3 step);  // the holder moved so the aim's screen point moves by step

    engine::Ref<engine::HingeJoint> m_hintJointRef;  // reads none once the hinge was destroyed elsewhere
};
