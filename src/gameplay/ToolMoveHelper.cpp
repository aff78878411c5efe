#include "gameplay/ToolMoveHelper.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/core/Transform.h>

namespace {
constexpr float SLIDE_OUT_EXTRA_SMOOTHING = 0.1f;  // the slide-out is that much slower than the slide-in, s
constexpr float FULL_IN_FACTOR = 0.99f;            // factor from which the graphics count as in view
constexpr float OUT_DESIRED_FACTOR = 0.001f;       // desired factor at or below which the graphics go out
constexpr float OUT_FACTOR = 0.01f;                // factor at or below which the graphics are out
}  // namespace

void ToolMoveHelper::Activate() {
    engine::SceneObject& object = Object();
    if (object.ActiveSelf()) object.SetActive(false);
    object.SetActive(true);
}

void ToolMoveHelper::SetOut(float delay) {
    m_timer = -delay;
    m_desiredFactor = 0;
    m_extraSpeedFactor = SLIDE_OUT_EXTRA_SMOOTHING;
}

bool ToolMoveHelper::IsMovingOut() const { return m_desiredFactor == 0; }

bool ToolMoveHelper::IsFullIn() const { return !IsMovingOut() && m_factor >= FULL_IN_FACTOR; }

void ToolMoveHelper::OnEnable() {
    engine::Transform& transform = GetTransform();
    if (m_firstTime) {
        m_orgPos = transform.LocalPosition();
        m_firstTime = false;
    }
    m_timer = -m_delayTimer;
    transform.SetLocalPosition(m_orgPos + m_offsetOut);
    m_factor = 0;
    m_desiredFactor = 1;
    m_extraSpeedFactor = 0;
}

void ToolMoveHelper::Update() {
    const float dt = engine::Time::DeltaTime();
    if (m_timer >= 0) {
        m_factor = engine::math::SmoothDamp(m_factor, m_desiredFactor, m_factorVel,
                                            m_speedFactor + m_extraSpeedFactor, dt);
    }
    GetTransform().SetLocalPosition(m_orgPos + m_offsetOut * (1 - m_factor));
    if (m_desiredFactor <= OUT_DESIRED_FACTOR && m_factor <= OUT_FACTOR) {
        Object().SetActive(false);
        return;
    }
    m_timer += dt;
}
