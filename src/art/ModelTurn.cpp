/*
 * Each frame adds a small turn, speed times unscaled frame time, to the object's own rotation.
 */
#include "art/ModelTurn.h"

#include <engine/core/Time.h>
#include <engine/core/Transform.h>

namespace Art {

void ModelTurn::Update() {
    const float length = glm::length(m_axis);
    // A zero or NaN axis leaves the rotation untouched.
    if (!(length > 0)) return;
    const float angle = m_degreesPerSecond * engine::Time::UnscaledDeltaTime() * engine::math::DEG2RAD;
    engine::Transform& t = GetTransform();
    t.SetLocalRotation(t.LocalRotation() * glm::angleAxis(angle, m_axis / length));
}

}  // namespace Art
