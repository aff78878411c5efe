/*
 * Measures a circular area in screen pixels through the level's camera conversion, but tests a
 * tool's tip in the centre's local frame.
 */
#include "gameplay/TargetEntity.h"

#include "gameplay/LevelManager.h"

#include <engine/core/Transform.h>

void TargetEntity::OnUpdate(bool) {}

engine::Vector3 TargetEntity::GetScreenPos() {
    if (!m_target) return engine::Vector3(0);
    return LevelManager::GetScreenPos(m_target->Position());
}

engine::Vector3 TargetEntity::GetRadiusScreenPos() {
    if (!m_RadiusMarker) return GetScreenPos();
    return LevelManager::GetScreenPos(m_RadiusMarker->Position());
}

float TargetEntity::GetRadius() { return glm::length(GetScreenPos() - GetRadiusScreenPos()); }

float TargetEntity::GetLocalRadius() {
    return m_RadiusMarker ? glm::length(m_RadiusMarker->LocalPosition()) : 0.0f;
}

void TargetEntity::ResetMe() {}

float TargetEntity::GetDistanceTo(engine::Vector3 screenPos) {
    return glm::length(GetScreenPos() - screenPos);
}

bool TargetEntity::ToolContains(const engine::Transform* tm) {
    if (!tm || !m_target) return false;
    engine::Vector3 p = m_target->InverseTransformPoint(tm->Position());
    // Only the positive side is limited; a tip with negative z passes at whatever depth. With z
    // dropped, a rim marker at (0.3, 0.4, 0) gives radius 0.5, so a tip at (0.3, 0, 0.01) is
    // inside.
    if (p.z >= MAX_TIP_HEIGHT) return false;
    p.z = 0;
    return GetLocalRadius() >= glm::length(p);
}
