/*
 * Shows the pull as blend-shape weights on a skinned plug. SetUp shows the plug and hides the
 * after-object, AddDelta stretches the plug with progress, and SetFinish hides it.
 */
#include "tasks/LongBlackheads.h"

#include <engine/core/SceneObject.h>
#include <engine/render/SkinnedMeshRenderer.h>

void LongBlackheads::SetUp() {
    AcneEntity::SetUp();
    SetBlendShape(m_currFactor);
    if (m_finalObj) m_finalObj->SetActive(false);
    if (m_skinnedMeshRenderer) m_skinnedMeshRenderer->Object().SetActive(true);
}

void LongBlackheads::SetSelected() { AcneEntity::SetSelected(); }

void LongBlackheads::UnSelected() { AcneEntity::UnSelected(); }

bool LongBlackheads::AddDelta(float delta) {
    const bool done = AcneEntity::AddDelta(delta);
    // Progress is scaled to the weight range: a factor of 0.25 gives every shape weight 25.
    SetBlendShape(MAX_WEIGHT * m_currFactor);
    return done;
}

// A fixed rate that replaces the base's factor instead of multiplying it.
float LongBlackheads::GetSpeedFactor() { return SPEED_FACTOR; }

void LongBlackheads::SetFinish() {
    AcneEntity::SetFinish();
    if (m_skinnedMeshRenderer) m_skinnedMeshRenderer->Object().SetActive(false);
}

void LongBlackheads::SetBlendShape(float weight) {
    if (!m_skinnedMeshRenderer) return;
    const int count = m_skinnedMeshRenderer->BlendShapeCount();
    for (int i = 0; i < count; ++i) m_skinnedMeshRenderer->SetBlendShapeWeight(i, weight);
}
