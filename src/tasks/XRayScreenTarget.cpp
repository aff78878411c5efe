/*
 * Turns the time a tool stays inside the x-ray window into a gauge and a single success report.
 * Contains starts the clock when the tool enters and forgets it when the tool leaves; OnUpdate
 * turns the clock into the fill that Contains then tests. Both must keep being called, and success
 * comes from the first Contains after the update that filled the gauge.
 */
#include "tasks/XRayScreenTarget.h"

#include "gameplay/LevelManager.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/core/Transform.h>
#include <engine/device/Haptics.h>

#include <cmath>

namespace {
constexpr float DWELL_GAUGE_START = 0.1f;  // dwell before the gauge shows, s
constexpr int PULSE_EVERY = 7;             // a pulse on every multiple of this many hundredths

void ShowGauge(engine::SceneObject* gauge, bool show) {
    if (gauge && gauge->ActiveSelf() != show) gauge->SetActive(show);
}
}  // namespace

void XRayScreenTarget::OnUpdate(bool isActivating) {
    if (m_timeSinceSeen >= 0 && isActivating) {
        const float dwell = engine::Time::GameTime() - m_timeSinceSeen;
        if (dwell >= DWELL_GAUGE_START) {
            ShowGauge(m_percentageSlider, true);
            const float f = engine::math::Clamp01(dwell / TIMER_SCAN);
            // Half a second of dwell gives f = 0.5 and a count of 50, which is no multiple of 7;
            // 49 would pulse.
            m_tapticCount = static_cast<int>(std::floor(100 * f));
            if (m_tapticCount % PULSE_EVERY == 0) engine::Haptics::Pulse(engine::HapticType::Light);
            m_percentageFill = f;
        }
        return;
    }
    // With the entry time forgotten, the next Contains inside the window starts a fresh dwell.
    if (m_timeSinceSeen >= 0) m_timeSinceSeen = -1;
    ShowGauge(m_percentageSlider, false);
    m_percentageFill = 0;
    m_tapticCount = 0;
}

void XRayScreenTarget::ResetScreen() {
    ShowGauge(m_percentageSlider, false);
    m_timeSinceSeen = -1;
    m_percentageFill = 0;
}

bool XRayScreenTarget::Contains(engine::SceneObject* weaponObj) {
    if (!weaponObj) return false;
    const engine::Vector3 s = LevelManager::GetScreenPos(weaponObj->GetTransform().Position());
    if (m_percentageHolder) {
        const engine::Vector3 holder = m_percentageHolder->Position();
        m_percentageHolder->SetPosition(engine::Vector3(s.x, s.y, holder.z));
    }
    if (!m_xrayRect.Contains(engine::Vector2(s.x, s.y))) {
        m_timeSinceSeen = -1;
    } else if (m_timeSinceSeen < 0) {
        m_timeSinceSeen = engine::Time::GameTime();
        engine::Haptics::Pulse(engine::HapticType::Selection);
    }
    if (m_percentageFill >= 1) {
        // Resetting before reporting keeps success to one call: a tool that stays inside starts
        // from zero again.
        ResetScreen();
        engine::Haptics::Pulse(engine::HapticType::Success);
        return true;
    }
    return false;
}
