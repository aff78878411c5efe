/*
 * Works on the shared mesh of the referenced renderer, whose vertices are in local space. The
 * nearest-vertex search carries the query point into that space, compares there and carries the
 * result back out, while the listing carries each vertex to world space. Both read the mesh afresh
 * on every call and keep nothing between calls.
 */
#include "effects/TavMeshHelper.h"

#include <engine/core/Transform.h>
#include <engine/physics/Collider.h>
#include <engine/render/Renderer.h>

namespace {

constexpr float NORMAL_REACH = 10.0f;  // local units out along the normal for the direction point

}  // namespace

engine::Vector3 TavMeshHelper::GetClosestPoint(engine::Vector3 pos, engine::Vector3& dir) const {
    const engine::MeshRenderer* renderer = m_meshRenderer.Get();
    const engine::Transform& frame = renderer ? renderer->GetTransform() : GetTransform();
    const engine::MeshPtr mesh = renderer ? renderer->GetSharedMesh() : nullptr;
    if (!mesh || mesh->vertices.empty()) {
        dir = frame.Position();
        return dir;
    }
    const engine::Vector3 p = frame.InverseTransformPoint(pos);
    size_t nearest = 0;
    float best = engine::math::INFINITY_F;
    for (size_t i = 0; i < mesh->vertices.size(); ++i) {
        const engine::Vector3 d = mesh->vertices[i] - p;
        // Squared lengths rank vertices in the same order as lengths, so no root is taken: an
        // offset of (1, 2, 2) compares as 9, not 3.
        const float distance = glm::dot(d, d);
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    const engine::Vector3 vertex = mesh->vertices[nearest];
    // Without one normal per vertex the normal is zero, which keeps the index in range and makes
    // dir equal the returned point.
    const engine::Vector3 normal =
        mesh->normals.size() == mesh->vertices.size() ? mesh->normals[nearest] : engine::Vector3{0};
    dir = frame.TransformPoint(vertex + normal * NORMAL_REACH);
    return frame.TransformPoint(vertex);
}

std::vector<engine::Vector3> TavMeshHelper::GetWorldVertices() const {
    std::vector<engine::Vector3> world;
    const engine::MeshRenderer* renderer = m_meshRenderer.Get();
    const engine::MeshPtr mesh = renderer ? renderer->GetSharedMesh() : nullptr;
    if (!mesh) return world;
    const engine::Matrix4& toWorld = renderer->GetTransform().LocalToWorldMatrix();
    world.reserve(mesh->vertices.size());
    // A fourth component of 1 lets the matrix's translation apply.
    for (const engine::Vector3& v : mesh->vertices) world.emplace_back(toWorld * engine::Vector4{v, 1});
    return world;
}
