/*
 * Gives meshes their version numbers, looks up blend shapes by name, and derives bounds and smooth
 * normals from the vertex and triangle arrays. Both recalculations renew the version, while the
 * lookup and the validity check only read.
 */
#include "engine/render/Mesh.h"

#include <atomic>

namespace engine {

uint64_t Mesh::Stamp::Next() {
    static std::atomic<uint64_t> last{0};  // meshes may be built off the main thread
    // fetch_add returns the value before the addition, so the first version is 0 + 1 = 1. Relaxed
    // order is enough because only uniqueness matters here.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

int Mesh::BlendShapeIndex(const std::string& shapeName) const {
    for (size_t i = 0; i < blendShapes.size(); ++i) {
        if (blendShapes[i].name == shapeName) return static_cast<int>(i);
    }
    return -1;
}

void Mesh::RecalculateBounds() {
    MarkChanged();
    if (vertices.empty()) {
        m_bounds = {};
        return;
    }
    // Starts at a real vertex, because a box started at the origin would stretch to include it.
    Bounds b{vertices.front(), Vector3{0}};
    for (const Vector3& v : vertices) b.Encapsulate(v);
    m_bounds = b;
}

void Mesh::RecalculateNormals() {
    MarkChanged();
    normals.assign(vertices.size(), Vector3{0});
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        // Clockwise winding seen from outside in a left-handed frame: this cross product points outward.
        const Vector3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        // The cross product is left unnormalised: its length grows with the triangle's area, so
        // larger triangles weigh more in a shared vertex's normal.
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vector3& n : normals) n = math::Normalized(n);
}

bool Mesh::IsValid() const {
    const size_t n = vertices.size();
    if (triangles.size() % 3 != 0) return false;
    for (uint32_t index : triangles) {
        if (index >= n) return false;
    }
    auto fits = [n](size_t size) { return size == 0 || size == n; };
    if (!fits(normals.size()) || !fits(uv.size()) || !fits(colors.size()) || !fits(boneWeights.size())) return false;
    for (const BoneWeight& w : boneWeights) {
        for (int bone : w.boneIndex) {
            // Without bind poses there is no upper limit to check a bone index against.
            if (bone < 0 || (bindposes.size() > 0 && static_cast<size_t>(bone) >= bindposes.size())) return false;
        }
    }
    for (const BlendShape& shape : blendShapes) {
        if (shape.deltaVertices.size() != n || !fits(shape.deltaNormals.size())) return false;
    }
    return true;
}

} // namespace engine
