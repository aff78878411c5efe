/*
 * Drives small interface animations from per-component timers that restart when their object is
 * switched on. A delay is stored as a negative timer, so the same per-frame step that plays the
 * effect first counts the delay down. The pops take their curve from Pop and multiply it by a
 * remembered scale, which has to be read before OnEnable shrinks the object. TavShake is no
 * component: its owner calls Shake once, then OnUpdate every frame, and applies the result.
 */
#include "ui/TavScaleOnEnable.h"

#include "effects/CombineEffect.h"
#include "framework/TavMath.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/ui/Image.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr float UNSET_SCALE = 0.001f;   // a remembered scale this short is taken from the object
constexpr float MIN_SCALE2 = 0.1f;      // TavScaleOnEnable2 never shrinks below this
constexpr float FLIP_ANGLE = 90;        // degrees about x a flip starts from
constexpr float FLIP_SHOWN_AT = 0.01f;  // the flip becomes visible once its timer passes this
constexpr float FLIP_RATE = 2.5f;       // the flip timer runs this much faster than the clock

float Pop(float timer, float amp) { return Tav::Math::ScaleHandler2(true, timer, amp); }

}  // namespace

void TavScaleOnEnable::OnEnable() {
    // Read only while nothing is remembered: after the next lines the object's own scale is zero
    // and no longer tells the target.
    if (glm::length(m_orgScale) <= UNSET_SCALE) m_orgScale = GetTransform().LocalScale();
    m_timer = m_delayTimer >= 0 ? -m_delayTimer : 0;
    GetTransform().SetLocalScale(engine::Vector3{0});
}

void TavScaleOnEnable::Update() {
    GetTransform().SetLocalScale(m_orgScale * (Pop(m_timer, m_scaleAmp) * m_factor));
    m_timer += engine::Time::DeltaTime();
}

void TavScaleOnEnable2::Awake() { m_orgScale = GetTransform().LocalScale(); }

void TavScaleOnEnable2::OnEnable() {
    m_timer = m_delayTimer >= 0 ? -m_delayTimer : 0;
    GetTransform().SetLocalScale(engine::Vector3{MIN_SCALE2});
}

void TavScaleOnEnable2::Update() {
    // The floor applies to the multiplier, not to the final size: a remembered scale of 2 stops
    // shrinking at 0.2.
    GetTransform().SetLocalScale(m_orgScale * std::max(Pop(m_timer, m_scaleAmp) * m_factor, MIN_SCALE2));
    m_timer += engine::Time::DeltaTime();
}

void TavScaleOnEnableIgnoreTimeScale::Awake() { m_orgScale = GetTransform().LocalScale(); }

void TavScaleOnEnableIgnoreTimeScale::OnEnable() {
    m_timer = -m_delayTimer;
    GetTransform().SetLocalScale(engine::Vector3{0});
}

void TavScaleOnEnableIgnoreTimeScale::LateUpdate() {
    GetTransform().SetLocalScale(m_orgScale * Pop(m_timer, m_scaleAmp));
    const float before = m_timer;
    m_timer += engine::Time::FixedDeltaTime();
    // True only in the one frame that carries the timer across EPSILON, so the effect plays once.
    // With no delay the timer starts at 0 and the first LateUpdate can already cross.
    if (before <= engine::math::EPSILON && m_timer > engine::math::EPSILON && m_effect) m_effect->Play();
}

void TavRotateOnEnable::OnEnable() {
    m_timer = -m_delayTimer;
    GetTransform().SetLocalRotation(engine::math::AngleAxis(FLIP_ANGLE, engine::math::RIGHT));
    GetTransform().SetLocalScale(engine::Vector3{0});
}

void TavRotateOnEnable::Update() {
    const float turned = 1 - engine::math::Clamp01(m_timer);
    GetTransform().SetLocalRotation(engine::math::AngleAxis(turned * FLIP_ANGLE, engine::math::RIGHT));
    if (m_timer >= FLIP_SHOWN_AT) GetTransform().SetLocalScale(engine::Vector3{1});
    // A delay runs down at this rate too: m_delayTimer = 1 lasts 0.4 seconds at speed 1.
    m_timer += engine::Time::DeltaTime() * m_speedFactor * FLIP_RATE;
}

void TavSpriteAnimation::Awake() {
    if (!m_spriteRender) {
        if (engine::Image* image = GetComponent<engine::Image>())
            m_spriteRender = image->RefAs<engine::Image>();
    }
}

void TavSpriteAnimation::ShowAnim() {
    m_time = m_timer;
    m_currentFrame = 0;
    if (m_spriteRender && !m_list.empty()) m_spriteRender->SetSprite(m_list.front());
    if (!Object().ActiveSelf()) Object().SetActive(true);
}

void TavSpriteAnimation::OnEnable() { ShowAnim(); }

void TavSpriteAnimation::Update() {
    m_time -= engine::Time::DeltaTime();
    // At most one frame is advanced per Update, and time beyond the countdown is dropped, so a
    // slow game stretches the animation instead of skipping sprites.
    if (m_time >= 0) return;
    m_time = m_timer;
    ++m_currentFrame;
    if (m_currentFrame >= static_cast<int>(m_list.size())) {
        if (!m_loop) {
            // Holds the index on the last sprite, or at 0 for an empty list, before switching off;
            // the next activation starts over through ShowAnim.
            m_currentFrame = std::max(0, static_cast<int>(m_list.size()) - 1);
            Object().SetActive(false);
            return;
        }
        m_currentFrame = 0;
    }
    if (m_spriteRender && !m_list.empty())
        m_spriteRender->SetSprite(m_list[static_cast<size_t>(m_currentFrame)]);
}

void TavShake::Shake(float lvl) {
    m_lvlFactor = lvl;
    m_timer = 0;
    m_magnitube = SHAKE_MAGNITUBE;
}

engine::Vector3 TavShake::OnUpdate() {
    if (m_magnitube <= 0) return engine::Vector3{1};
    const float dt = engine::Time::DeltaTime();
    m_timer += dt;
    m_magnitube -= dt * SHAKE_MAGNITUBE_LOSS;
    const float s = std::sin(m_timer * 2 * engine::math::PI / SHAKE_PERIOD);
    // Squaring the sine keeps the stretch in x and the squeeze in y. After Shake(1), at 0.15
    // seconds the sine is 1 and the magnitude 0.425, giving a = 0.17 and a scale of (1.17, 0.83,
    // 1).
    const float a = s * s * m_lvlFactor * m_magnitube * 0.4f;
    return {1 + a, 1 - a, 1};
}
