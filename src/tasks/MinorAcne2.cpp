/*
 * Maps the pimple's progress onto an animator parameter, and adds the holder to the loose pieces
 * at removal.
 */
#include "tasks/MinorAcne2.h"

#include <engine/core/SceneObject.h>
#include <engine/render/Animator.h>

void MinorAcne2::SetUp() {
    MinorAcne::SetUp();
    if (m_animator) m_animator->SetFloat(BLEND_PARAM, BLEND_START);
}

void MinorAcne2::UpdateHeight() {
    // Half progress gives 0.2 + 0.8 * 0.5 = 0.6, full progress 1.
    if (m_animator) m_animator->SetFloat(BLEND_PARAM, BLEND_START + BLEND_RANGE * m_currFactor);
}

void MinorAcne2::SetFinish() {
    MinorAcne::SetFinish();
    if (!m_holder) return;
    MakeLoosePiece(m_holder->Object(), HOLDER_RADIUS, HOLDER_HEIGHT, engine::Vector3(0, 0, HOLDER_CENTER_Z));
}
