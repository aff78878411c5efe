#pragma once
// Slides a tool's graphics into view when its object is switched on, and out again on request; switches
// its own object off once fully out.

#include <engine/core/Component.h>
#include <engine/math/Math.h>

class ToolMoveHelper : public engine::Component {
public:
    void Activate();           // restarts the slide-in
    void SetOut(float delay);  // starts the slide-out after delay seconds
    bool IsMovingOut() const;  // the graphics are on their way out (or out)
    bool IsFullIn() const;     // in view and not moving out

    float m_delayTimer = 0;          // delay before the slide-in starts, s
    float m_timer = 0;               // time since the current slide started; negative during a delay
    float m_speedFactor = 1;         // smoothing time of the slide, s
    bool m_firstTime = true;         // the rest position has not been captured yet
    engine::Vector3 m_orgPos{0};     // rest local position, in view
    engine::Vector3 m_offsetOut{0};  // offset from the rest position to the hidden position
    float m_factor = 0;              // 0 fully out, 1 fully in
    float m_factorVel = 0;           // velocity of the smoothing, kept between frames
    float m_desiredFactor = 0;       // 1 while sliding in or in view, 0 while sliding out
    float m_extraSpeedFactor = 0;    // added to the smoothing time: 0 sliding in, 0.1 sliding out

protected:
    void OnEnable() override;  // hides the graphics and starts the slide-in after the delay
    void Update() override;    // eases the factor and places the graphics
};
