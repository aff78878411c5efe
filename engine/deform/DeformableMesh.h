#pragma once
// A mesh bent on the CPU from a few parameters, such as a sheet that curls as it peels off a surface. It
// reads the rest shape from the mesh filter on its object and shows the bent shape through that filter.

#include <engine/core/Component.h>
#include <engine/render/Mesh.h>

#include <vector>

namespace engine {

class MeshFilter;

// Bends the mesh around a circle arc. In the bend's own frame the mesh runs along x and lifts toward +y;
// the part between from and to curls by angle, the parts beyond continue straight along the curl's ends.
// A peel is a bend whose range starts at its centre (from = 0): the mesh before the centre stays put.
struct BendDeformer {
    Vector3 center{0};                // origin of the bend's frame, in the mesh's frame
    Quaternion rotation{1, 0, 0, 0};  // orientation of the bend's frame in the mesh's frame
    float angle = 0;                  // degrees turned over the whole range; negative curls toward -y
    float from = 0;                   // start of the curled range along x, relative to the centre
    float to = 1;                     // end of the curled range; a range no longer than from bends nothing
};

class DeformableMesh : public Component {
public:
    int AddBend(const BendDeformer& bend);              // index of the new bend; bends apply in order
    void SetBend(int index, const BendDeformer& bend);  // ignored out of range
    const BendDeformer& GetBend(int index) const;       // index must be in range
    int BendCount() const { return static_cast<int>(m_bends.size()); }
    void ClearBends();  // back to the rest shape

    void Refresh();              // bends the mesh now if anything changed since the last time
    const Mesh* DeformedMesh();  // the bent shape, up to date; null without a mesh filter mesh
    const Mesh* RestMesh() const { return m_rest.get(); }  // the shape before bending, or null
    Vector3 DeformPoint(Vector3 meshPoint) const;          // where the bends take a point of the mesh's frame

protected:
    void LateUpdate() override;  // keeps the shown shape current after this frame's updates moved the bends

private:
    bool Capture();  // follows the filter's mesh; false when there is none

    MeshPtr m_rest;    // the filter's mesh as it was given
    MeshPtr m_output;  // the filter's own copy that receives the bent shape
    std::vector<BendDeformer> m_bends;
    bool m_dirty = true;
};

}  // namespace engine
