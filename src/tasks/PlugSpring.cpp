/*
 * Drives position and rotation with accelerations, so the body's mass does not change the motion.
 * Start stores the pose relative to m_root and FixedUpdate converts it back to world space each
 * step, so the rest pose follows a moving root.
 */
#include "tasks/PlugSpring.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/physics/Physics.h>
#include <engine/physics/Rigidbody.h>

namespace {
constexpr float MIN_TURN = 1e-6f;  // radians below which the body counts as turned back already
}  // namespace

void PlugSpring::Start() {
    m_body = GetComponent<engine::Rigidbody>();
    if (!m_body) return;
    const engine::Vector3 position = m_body->Position();
    const engine::Quaternion rotation = m_body->Rotation();
    m_restPosition = m_root ? m_root->InverseTransformPoint(position) : position;
    m_restRotation = m_root ? glm::inverse(m_root->Rotation()) * rotation : rotation;
    m_hasRest = true;
}

void PlugSpring::FixedUpdate() {
    if (!m_hasRest || !m_body || m_body->IsKinematic()) return;
    const engine::Vector3 restPosition = m_root ? m_root->TransformPoint(m_restPosition) : m_restPosition;
    const engine::Quaternion restRotation = m_root ? m_root->Rotation() * m_restRotation : m_restRotation;

    // With the default values, 0.1 units off and standing still gives a pull of 18. Damping 27 is
    // just above the critical 2 * sqrt(180), about 26.8, so the body returns without swinging
    // past.
    engine::Vector3 pull = m_stiffness * (restPosition - m_body->Position()) - m_damping * m_body->Velocity();
    if (m_body->UseGravity()) pull -= engine::Physics::Gravity();  // the rest pose holds against gravity
    m_body->AddForce(pull, engine::ForceMode::Acceleration);

    engine::Quaternion turn = restRotation * glm::inverse(m_body->Rotation());
    // q and -q are the same rotation, but a negative w would give an angle above 180 degrees.
    if (turn.w < 0) turn = -turn;  // the short way round
    const float angle = glm::angle(turn);
    const engine::Vector3 axis = angle > MIN_TURN ? glm::axis(turn) : engine::Vector3(0);
    const engine::Vector3 twist = m_stiffness * angle * axis - m_damping * m_body->AngularVelocity();
    m_body->AddTorque(twist, engine::ForceMode::Acceleration);
}
