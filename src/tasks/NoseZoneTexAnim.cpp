/*
 * Adds speed times frame time to a stored offset and writes the sum to the renderer's material.
 */
#include "tasks/NoseZoneTexAnim.h"

#include <engine/core/Time.h>
#include <engine/render/Renderer.h>

void NoseZoneTexAnim::Update() {
    m_texOffset.y += engine::Time::DeltaTime() * m_speed;
    if (!m_meshRenderer) return;
    if (engine::MaterialPtr material = m_meshRenderer->GetMaterial())
        material->SetTextureOffset(engine::Material::MAIN_TEXTURE, m_texOffset);
}
