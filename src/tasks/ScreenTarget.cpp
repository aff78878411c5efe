/*
 * Flattens marker positions to screen points and eases the centre's scale between two sizes. Awake
 * has to capture m_orgScale before OnUpdate runs, or the area would ease toward scale 1.
 */
#include "tasks/ScreenTarget.h"

#include <engine/core/Transform.h>

void ScreenTarget::Awake() {
    if (m_target) m_orgScale = m_target->LocalScale();
}

void ScreenTarget::OnUpdate(bool isActivating) {
    if (!m_target) return;
    const engine::Vector3 desired = isActivating ? m_orgScale * PRESSED_SCALE : m_orgScale;
    // Pressed from scale 1 it goes to 0.85, then 0.775, nearing 0.7.
    m_target->SetLocalScale(engine::math::Lerp(m_target->LocalScale(), desired, SCALE_EASE));
}

engine::Vector3 ScreenTarget::GetScreenPos() {
    if (!m_target) return engine::Vector3(0);
    const engine::Vector3 p = m_target->Position();
    return engine::Vector3(p.x, p.y, 0);
}

engine::Vector3 ScreenTarget::GetRadiusScreenPos() {
    if (!m_RadiusMarker) return GetScreenPos();
    const engine::Vector3 p = m_RadiusMarker->Position();
    return engine::Vector3(p.x, p.y, 0);
}

void ScreenTarget::ResetMe() {}

void ScreenTarget::ResetScreen() {}
