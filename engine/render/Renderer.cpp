/*
 * Tracks live renderers, gives each renderer or mesh filter its own copy of a shared material or
 * mesh on request, and computes world-space boxes. Construction and destruction maintain the
 * registry that CollectVisible filters. The copying getters remember the address of the copy they
 * made, and the setters forget it.
 */
#include "engine/render/Renderer.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

#include <algorithm>

namespace engine {

namespace {

std::vector<Renderer*>& Registry() {
    static std::vector<Renderer*> renderers;
    return renderers;
}

}  // namespace

Renderer::Renderer() { Registry().push_back(this); }

Renderer::~Renderer() {
    std::vector<Renderer*>& all = Registry();
    // remove keeps the order of the remaining entries, which the creation order promised by All
    // and CollectVisible depends on.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

MaterialPtr Renderer::SharedMaterial() const { return m_materials.empty() ? nullptr : m_materials.front(); }

void Renderer::SetSharedMaterial(MaterialPtr material) {
    if (m_materials.empty()) m_materials.resize(1);
    m_materials.front() = std::move(material);
    // Forgotten even if the caller passes this renderer's own copy back in, so the next
    // GetMaterial copies again.
    m_ownCopy = nullptr;
}

void Renderer::SetSharedMaterials(std::vector<MaterialPtr> materials) {
    m_materials = std::move(materials);
    m_ownCopy = nullptr;
}

MaterialPtr Renderer::GetMaterial() {
    if (m_materials.empty()) m_materials.resize(1);
    MaterialPtr& first = m_materials.front();
    // The remembered pointer is only compared, not followed; the slot itself owns the copy.
    if (first && first.get() == m_ownCopy) return first;
    // Changing the copy must not change other renderers that share the original.
    first = first ? std::make_shared<Material>(*first) : std::make_shared<Material>();
    if (!first->Name().empty()) first->SetName(first->Name() + " (Instance)");
    m_ownCopy = first.get();
    return first;
}

Bounds Renderer::WorldBounds() const { return Bounds{GetTransform().Position(), Vector3{0}}; }

const std::vector<Renderer*>& Renderer::All() { return Registry(); }

void Renderer::CollectVisible(std::vector<Renderer*>& out) {
    out.clear();
    for (Renderer* r : Registry()) {
        if (r->IsVisible()) out.push_back(r);
    }
}

Bounds Renderer::TransformBounds(const Bounds& local, const Matrix4& localToWorld) {
    const Vector3 centre = Vector3(localToWorld * Vector4(local.center, 1));
    Vector3 extents{0};
    for (int axis = 0; axis < 3; ++axis) {
        const Vector3 column = Vector3(localToWorld[axis]);
        // Each column is a local axis in world space, and the absolute values add up the furthest
        // reach along each world axis. A box with extents of 1 turned 45 degrees about z reaches
        // 0.707 + 0.707, about 1.41, along x.
        extents += glm::abs(column) * local.extents[axis];
    }
    return Bounds{centre, extents};
}

void MeshFilter::SetSharedMesh(MeshPtr mesh) {
    m_mesh = std::move(mesh);
    m_ownCopy = nullptr;
}

MeshPtr MeshFilter::GetMesh() {
    if (m_mesh && m_mesh.get() == m_ownCopy) return m_mesh;
    m_mesh = m_mesh ? std::make_shared<Mesh>(*m_mesh) : std::make_shared<Mesh>();
    // Remembering the copy makes later calls return the same mesh, so edits build up until
    // SetSharedMesh replaces it.
    m_ownCopy = m_mesh.get();
    return m_mesh;
}

MeshPtr MeshRenderer::GetSharedMesh() const {
    const MeshFilter* filter = GetComponent<MeshFilter>();
    return filter ? filter->SharedMesh() : nullptr;
}

Bounds MeshRenderer::WorldBounds() const {
    const MeshPtr mesh = GetSharedMesh();
    if (!mesh) return Renderer::WorldBounds();
    return TransformBounds(mesh->GetBounds(), GetTransform().LocalToWorldMatrix());
}

}  // namespace engine
