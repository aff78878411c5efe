#include "art/HandleLean.h"

#include <engine/core/Transform.h>
#include <engine/render/Camera.h>

#include <cmath>

namespace Art {

void HandleLean::LateUpdate() {
    const engine::Camera* camera = engine::Camera::Main();
    if (!camera) return;
    const engine::Transform& view = camera->GetTransform();
    engine::Vector3 handle = glm::normalize(view.TransformDirection(m_direction));
    if (m_surface) {
        // Lift the handle out of the skin where the slope would take it in.
        const engine::Vector3 out = -m_surface->Forward();
        const float clearance = glm::dot(handle, out);
        if (clearance < MIN_CLEARANCE) {
            const engine::Vector3 along = handle - out * clearance;  // its part along the skin
            const float length = glm::length(along);
            handle = length < 1e-6f ? out
                                    : along * (std::sqrt(1 - MIN_CLEARANCE * MIN_CLEARANCE) / length) +
                                          out * MIN_CLEARANCE;
        }
    }
    // The handle runs along this object's -z, from the tip at its origin.
    GetTransform().SetRotation(engine::math::LookRotation(-handle, view.Up()));
}

}  // namespace Art
