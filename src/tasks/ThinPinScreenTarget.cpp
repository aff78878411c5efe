/*
 * Times how long an object stays inside a screen area and turns the stay into light haptic pulses.
 * Contains stamps the game time of entry into m_timeSinceSeen, and OnUpdate paces the pulses from
 * that stamp, so nothing is timed until Contains has found the object inside.
 */
#include "tasks/ThinPinScreenTarget.h"

#include "gameplay/LevelManager.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/device/Haptics.h>

#include <cmath>

namespace {
constexpr float DWELL_PULSE_START = 0.1f;  // dwell before the pulses start, s
constexpr int PULSE_EVERY = 7;             // a pulse on every multiple of this many hundredths
}  // namespace

void ThinPinScreenTarget::OnUpdate(bool isActivating) {
    const float now = engine::Time::GameTime();
    if (m_timeSinceSeen >= 0 && !isActivating) {
        m_timeSinceSeen = -1;
        m_tapticCount = 0;
    }
    if (m_timeSinceSeen >= 0 && isActivating) {
        const float dwell = now - m_timeSinceSeen;
        if (dwell >= DWELL_PULSE_START) {
            // A dwell of 0.145 s gives 14 and pulses, while 0.155 s gives 15 and stays silent. The
            // clamp holds the count at 100 from one second on, and since 100 % 7 is 2, a longer
            // stay brings no more pulses.
            m_tapticCount = static_cast<int>(std::floor(100 * engine::math::Clamp01(dwell / TIMER_SCAN)));
            if (m_tapticCount % PULSE_EVERY == 0) engine::Haptics::Pulse(engine::HapticType::Light);
        }
    }
    if (m_timeSinceSeen < 0) m_tapticCount = 0;
}

void ThinPinScreenTarget::ResetScreen() { m_timeSinceSeen = -1; }

bool ThinPinScreenTarget::Contains(engine::SceneObject* weaponObj) {
    if (!weaponObj) return false;
    const engine::Vector3 s = LevelManager::GetScreenPos(weaponObj->GetTransform().Position());
    // Leaving drops the stamp, so coming back counts as a new entry with a full dwell.
    if (GetDistanceTo(s) > GetRadius()) {
        m_timeSinceSeen = -1;
        return false;
    }
    if (m_timeSinceSeen < 0) {
        m_timeSinceSeen = engine::Time::GameTime();
        engine::Haptics::Pulse(engine::HapticType::Selection);
    }
    return true;
}
