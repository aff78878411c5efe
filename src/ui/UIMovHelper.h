#pragma once
// Slide helpers. UIMovHelper slides an element between its place and a hidden place, driven by its page;
// UIMovHelper2 does the same on its own. TavMovOnEnable and TavUIMovOnEnable slide an object in from an
// offset whenever it becomes active, and can slide it back out, after which it switches itself off.

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/math/Math.h>

namespace engine {
class RectTransform;
}

class UIMovHelper : public engine::Component {
public:
    void OnUpdate();        // one frame of the slide; the page calls it every frame
    void ResetMe();         // jumps to the hidden place, factor 0
    void Show(bool bShow);  // slide toward the own place (true) or the hidden one
    bool IsShowing() const { return !m_bHide; }
    engine::Vector3 GetOrgHidePosition() const;  // the hidden place: m_vOrgHidePosition × m_dir
    engine::Vector3 Dir() const { return m_dir; }
    void SetDir(engine::Vector3 dir) { m_dir = dir; }
    void SetUpOnce();  // remembers the own place and the hidden one ("markerOut" child) the first time

    bool m_bHide = false;                   // sliding toward the hidden place
    float m_fTransitionFactor = 0;          // 0 hidden, 1 at its place
    float m_fVelocity = 0;                  // of the smoothing
    float m_fSmoothDampTime = 0.25f;        // seconds
    engine::Vector3 m_vOrgPosition{0};      // its own local position
    engine::Vector3 m_vOrgHidePosition{0};  // own position plus the "markerOut" child's position
    engine::Vector3 m_dir{1, 1, 1};         // multiplies the hidden place axis by axis
    bool m_bSetUp = false;                  // the places were remembered

protected:
    void Awake() override;  // SetUpOnce

private:
    engine::Vector2 m_orgAnchored{0};  // its anchored position at set-up, when it has a rectangle
};

// UIMovHelper that runs by itself every frame and has no direction factor.
class UIMovHelper2 : public engine::Component {
public:
    void Reset();  // jumps to the hidden place, factor 0
    void Show(bool bShow);
    bool IsShowing() const { return !m_bHide; }
    engine::Vector3 GetOrgHidePosition() const { return m_vOrgHidePosition; }
    void SetUpOnce();

    bool m_bHide = false;
    float m_fTransitionFactor = 0;
    float m_fVelocity = 0;
    float m_fSmoothDampTime = 0.25f;
    engine::Vector3 m_vOrgPosition{0};
    engine::Vector3 m_vOrgHidePosition{0};
    bool m_bSetUp = false;

protected:
    void Awake() override;
    void Update() override;  // one frame of the slide

private:
    engine::Vector2 m_orgAnchored{0};
};

// Slides its object in from m_offsetOut whenever it becomes active, after a delay.
class TavMovOnEnable : public engine::Component {
public:
    static constexpr float TIMER_RATE = 2.5f;  // the delay timer runs this much faster than the clock

    bool IsFinished() const { return m_factor >= 0.99f; }         // arrived
    bool WasSetOut() const { return m_desiredFactor <= 0.001f; }  // sliding out
    void SetOut(float delayTimer);  // after the delay, slide back out and switch off

    float m_delayTimer = 0;          // seconds of timer before it starts
    float m_timer = 0;               // negative while waiting
    float m_speedFactor = 1;         // smoothing time, and the timer's rate
    bool m_firstTime = true;         // the own place is not yet remembered
    engine::Vector3 m_orgPos{0};     // the own local position
    engine::Vector3 m_offsetOut{0};  // where it comes from, relative to its place
    float m_factor = 0;              // 0 out, 1 in place
    float m_factorVel = 0;           // of the smoothing
    float m_desiredFactor = 1;       // 1 in, 0 out

protected:
    void OnEnable() override;  // restarts the slide from the offset
    void Update() override;

private:
    engine::Vector2 m_orgAnchored{0};
};

// TavMovOnEnable on a rectangle's anchored position, toward its place plus m_offset.
class TavUIMovOnEnable : public engine::Component {
public:
    static constexpr float TIMER_RATE = 2.5f;

    bool IsFinished() const { return m_factor >= 0.99f; }
    bool WasSetOut() const { return m_desiredFactor <= 0.001f; }
    void SetOut();                          // slide back out now, then switch off
    void Activate(engine::Vector2 offset);  // restart the slide (from the old offset), then keep offset

    engine::Ref<engine::RectTransform> m_rectTM;  // found on the object when not given
    float m_delayTimer = 0;
    float m_timer = 0;
    float m_speedFactor = 1;
    bool m_firstTime = true;
    engine::Vector2 m_orgPos{0};     // the own anchored position
    engine::Vector2 m_offsetOut{0};  // where it comes from, relative to the target
    engine::Vector2 m_offset{0};     // the target, relative to the own place
    float m_factor = 0;
    float m_factorVel = 0;
    float m_desiredFactor = 1;

protected:
    void Awake() override;     // finds the rectangle, remembers the own place
    void OnEnable() override;  // restarts the slide
    void Update() override;
};
