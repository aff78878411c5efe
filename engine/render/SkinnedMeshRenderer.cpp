/*
 * Deforms a mesh on the CPU with blend shapes and bones, and keeps the bones, shape weights and
 * scratch arrays this needs. BakeMesh first builds one matrix per bone, then picks the shapes that
 * count, then runs over the vertices and finally updates the result's bounds. Vertices that no
 * usable bone moves follow the object itself. The scratch arrays are members so that repeated
 * bakes can reuse their memory, which means two bakes of one renderer must not run at the same
 * time.
 */
#include "engine/render/SkinnedMeshRenderer.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Normalises in float: this runs for every vertex of every bake.
Vector3 UnitOrZero(Vector3 n) {
    const float lengthSquared = glm::dot(n, n);
    // The negated comparison also catches NaN, which would pass a plain test for a small length.
    if (!(lengthSquared > 1e-30f) || !std::isfinite(lengthSquared)) return Vector3{0};
    return n * (1.0f / std::sqrt(lengthSquared));
}

}  // namespace

void SkinnedMeshRenderer::SetSharedMesh(MeshPtr mesh) {
    m_mesh = std::move(mesh);
    // Reads m_mesh, because the parameter has been moved from by now.
    m_weights.assign(m_mesh ? m_mesh->blendShapes.size() : 0, 0.0f);
    m_warned = false;
}

std::vector<Transform*> SkinnedMeshRenderer::Bones() const {
    std::vector<Transform*> bones;
    bones.reserve(m_bones.size());
    for (const Ref<SceneObject>& bone : m_bones) bones.push_back(bone ? &bone->GetTransform() : nullptr);
    return bones;
}

void SkinnedMeshRenderer::SetBones(const std::vector<Transform*>& bones) {
    m_bones.clear();
    m_bones.reserve(bones.size());
    // Null bones keep their place in the list, since bone indices and bind poses refer to bones by
    // position.
    for (Transform* bone : bones) m_bones.push_back(bone ? bone->Object().SelfRef() : Ref<SceneObject>());
    m_warned = false;
}

Transform* SkinnedMeshRenderer::RootBone() const {
    return m_rootBone ? &m_rootBone->GetTransform() : nullptr;
}

void SkinnedMeshRenderer::SetRootBone(Transform* root) {
    m_rootBone = root ? root->Object().SelfRef() : Ref<SceneObject>();
}

int SkinnedMeshRenderer::BlendShapeCount() const {
    return m_mesh ? static_cast<int>(m_mesh->blendShapes.size()) : 0;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
    // The weight list can be shorter than the mesh's shape list when shapes were added later;
    // those read as 0 until a weight is set.
    if (index < 0 || static_cast<size_t>(index) >= m_weights.size()) return 0;
    return m_weights[static_cast<size_t>(index)];
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
    if (index < 0 || index >= BlendShapeCount()) return;
    // The mesh's shapes may have been added after it was given to this renderer.
    if (m_weights.size() < m_mesh->blendShapes.size()) m_weights.resize(m_mesh->blendShapes.size(), 0.0f);
    m_weights[static_cast<size_t>(index)] = math::Clamp(weight, 0.0f, MAX_BLEND_SHAPE_WEIGHT);
}

Matrix4 SkinnedMeshRenderer::BakeFrame(bool useScale) const {
    const Transform& t = GetTransform();
    if (useScale) return t.LocalToWorldMatrix();
    // This frame has no scale, so the object's scale stays in the baked vertices: on an object
    // scaled by 2, an unskinned vertex at x = 1 comes out at x = 2. With useScale the frame's
    // inverse cancels the scale and the vertex stays at 1.
    return math::TRS(t.Position(), t.Rotation(), Vector3{1});
}

