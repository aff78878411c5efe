/*
 * Turns the distance between a plug's two ends into a 0 to 1 tension and sets the thinning shape's
 * weight from it.
 */
#include "art/PlugStretch.h"

#include <engine/core/Transform.h>
#include <engine/render/SkinnedMeshRenderer.h>

#include <algorithm>

namespace Art {

void PlugStretch::LateUpdate() {
    engine::SkinnedMeshRenderer* plug = m_plug.Get();
    // The last test keeps a zero or negative span out of the division below; the previous tension
    // then stays.
    if (!plug || !m_root || !m_end || !(m_outLength > m_restLength)) return;
    const engine::MeshPtr& mesh = plug->SharedMesh();
    const int shape = mesh ? mesh->BlendShapeIndex(PLUG_THIN_SHAPE) : -1;
    if (shape < 0) return;
    const float length = glm::distance(m_end->Position(), m_root->Position());
    m_tension = std::clamp((length - m_restLength) / (m_outLength - m_restLength), 0.0f, 1.0f);
    plug->SetBlendShapeWeight(shape, m_tension * engine::SkinnedMeshRenderer::MAX_BLEND_SHAPE_WEIGHT);
}

}  // namespace Art
