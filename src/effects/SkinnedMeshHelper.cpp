/*
 * Skins chosen vertices in two stages. Prepare converts each tracked vertex once into the space of
 * every bone that influences it, and UpdateCollisionMesh then blends those points through the
 * bones' current matrices into newVert. Prepare has to succeed before an update has anything to
 * compute, and GetPos returns what the last update stored, not the pose of this moment.
 */
#include "effects/SkinnedMeshHelper.h"

#include <engine/core/Log.h>
#include <engine/core/Transform.h>
#include <engine/render/SkinnedMeshRenderer.h>

#include <algorithm>

namespace {

constexpr const char* LOG_TAG = "SkinnedMeshHelper";

}  // namespace

void SkinnedMeshHelper::Start() {
    if (!Prepare(false)) {
        engine::Log::Warning(LOG_TAG, Name() + " has no skinned mesh or mesh collider; no vertex is tracked");
        return;
    }
    UpdateCollisionMesh();
}

bool SkinnedMeshHelper::Prepare(bool everyVertex) {
    auto* renderer = GetComponent<engine::SkinnedMeshRenderer>();
    const engine::Mesh* mesh = renderer ? renderer->SharedMesh().get() : nullptr;
    if (!mesh) return false;
    const int vertexCount = mesh->VertexCount();
    // Sized for the whole mesh, so a vertex index addresses its position directly.
    newVert.assign(static_cast<size_t>(vertexCount), engine::Vector3{0});
    const std::vector<engine::Transform*> bones = renderer->Bones();
    nodeWeights.resize(bones.size());
    // Missing bones get an entry too, because the mesh's bone indices address this list by
    // position.
    for (size_t b = 0; b < bones.size(); ++b) {
        nodeWeights[b].transform =
            bones[b] ? bones[b]->Object().SelfRef() : engine::Ref<engine::SceneObject>();
        nodeWeights[b].weights.clear();
    }
    // The lists stay empty in this case, so every position remains zero.
    if (mesh->boneWeights.size() != mesh->vertices.size()) return true;  // nothing to skin
    // Flags make a vertex listed twice in m_list count once; two entries would double its
    // contribution in the sums.
    std::vector<bool> tracked(static_cast<size_t>(vertexCount), everyVertex);
    for (int index : m_list)
        if (index >= 0 && index < vertexCount) tracked[static_cast<size_t>(index)] = true;
    const size_t boneCount = std::min(bones.size(), mesh->bindposes.size());
    for (int i = 0; i < vertexCount; ++i) {
        if (!tracked[static_cast<size_t>(i)]) continue;
        const engine::BoneWeight& influence = mesh->boneWeights[static_cast<size_t>(i)];
        const engine::Vector4 vertex{mesh->vertices[static_cast<size_t>(i)], 1};
        for (int k = 0; k < 4; ++k) {
            const int bone = influence.boneIndex[static_cast<size_t>(k)];
            const float weight = influence.weight[static_cast<size_t>(k)];
            // A zero weight adds nothing, and a bone index beyond the bones or bind poses would
            // read past their ends.
            if (weight == 0 || bone < 0 || static_cast<size_t>(bone) >= boneCount) continue;
            const engine::Vector3 local{mesh->bindposes[static_cast<size_t>(bone)] * vertex};
            nodeWeights[static_cast<size_t>(bone)].weights.push_back({i, local, weight});
        }
    }
    return true;
}

void SkinnedMeshHelper::UpdateCollisionMesh() {
    // The loop below adds to these entries, so last frame's sums must go first. Bone points at x =
    // 4 and x = 8 with weights 0.75 and 0.25 add up to 3 + 2 = 5.
    std::fill(newVert.begin(), newVert.end(), engine::Vector3{0});
    for (const CWeightList& list : nodeWeights) {
        const engine::SceneObject* bone = list.transform.Get();
        if (!bone) continue;
        const engine::Matrix4& toWorld = bone->GetTransform().LocalToWorldMatrix();
        for (const CVertexWeight& w : list.weights) {
            if (w.index < 0 || static_cast<size_t>(w.index) >= newVert.size()) continue;
            newVert[static_cast<size_t>(w.index)] +=
                engine::Vector3{toWorld * engine::Vector4{w.localPosition, 1}} * w.weight;
        }
    }
}

// Searches every bone's list for the one vertex, so for many vertices the full update does less
// work. An untracked index within range yields zero.
engine::Vector3 SkinnedMeshHelper::UpdateCollisionMesh(int index) {
    if (index < 0 || static_cast<size_t>(index) >= newVert.size()) return engine::Vector3{0};
    engine::Vector3 sum{0};
    for (const CWeightList& list : nodeWeights) {
        const engine::SceneObject* bone = list.transform.Get();
        if (!bone) continue;
        const engine::Matrix4& toWorld = bone->GetTransform().LocalToWorldMatrix();
        for (const CVertexWeight& w : list.weights)
            if (w.index == index)
                sum += engine::Vector3{toWorld * engine::Vector4{w.localPosition, 1}} * w.weight;
    }
    newVert[static_cast<size_t>(index)] = sum;
    return sum;
}

// Zero also stands for an index out of range, so it cannot be told from a vertex at the origin.
engine::Vector3 SkinnedMeshHelper::GetPos(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= newVert.size()) return engine::Vector3{0};
    return newVert[static_cast<size_t>(index)];
}

const std::vector<engine::Vector3>& SkinnedMeshHelper::GetIndexs() {
    // This replaces the lists built from m_list, so later full updates process the whole mesh. If
    // Prepare fails, the earlier positions are returned unchanged.
    if (Prepare(true)) UpdateCollisionMesh();
    return newVert;
}
