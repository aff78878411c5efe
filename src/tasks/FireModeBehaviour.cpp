#include "tasks/FireModeBehaviour.h"

#include "framework/TavMath.h"

#include <engine/core/Time.h>
#include <engine/core/Transform.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr float REST_RATE = 180;     // degrees per second of the ease back to rest
constexpr float REST_SHARE = 0.15f;  // share of that step taken per frame

float SignedDegrees(float degrees) { return degrees > 180 ? degrees - 360 : degrees; }
}  // namespace

void FireModeBehaviour::OnEnable() {
    m_timer = 0;
    GetTransform().SetLocalEulerAngles(engine::Vector3(0));
}

void FireModeBehaviour::Update() {
    const float dt = engine::Time::DeltaTime();
    m_timer += dt;
    const float t = TIME_SCALE * m_timer;
    engine::Vector3 euler = GetTransform().LocalEulerAngles();
    if (t > 0) {
        const float progress = std::min(t, 1.0f);
        euler.z = (1 - progress) * AMPLITUDE * std::sin(WAVES * std::numbers::pi_v<float> * progress);
    } else {
        // Stored angles come back in [0, 360); ease the signed roll so a small negative roll is not
        // driven the long way round.
        const float roll = SignedDegrees(euler.z);
        euler.z = roll + REST_SHARE * Tav::Math::StepToDesiredValue(roll, 0, REST_RATE * dt);
    }
    GetTransform().SetLocalEulerAngles(euler);
    if (m_timer >= PERIOD) m_timer = 0;
}
