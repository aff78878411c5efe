#pragma once
// One particle effect of a travelling-effect timeline: starts at a time or when triggered, travels in a
// straight line between two stored points, fires triggers, and ends by time, by trigger or on arrival.

#include "effects/EffectSoundTrigger.h"
#include "effects/EffectTrigger.h"

#include <engine/core/Component.h>
#include <engine/math/Math.h>

#include <string>
#include <vector>

namespace engine {
class ParticleSystem;
class Transform;
}  // namespace engine

class MovEffect;

enum class loc { Invalid = -1, FromPos = 0, ToPos = 1 };  // which stored point a travel end uses

class EffectHelper : public engine::Component, public EffectHelperKinds {
public:
    void SetUp();  // applies the scale and the speeds, and readies the triggers
    void Stop();   // back to waiting: particles cleared, timers and triggers reset, markers hidden
    void SetFromToPos(engine::Vector3 from, engine::Vector3 to);                // stores both travel points
    void SetFromPos(engine::Vector3 pos);                                       // stores the start point
    void SetToPos(engine::Vector3 pos);                                         // stores the end point
    bool GetPositionFromLoc(engine::Vector3& from, engine::Vector3& to) const;  // the travel's two ends
    bool OnUpdate(MovEffect& owner);  // one frame; true once started, ended and its particles have died

    std::string m_name;                       // how triggers address this helper
    START m_startType = START::Time;          // how it starts
    float m_startTime = 0;                    // START::Time: timeline time at which it starts
    END m_endType = END::Time;                // how it ends
    float m_endTime = 1;                      // END::Time: own running time at which it ends
    engine::Vector3 m_scale{1};               // multiplied into the local scale at set-up
    loc m_from = loc::Invalid;                // stored point the travel starts from
    loc m_to = loc::Invalid;                  // stored point the travel goes to
    engine::Vector2 m_vMovementFactor{1, 0};  // path fractions per second, and their change per second
    bool m_started = false;                   // started at least once since the last Stop
    bool m_running = false;                   // started and not yet ended
    bool m_triggered = false;                 // start-triggered, or has reported a trigger itself
    bool m_endTriggered = false;              // an end trigger has arrived
    float m_timer = 0;                        // seconds since start, or since being triggered while waiting
    float m_movementTimer = 0;                // travel fraction; the position clamps it to [0, 1]
    float m_movementFactor = 1;               // current travel speed
    float m_movementFactorAcc = 0;            // its change per second
    engine::Vector3 m_fromPos{0};             // stored start point
    engine::Vector3 m_toPos{0};               // stored end point
    float m_timeScaler = 1;                   // kept for the effect templates; the timeline ignores it
    float m_stateTime = 0;                    // START::Trigger: seconds to wait after being triggered
    engine::Transform* m_startMarker = nullptr;       // hidden at creation and at Stop
    engine::Transform* m_endMarker = nullptr;         // hidden at creation and at Stop
    engine::Transform* m_lookAtMarker = nullptr;      // kept for the effect templates
    std::vector<EffectTrigger> m_triggers;            // effect triggers
    std::vector<EffectSoundTrigger> m_soundTriggers;  // sound cues
    engine::ParticleSystem* m_effect = nullptr;       // the particle system on this helper's object
    float m_playerZOffest = 5;  // kept for the effect templates; the timeline ignores it

protected:
    void Awake() override;  // takes and stops its particle system, hides its markers

private:
    void Begin();                                         // switches on and plays; timers from zero
    void Fire(EffectTrigger& trigger, MovEffect& owner);  // acts on the target and reports to the owner
    bool IsEffectAlive() const;                           // its particle system emits or still has particles
    void HideMarkers();                                   // start and end markers off
};
