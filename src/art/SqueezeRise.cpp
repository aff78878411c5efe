#include "art/SqueezeRise.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/physics/Rigidbody.h>
#include <engine/render/Animator.h>

#include <algorithm>

namespace Art {

void SqueezeRise::LateUpdate() {
    if (!m_animator || !m_head || !(m_to != m_from)) return;
    if (m_head->Object().GetComponent<engine::Rigidbody>()) {
        SetEnabled(false);  // a removed pimple's head came loose: physics moves it from now on
        return;
    }
    const float t = std::clamp((m_animator->GetFloat(m_parameter) - m_from) / (m_to - m_from), 0.0f, 1.0f);
    engine::Vector3 position = m_head->LocalPosition();
    position.z = m_rise * t;
    m_head->SetLocalPosition(position);
}

}  // namespace Art
