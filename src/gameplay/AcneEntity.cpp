/*
 * Keeps the removal progress of one target and plays its end. SetUp clears the progress, AddDelta
 * raises it until it reports completion, and SetFinish shows the result; the caller has to make
 * that last call, as AddDelta does not. UpdateHide is then called repeatedly to shrink the
 * after-object and switch the whole target off.
 */
#include "gameplay/AcneEntity.h"

#include "effects/CombineEffect.h"
#include "gameplay/LevelManager.h"

#include <engine/core/Random.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>

void AcneEntity::SetUp() {
    m_isSelected = false;
    m_currFactor = 0;
    if (m_finalObj) m_finalObj->SetActive(false);
}

void AcneEntity::SetSelected() { m_isSelected = true; }

void AcneEntity::UnSelected() { m_isSelected = false; }

bool AcneEntity::AddDelta(float delta) {
    // At speed 0.5 a delta of 0.1 s adds 0.05. Later calls at 1 keep returning true.
    m_currFactor = engine::math::Clamp01(m_currFactor + GetSpeedFactor() * delta);
    return m_currFactor >= 1;
}

float AcneEntity::GetSpeedFactor() { return SPEED_FACTOR; }

void AcneEntity::SetFinish() {
    if (m_finishEffect) m_finishEffect->Play();
    if (m_finalObj) m_finalObj->SetActive(true);
}

engine::Vector3 AcneEntity::GetDir() { return GetTransform().Forward(); }

engine::Vector3 AcneEntity::GetPos() const { return GetTransform().Position(); }

engine::Vector3 AcneEntity::GetScreenPos() const { return LevelManager::GetScreenPos(GetPos()); }

void AcneEntity::UpdateHide() {
    if (!m_finalObj || !Object().ActiveSelf()) return;
    engine::Transform& finalTransform = m_finalObj->GetTransform();
    const float now = engine::Time::GameTime();
    // The first call draws a start 0.15 to 0.5 s ahead and saves the scale before anything shrinks
    // it.
    if (m_hideTimer < 0) {
        m_hideTimer = now + HIDE_MIN_DELAY + engine::Random::Value() * HIDE_DELAY_RANGE;
        m_finalOrgScale = finalTransform.LocalScale();
    }
    // Negative until the start time, so it clamps to 0 and keeps full size; 0.25 s after it the
    // scale is 75%, and after 1 s zero.
    const float t = engine::math::Clamp01(now - m_hideTimer);
    finalTransform.SetLocalScale(m_finalOrgScale * (1 - t));
    if (t >= 1) Object().SetActive(false);
}

bool AcneEntity::IsSamePosIndex(const AcneEntity* other) const {
    return other && other->m_posIndex == m_posIndex;
}
