/*
 * Hides the peel objects at set-up, then waits for the Test flag to show them with the paint's
 * material and hide the painted surface.
 */
#include "tasks/PaintTask.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/render/Renderer.h>

void PaintTask::SetUp(LevelEntity* levelEntity) {
    TaskEntity::SetUp(levelEntity);
    if (m_flipEffectTM) m_flipEffectTM->Object().SetActive(false);
    if (m_flipMeshRenderer) m_flipMeshRenderer->Object().SetActive(false);
}

bool PaintTask::OnUpdate(LevelEntity*) {
    if (!Test) return false;
    // Cleared before the check below, so a request made while the effect is already showing is
    // dropped, not kept.
    Test = false;
    if (!m_flipEffectTM || m_flipEffectTM->Object().ActiveSelf()) return false;
    if (m_flipMeshRenderer) {
        if (m_paintMeshRenderer) m_flipMeshRenderer->SetSharedMaterial(m_paintMeshRenderer->SharedMaterial());
        m_flipMeshRenderer->Object().SetActive(true);
    }
    m_flipEffectTM->Object().SetActive(true);
    if (m_paintMeshRenderer) m_paintMeshRenderer->SetEnabled(false);
    return false;
}