// The output must be a different mesh from the shared one, because its arrays are cleared and
// overwritten while the shared mesh is still being read.
void SkinnedMeshRenderer::BakeMesh(Mesh& out, bool useScale) {
    if (!m_mesh) {
        out = Mesh{};
        return;
    }
    const Mesh& mesh = *m_mesh;
    const size_t vertexCount = mesh.vertices.size();
    const bool hasNormals = mesh.normals.size() == vertexCount && vertexCount > 0;

    // Bones and bind poses become one matrix each, from mesh space straight into the baked frame.
    const Matrix4 toBaked = glm::inverse(BakeFrame(useScale));
    const Matrix4 rigid = toBaked * GetTransform().LocalToWorldMatrix();  // a vertex that rides this object
    // The inverse transpose keeps normals perpendicular to the surface under uneven scale, where
    // the plain matrix would tilt them.
    const glm::mat3 rigidNormal = glm::transpose(glm::inverse(glm::mat3(rigid)));
    m_skin.resize(m_bones.size());
    m_skinNormal.resize(m_bones.size());
    bool missingBone = false;
    for (size_t i = 0; i < m_bones.size(); ++i) {
        SceneObject* bone = m_bones[i].Get();
        if (!bone) {
            missingBone = true;
            // Filling the slot with the object's own matrix lets the vertex loop use it without
            // checking again whether the bone exists.
            m_skin[i] = rigid;
            m_skinNormal[i] = rigidNormal;
            continue;
        }
        const Matrix4 bind = i < mesh.bindposes.size() ? mesh.bindposes[i] : Matrix4{1};
        // Read from right to left: the bind pose takes a vertex into bone space, the bone's
        // current matrix takes it to the world, and toBaked brings it into the result's frame. A
        // bone without a bind pose gets the identity.
        m_skin[i] = toBaked * bone->GetTransform().LocalToWorldMatrix() * bind;
        m_skinNormal[i] = glm::transpose(glm::inverse(glm::mat3(m_skin[i])));
    }

    out.name = mesh.name;
    out.vertices.resize(vertexCount);
    out.normals.resize(hasNormals ? vertexCount : 0);
    out.uv = mesh.uv;
    out.colors = mesh.colors;
    out.triangles = mesh.triangles;
    // The result is already deformed, so keeping weights or shapes would let them be applied a
    // second time.
    out.boneWeights.clear();
    out.bindposes.clear();
    out.blendShapes.clear();

    const bool skinned = mesh.boneWeights.size() == vertexCount && !m_bones.empty();
    // Only shapes with a weight and a full set of offsets take part.
    m_activeShapes.clear();
    const size_t shapeCount = std::min(mesh.blendShapes.size(), m_weights.size());
    for (size_t s = 0; s < shapeCount; ++s) {
        if (m_weights[s] != 0 && mesh.blendShapes[s].deltaVertices.size() == vertexCount)
            m_activeShapes.push_back(s);
    }
    for (size_t v = 0; v < vertexCount; ++v) {
        Vector3 position = mesh.vertices[v];
        Vector3 normal = hasNormals ? mesh.normals[v] : Vector3{0};
        for (size_t s : m_activeShapes) {
            const BlendShape& shape = mesh.blendShapes[s];
            // A weight of 50 gives k = 0.5, so an offset of 2 moves the vertex by 1.
            const float k = m_weights[s] / MAX_BLEND_SHAPE_WEIGHT;
            position += shape.deltaVertices[v] * k;
            if (hasNormals && shape.deltaNormals.size() == vertexCount) normal += shape.deltaNormals[v] * k;
        }

        Vector3 skinnedPosition{0}, skinnedNormal{0};
        float total = 0;
        if (skinned) {
            const BoneWeight& bw = mesh.boneWeights[v];
            for (int k = 0; k < 4; ++k) {
                const float w = bw.weight[static_cast<size_t>(k)];
                if (w == 0) continue;
                const int bone = bw.boneIndex[static_cast<size_t>(k)];
                const bool known = bone >= 0 && static_cast<size_t>(bone) < m_skin.size();
                missingBone = missingBone || !known;
                const Matrix4& m = known ? m_skin[static_cast<size_t>(bone)] : rigid;
                const glm::mat3& n = known ? m_skinNormal[static_cast<size_t>(bone)] : rigidNormal;
                skinnedPosition += w * Vector3(m * Vector4(position, 1));
                if (hasNormals) skinnedNormal += w * (n * normal);
                // The total only tells whether a bone took part; the sums are not divided by it.
                // The weights must therefore add up to 1: a sum of 0.5 would put the vertex
                // halfway to the frame's origin.
                total += w;
            }
        }
        if (total == 0) {
            // Not skinned, or no bone moves it: the vertex rides this object, as an unskinned mesh does.
            skinnedPosition = Vector3(rigid * Vector4(position, 1));
            skinnedNormal = rigidNormal * normal;
        }
        out.vertices[v] = skinnedPosition;
        if (hasNormals) out.normals[v] = UnitOrZero(skinnedNormal);
    }
    // Has to follow the vertex loop, as it measures the deformed positions. It also marks the
    // output as changed, which tells renderers that their GPU copy is out of date.
    out.RecalculateBounds();

    // Warns once, not at every bake, until a new mesh or a new set of bones clears the flag.
    if (missingBone && !m_warned) {
        m_warned = true;
        Log::Warning("Render",
                     "'" + Name() + "' skins with a missing bone; those vertices follow the object");
    }
}

Bounds SkinnedMeshRenderer::WorldBounds() const {
    if (!m_mesh) return Renderer::WorldBounds();
    const Transform* root = RootBone();
    // Uses the shared mesh's stored box without skinning it, so bone movement relative to the root
    // does not change its size.
    return TransformBounds(m_mesh->GetBounds(), (root ? *root : GetTransform()).LocalToWorldMatrix());
}

}  // namespace engine
