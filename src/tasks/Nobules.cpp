/*
 * Turns progress into blend-shape weights on a skinned mesh. Each hook runs the base class first
 * and then adjusts the mesh, whose object is on from set-up until removal.
 */
#include "tasks/Nobules.h"

#include <engine/core/SceneObject.h>
#include <engine/render/SkinnedMeshRenderer.h>

void Nobules::SetUp() {
    AcneEntity::SetUp();
    SetBlendShape(m_currFactor);
    if (m_finalObj) m_finalObj->SetActive(false);
    if (m_skinnedMeshRenderer) m_skinnedMeshRenderer->Object().SetActive(true);
}

void Nobules::SetSelected() { AcneEntity::SetSelected(); }

void Nobules::UnSelected() { AcneEntity::UnSelected(); }

bool Nobules::AddDelta(float delta) {
    const bool done = AcneEntity::AddDelta(delta);
    // Comes after the base step so that the weight uses the factor as that step left it; 0.5 gives
    // weight 50.
    SetBlendShape(MAX_WEIGHT * m_currFactor);
    return done;
}

float Nobules::GetSpeedFactor() { return SPEED_FACTOR; }

void Nobules::SetFinish() {
    AcneEntity::SetFinish();
    if (m_skinnedMeshRenderer) m_skinnedMeshRenderer->Object().SetActive(false);
}

void Nobules::SetBlendShape(float weight) {
    if (!m_skinnedMeshRenderer) return;
    const int count = m_skinnedMeshRenderer->BlendShapeCount();
    for (int i = 0; i < count; ++i) m_skinnedMeshRenderer->SetBlendShapeWeight(i, weight);
}
