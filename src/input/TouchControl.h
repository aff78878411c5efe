#pragma once
// One finger (or the primary mouse button) as a press state and a movement per frame. A plain object:
// its owner creates it and calls OnUpdate once a frame.

#include <engine/math/Math.h>

#include <cstdint>

class TouchControl {
public:
    // Phase of the touch; only ResetMe writes it.
    enum class Touch : int32_t { Invalid = -1, Pressed = 0, Left = 1, Right = 2 };

    virtual ~TouchControl() = default;

    virtual bool OnUpdate();                // call once a frame; true in the frame an accepted press ends
    virtual engine::Vector3 GetDir();       // this frame's movement; zero without an accepted press
    virtual void ResetMe();                 // drops the finger; it counts again only after a new press
    virtual engine::Vector3 GetMousePos();  // pointer in pixels, origin bottom left, z = 0

    bool IsTouching() const { return m_touched; }                     // an accepted press is in progress
    void SetZPos(float zPos) { m_zPos = zPos; }                       // depth of the owner's target plane
    engine::Vector3 GetStartPos() const { return m_touchStartPos; }   // reference point of the movement
    static engine::Vector3 GetScreenNormalized(engine::Vector3 dir);  // x and y in screen widths
    static bool IsPointerOverUIObject();  // the pointer is on an interface element

    Touch m_touch = Touch::Invalid;      // touch phase
    float m_touchTime = -1;              // game time of the last accepted press, s
    bool m_touched = false;              // an accepted press is in progress
    engine::Vector3 m_touchStartPos{0};  // pointer at the reference point of the movement, pixels
    engine::Vector3 m_touchCurrPos{0};   // pointer in the latest frame, pixels
    float m_zPos = 0;                    // depth of the owner's target plane; unused on screen

protected:
    // Step one of every variant: starts a press on a button-down that this control may accept.
    void AcceptPress(bool ignoreUI);
    // Ends the press on a button-up; true when a press of this control ended.
    bool EndPress();
};
