#pragma once
// The coin flight: up to MAX_COINS coin icons burst out from a world point and home in on a marker (the coin
// balance), each paying its share of the coins into the balance, or taking it away, when it arrives.

#include "framework/PoolTemplate.h"

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/math/Math.h>

#include <vector>

namespace engine {
class SceneObject;
}  // namespace engine
class CombineEffect;

// One flying coin icon, driven by its handler; positions are local to the handler's marker.
class UIDiamond : public engine::Component {
public:
    static constexpr float BURST_TIME = 0.9f;     // burst timer beyond the delay
    static constexpr float BURST_RATE = 2.5f;     // the burst timer runs this much faster than the clock
    static constexpr float BURST_DISTANCE = 200;  // longest burst offset on each axis
    static constexpr float HOMING_TIME = 0.175f;  // smoothing time of the homing at speed factor 1
    static constexpr float ARRIVE_DISTANCE = 15.000001f;  // arrived this close to the marker

    void Collect(int coins, float delay);            // starts a flight carrying coins after delay seconds
    bool OnUpdate();                                 // one frame of the flight; true once it has arrived
    void Show(float distance, float delayTimer);     // an idle pop-in start; the handler does not use it
    float GetTimer() const { return m_timer; }       // the pop-in timer
    void SetTimer(float t) { m_timer = t; }          // sets the pop-in timer
    bool IsFnished() const { return m_timer >= 1; }  // the pop-in is over

    float m_timer = 0;                // pop-in timer of Show; negative while delayed
    engine::Vector3 m_vel{0};         // velocity of the homing smoothing
    float m_moveTimer = -1;           // burst phase
    float m_speedFactor = 1;          // multiplies the homing time
    int m_coins = 1;                  // coins it carries
    engine::Vector3 m_orgRot{0};      // its own spin, as Euler angles
    engine::Vector3 m_startedPos{0};  // local start of the burst
    engine::Vector3 m_randomDir{0};   // burst offset

private:
    void Spin();  // a random turn about the facing axis
};

class UIGiveCoinHandler : public engine::Component {
public:
    static constexpr int MAX_COINS = 200;          // most icons one flight shows
    static constexpr float MAX_DELAY = 0.35f;      // longest random start delay of an icon
    static constexpr float TAP_INTERVAL = 0.075f;  // shortest time between two haptic taps

    // Flies coin icons from world position pos carrying number coins in all; minus takes them away instead.
    void GiveCoins(engine::Vector3 pos, int number, bool minus);
    bool IsDone() const { return m_collectedDiamonds.empty(); }  // no icon in flight

    Tav::PoolTemplate m_uiDimondPrefab;                       // builds one icon object (with a UIDiamond)
    engine::Ref<engine::SceneObject> m_diamondWorldMarker;    // icons fly to its origin; the handler's own
                                                              // object when not given
    engine::Ref<CombineEffect> m_effect;                      // replayed when icons arrive; optional
    std::vector<engine::Ref<UIDiamond>> m_diamondPool;        // idle icons
    std::vector<engine::Ref<UIDiamond>> m_collectedDiamonds;  // icons in flight
    float m_tapticCount = 0;                                  // seconds since the last haptic tap
    bool m_minus = false;                                     // the flight takes coins away

protected:
    void Update() override;  // moves every icon in flight and pays the arrived ones

private:
    UIDiamond* TakeIcon(engine::SceneObject& marker);  // from the pool, else a new one; null when none
};
