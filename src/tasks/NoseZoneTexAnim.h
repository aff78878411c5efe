#pragma once
// Scrolls a renderer's main texture upward at a constant speed.

#include <engine/core/Component.h>
#include <engine/math/Math.h>

namespace engine {
class MeshRenderer;
}  // namespace engine

class NoseZoneTexAnim : public engine::Component {
public:
    engine::MeshRenderer* m_meshRenderer = nullptr;  // whose main texture scrolls
    float m_speed = 1;                               // texture units per second
    engine::Vector2 m_texOffset{0, 0};               // the offset given to the texture

protected:
    void Update() override;  // moves the offset on and hands it to the renderer's own material
};
