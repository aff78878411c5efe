#pragma once
// A mesh deformed by bones and blend shapes, skinned on the CPU. Baking gives the deformed mesh in the
// renderer's own frame, as the window draws it and as gameplay reads its vertices.

#include <engine/core/Ref.h>
#include <engine/render/Renderer.h>

#include <vector>

namespace engine {

class Transform;

class SkinnedMeshRenderer : public Renderer {
public:
    static constexpr float MAX_BLEND_SHAPE_WEIGHT = 100;  // a shape at full strength

    const MeshPtr& SharedMesh() const { return m_mesh; }
    void SetSharedMesh(MeshPtr mesh);  // blend-shape weights start at 0 for the new mesh

    std::vector<Transform*> Bones() const;  // one per bind pose; null where a bone is gone
    void SetBones(const std::vector<Transform*>& bones);
    Transform* RootBone() const;  // the transform the bounds follow; null: this object
    void SetRootBone(Transform* root);

    int BlendShapeCount() const;                        // of the shared mesh
    float GetBlendShapeWeight(int index) const;         // 0 for an index the mesh has not
    void SetBlendShapeWeight(int index, float weight);  // clamped to [0, 100]; ignored out of range

    // Writes the deformed mesh into out: blend shapes first, then every vertex moved by its bones
    // (Σ weight × bone.localToWorld × bindpose × v), brought into this renderer's frame. Scale of this
    // object is left in the result only when useScale is set. Normals follow; triangles, uv and colours
    // are copied; out keeps no bones or shapes. Reusing out costs no allocation once it has grown.
    void BakeMesh(Mesh& out, bool useScale = false);
    Bounds WorldBounds() const override;  // the shared mesh's box around the root bone

private:
    Matrix4 BakeFrame(bool useScale) const;

    MeshPtr m_mesh;
    std::vector<Ref<SceneObject>> m_bones;
    Ref<SceneObject> m_rootBone;
    std::vector<float> m_weights;
    std::vector<Matrix4> m_skin;          // per bone, mesh space to the baked frame; reused between bakes
    std::vector<glm::mat3> m_skinNormal;  // the matching normal matrices
    std::vector<size_t> m_activeShapes;   // shapes with a weight in this bake
    bool m_warned = false;
};

}  // namespace engine
