/*
 * Turns the base target's progress into the plug's depth, and its removal into a falling physics
 * body. The strip uses a separate path: CheckAttack tests the reach and SetAttach records the
 * catch.
 */
#include "tasks/Blackheads.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Rigidbody.h>
#include <engine/render/Renderer.h>

void Blackheads::SetUp() {
    AcneEntity::SetUp();
    if (m_finalObj) m_finalObj->SetActive(true);
}

bool Blackheads::AddDelta(float delta) {
    const bool done = AcneEntity::AddDelta(delta);
    // Runs after the base step so that the position uses the updated factor.
    UpdateHeight();
    return done;
}

void Blackheads::SetFinish() {
    AcneEntity::SetFinish();
    if (!m_meshFilter) return;
    engine::SceneObject& plug = m_meshFilter->Object();
    if (plug.GetComponent<engine::Rigidbody>()) return;  // already loose: a second body would fight the first
    auto* collider = plug.AddComponent<engine::MeshCollider>();
    collider->SetSharedMesh(m_meshFilter->SharedMesh());
    collider->SetConvex(true);
    plug.AddComponent<engine::Rigidbody>()->SetUseGravity(true);
}

engine::Vector3 Blackheads::GetDir() {
    return m_meshFilter ? m_meshFilter->GetTransform().Forward() : AcneEntity::GetDir();
}

void Blackheads::UpdateHeight() {
    // At half progress the holder sits at z = -0.1 * 0.5 = -0.05.
    if (m_holder) m_holder->SetLocalPosition(engine::Vector3(0, 0, -MAX_DEPTH * m_currFactor));
}

bool Blackheads::CheckAttack(const engine::Transform* toolMarker) const {
    // A plug already glued reports no hit, so it cannot be caught twice.
    if (m_isAttached || !toolMarker) return false;
    return glm::distance(toolMarker->Position(), GetPos()) <= ATTACK_DISTANCE;
}

void Blackheads::SetAttach() { m_isAttached = true; }
