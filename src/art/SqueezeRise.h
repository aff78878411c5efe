#pragma once
// The squeeze animation of a pimple driven by an animator value: it raises the head along the pimple's
// local z as the value goes from its start to its end, as far as a squeezed head rises. Once the head comes
// loose (it has a body of its own) it lets go.

#include <engine/core/Component.h>
#include <engine/core/Ref.h>

#include <string>

namespace engine {
class Animator;
class Transform;
}  // namespace engine

namespace Art {

class SqueezeRise : public engine::Component {
public:
    engine::Ref<engine::Animator> m_animator;  // whose value drives the rise
    engine::Transform* m_head = nullptr;       // the part that rises; unset: nothing moves
    std::string m_parameter = "Blend";         // the animator's value
    float m_from = 0;                          // the value at rest
    float m_to = 1;                            // the value when fully risen
    float m_rise = 0;                          // local distance the head rises at m_to

protected:
    void LateUpdate() override;  // after the pimple has set this frame's value
};

}  // namespace Art
