/*
 * Raises and finally scatters a tuft of hair pieces, with progress and removal taken from the base
 * target. SetFinish gives each piece its own collider, body and random launch, then starts one
 * WatchFallOff sequence per piece to switch it off.
 */
#include "tasks/HairAcne.h"

#include <engine/core/Random.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Rigidbody.h>
#include <engine/render/Renderer.h>

void HairAcne::SetUp() {
    AcneEntity::SetUp();
    if (m_hairHolder)
        m_hairHolder->SetLocalEulerAngles(engine::Vector3(0, 0, FULL_TURN * engine::Random::Value()));
}

bool HairAcne::AddDelta(float delta) {
    const bool done = AcneEntity::AddDelta(delta);
    UpdateHeight();
    return done;
}

float HairAcne::GetSpeedFactor() { return AcneEntity::GetSpeedFactor() * SPEED_MULTIPLIER; }

void HairAcne::SetFinish() {
    AcneEntity::SetFinish();
    // Pieces launch along the holder's axis, or along the target's own when no holder is set.
    const engine::Vector3 forward = m_holder ? m_holder->Forward() : GetTransform().Forward();
    for (engine::MeshFilter* piece : m_meshFilters) {
        if (!piece) continue;
        engine::SceneObject& pieceObj = piece->Object();
        if (pieceObj.GetComponent<engine::Rigidbody>()) continue;  // already loose
        auto* collider = pieceObj.AddComponent<engine::MeshCollider>();
        collider->SetSharedMesh(piece->SharedMesh());
        collider->SetConvex(true);
        auto* body = pieceObj.AddComponent<engine::Rigidbody>();
        body->SetUseGravity(true);
        // Each piece draws its own speed between 0 and 0.25, so the tuft spreads out instead of
        // moving as one.
        body->SetVelocity(forward * (engine::Random::Value() * PIECE_SPEED));
        // The spin limit is kept in degrees and converted here: 360 degrees per second is about
        // 6.28 radians per second.
        body->SetAngularVelocity(forward * (engine::Random::Value() * glm::radians(PIECE_SPIN)));
        StartSequence(WatchFallOff(body));
    }
}

void HairAcne::UpdateHeight() {
    if (m_holder) m_holder->SetLocalPosition(engine::Vector3(0, 0, MAX_DEPTH * m_currFactor));
}

engine::Sequence HairAcne::WatchFallOff(engine::Rigidbody* body) {
    // The sequence spans many frames, so it holds a checked reference: if the body is destroyed
    // meanwhile, the loop ends and nothing is switched off.
    const engine::Ref<engine::Rigidbody> watched = body->RefAs<engine::Rigidbody>();
    while (watched && watched->Position().y > FALL_OFF_HEIGHT) co_await engine::NextFrame();
    if (watched) watched->Object().SetActive(false);
}
