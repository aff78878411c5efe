#include "DeformableMesh.h"

#include <engine/core/SceneObject.h>
#include <engine/render/Renderer.h>

#include <cassert>
#include <cmath>

namespace engine {

namespace {

constexpr float MIN_CURVATURE = 1e-6f;  // below this a bend is straight

// Bends one point and its normal (both in the mesh's frame) by one bend.
void BendOne(const BendDeformer& bend, Vector3& point, Vector3* normal) {
    const float length = bend.to - bend.from;
    if (length <= 0) return;
    const float curvature = bend.angle * math::DEG2RAD / length;
    if (std::fabs(curvature) < MIN_CURVATURE) return;
    const Quaternion toBend = glm::conjugate(bend.rotation);
    const Vector3 p = toBend * (point - bend.center);
    const float radius = 1.0f / curvature;
    const float s = math::Clamp(p.x, bend.from, bend.to);
    const float phi = curvature * s;
    const float c = std::cos(phi), sn = std::sin(phi);
    const float beyond = p.x - s;  // straight run past the curled range, along the curl's end
    const Vector3 bent{(radius - p.y) * sn + beyond * c, radius - (radius - p.y) * c + beyond * sn, p.z};
    point = bend.center + bend.rotation * bent;
    if (normal) {
        const Vector3 n = toBend * *normal;
        *normal = bend.rotation * Vector3{n.x * c - n.y * sn, n.x * sn + n.y * c, n.z};
    }
}

}  // namespace

int DeformableMesh::AddBend(const BendDeformer& bend) {
    m_bends.push_back(bend);
    m_dirty = true;
    return static_cast<int>(m_bends.size()) - 1;
}

void DeformableMesh::SetBend(int index, const BendDeformer& bend) {
    if (index < 0 || index >= BendCount()) return;
    m_bends[static_cast<size_t>(index)] = bend;
    m_dirty = true;
}

const BendDeformer& DeformableMesh::GetBend(int index) const {
    assert(index >= 0 && index < BendCount());
    return m_bends[static_cast<size_t>(index)];
}

void DeformableMesh::ClearBends() {
    m_bends.clear();
    m_dirty = true;
}

Vector3 DeformableMesh::DeformPoint(Vector3 meshPoint) const {
    for (const BendDeformer& bend : m_bends) BendOne(bend, meshPoint, nullptr);
    return meshPoint;
}

bool DeformableMesh::Capture() {
    MeshFilter* filter = GetComponent<MeshFilter>();
    if (!filter || !filter->SharedMesh()) {
        m_rest.reset();
        m_output.reset();
        return false;
    }
    if (filter->SharedMesh() == m_output) return true;
    // A new mesh was given to the filter: it becomes the rest shape, and the filter shows a copy of it so
    // that other users of the given mesh never see it bent.
    m_rest = filter->SharedMesh();
    m_output = filter->GetMesh();
    if (m_output == m_rest) m_rest = std::make_shared<Mesh>(*m_output);
    m_dirty = true;
    return true;
}

void DeformableMesh::Refresh() {
    if (!Capture() || !m_dirty) return;
    m_dirty = false;
    const Mesh& rest = *m_rest;
    Mesh& out = *m_output;
    out.vertices.resize(rest.vertices.size());
    const bool withNormals = rest.normals.size() == rest.vertices.size();
    out.normals.resize(withNormals ? rest.normals.size() : 0);
    for (size_t i = 0; i < rest.vertices.size(); ++i) {
        Vector3 p = rest.vertices[i];
        if (withNormals) {
            Vector3 n = rest.normals[i];
            for (const BendDeformer& bend : m_bends) BendOne(bend, p, &n);
            out.normals[i] = n;
        } else {
            for (const BendDeformer& bend : m_bends) BendOne(bend, p, nullptr);
        }
        out.vertices[i] = p;
    }
    out.RecalculateBounds();
}

const Mesh* DeformableMesh::DeformedMesh() {
    Refresh();
    return m_output.get();
}

void DeformableMesh::LateUpdate() { Refresh(); }

}  // namespace engine
