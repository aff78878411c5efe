#pragma once
// Pulls the body on its object back toward the pose it had against a root transform when it started, with
// a damped spring, so that a released plug end settles back; a joint that holds the body always wins.

#include <engine/core/Component.h>
#include <engine/math/Math.h>

namespace engine {
class Rigidbody;
class Transform;
}  // namespace engine

class PlugSpring : public engine::Component {
public:
    engine::Transform* m_root = nullptr;  // the rest pose is kept in this frame; none: the world
    float m_stiffness = 180;              // pull per unit of offset, 1/s² (per radian for the turn)
    float m_damping = 27;                 // brake per unit of velocity, 1/s

protected:
    void Start() override;        // captures the rest pose
    void FixedUpdate() override;  // one physics step of the spring

private:
    engine::Rigidbody* m_body = nullptr;            // the body on this object, found at start
    engine::Vector3 m_restPosition{0};              // in m_root's frame
    engine::Quaternion m_restRotation{1, 0, 0, 0};  // in m_root's frame
    bool m_hasRest = false;                         // a body was found and its rest is known
};
