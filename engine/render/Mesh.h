#pragma once
// Triangle meshes as data: positions, normals, texture coordinates, colours, bone weights, bind poses and
// blend shapes. Shared between renderers and colliders through std::shared_ptr.
//
// A renderer keeps a mesh's vertices on the GPU for as long as the mesh's version stays. Code that changes
// the arrays of a mesh that may have been drawn already ends the change with MarkChanged, or with
// RecalculateBounds or RecalculateNormals, which mark it too.

#include <engine/math/Math.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Up to four bones that move one vertex, with weights that add up to 1.
struct BoneWeight {
    std::array<int, 4> boneIndex{0, 0, 0, 0};
    std::array<float, 4> weight{1, 0, 0, 0};
};

// A named set of vertex offsets; a renderer's weight for it (0–100) scales the offsets.
struct BlendShape {
    std::string name;
    std::vector<Vector3> deltaVertices;  // one per vertex
    std::vector<Vector3> deltaNormals;   // one per vertex, or empty
};

class Mesh {
public:
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;           // one per vertex, or empty
    std::vector<Vector2> uv;                // one per vertex, or empty
    std::vector<Color> colors;              // one per vertex, or empty
    std::vector<uint32_t> triangles;        // three vertex indices per triangle, clockwise seen from outside
    std::vector<BoneWeight> boneWeights;    // one per vertex for skinned meshes, else empty
    std::vector<Matrix4> bindposes;         // per bone: world-to-bone at bind time (mesh space)
    std::vector<BlendShape> blendShapes;

    int VertexCount() const { return static_cast<int>(vertices.size()); }
    int TriangleCount() const { return static_cast<int>(triangles.size() / 3); }
    int BlendShapeIndex(const std::string& shapeName) const;  // -1 when absent
    const Bounds& GetBounds() const { return m_bounds; }
    void RecalculateBounds();                                 // from the vertices
    void RecalculateNormals();                                // smooth normals from the triangles
    bool IsValid() const;                                     // every index and per-vertex array fits

    // Differs between any two meshes and changes with every MarkChanged: a new mesh, a copy and a mesh
    // assigned to all get a version of their own.
    uint64_t Version() const { return m_version.value; }
    void MarkChanged() { m_version.Renew(); }

private:
    // A version no other mesh has had; copying or moving a mesh gives both sides new ones.
    struct Stamp {
        uint64_t value = Next();
        Stamp() = default;
        Stamp(const Stamp&) : value(Next()) {}
        Stamp(Stamp&& other) noexcept : value(Next()) { other.Renew(); }
        Stamp& operator=(const Stamp&) {
            Renew();
            return *this;
        }
        Stamp& operator=(Stamp&& other) noexcept {
            Renew();
            other.Renew();
            return *this;
        }
        void Renew() { value = Next(); }
        static uint64_t Next();
    };

    Bounds m_bounds;
    Stamp m_version;
};

using MeshPtr = std::shared_ptr<Mesh>;

} // namespace engine
