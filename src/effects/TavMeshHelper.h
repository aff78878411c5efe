#pragma once
// Finds the vertex of a mesh nearest to a point and lists a mesh's vertices in world space.

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/math/Math.h>

#include <vector>

namespace engine {
class MeshCollider;
class MeshRenderer;
}  // namespace engine

class TavMeshHelper : public engine::Component {
public:
    // The world position of the vertex nearest to pos (the first one on a tie); dir is the world point ten
    // local units out along that vertex's normal. Both are the renderer's origin for a mesh without
    // vertices, and this object's origin without a renderer.
    engine::Vector3 GetClosestPoint(engine::Vector3 pos, engine::Vector3& dir) const;
    std::vector<engine::Vector3> GetWorldVertices() const;  // every vertex in world space, in index order
    engine::Vector3 GetDir() const { return {0, 0, -1}; }   // the direction the helper faces

    engine::Ref<engine::MeshRenderer> m_meshRenderer;  // its object carries the mesh filter
    engine::Ref<engine::MeshCollider> m_meshCollider;  // kept for the scene; not read
};
