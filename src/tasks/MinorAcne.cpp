/*
 * Raises the pimple's head with progress, then turns its mesh into a loose capsule body at
 * removal. The body goes to the shared piece catcher when one is registered.
 */
#include "tasks/MinorAcne.h"

#include <engine/core/SceneObject.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Rigidbody.h>
#include <engine/render/Renderer.h>

MinorAcne::PieceCatcher* MinorAcne::m_pieceCatcher = nullptr;

bool MinorAcne::AddDelta(float delta) {
    const bool done = AcneEntity::AddDelta(delta);
    UpdateHeight();
    return done;
}

// Four per second comes from a base of 0.5 times 8.
float MinorAcne::GetSpeedFactor() { return AcneEntity::GetSpeedFactor() * SPEED_MULTIPLIER; }

void MinorAcne::SetFinish() {
    AcneEntity::SetFinish();
    if (!m_meshFilter) return;
    MakeLoosePiece(m_meshFilter->Object(), PIECE_RADIUS, PIECE_HEIGHT, engine::Vector3(0));
}

void MinorAcne::UpdateHeight() {
    // At half progress the head has risen 0.0195 * 0.5 = 0.00975.
    if (m_holder) m_holder->SetLocalPosition(engine::Vector3(0, 0, MAX_DEPTH * m_currFactor));
}

void MinorAcne::MakeLoosePiece(engine::SceneObject& obj, float radius, float height, engine::Vector3 center) {
    if (obj.GetComponent<engine::Rigidbody>()) return;  // already loose: a second body would fight the first
    auto* capsule = obj.AddComponent<engine::CapsuleCollider>();
    // Direction 2 is the z axis, the one the head rises along.
    capsule->SetDirection(2);
    capsule->SetRadius(radius);
    capsule->SetHeight(height);
    capsule->SetCenter(center);
    if (m_pieceCatcher) capsule->SetSharedMaterial(m_pieceCatcher->GetPhysicMat());
    auto* body = obj.AddComponent<engine::Rigidbody>();
    // Without gravity the piece does not drop away by itself, so its motion is left to the
    // catcher.
    body->SetUseGravity(false);
    if (m_pieceCatcher) m_pieceCatcher->Attach(body);
}
