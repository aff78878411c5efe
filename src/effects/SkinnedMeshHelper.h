#pragma once
// Computes on the processor the current world positions of chosen vertices of a bone-animated mesh, for
// example to keep collision or marker points on the deforming nose. Only the tracked vertices are kept per
// bone, so an update costs one matrix-point product per tracked influence.

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/core/SceneObject.h>
#include <engine/math/Math.h>

#include <vector>

// One bone's influence on one tracked vertex.
struct CVertexWeight {
    int index = 0;                  // the vertex
    engine::Vector3 localPosition;  // the vertex in the bone's bind space
    float weight = 0;               // the bone's influence on the vertex
};

// The tracked vertices one bone moves.
struct CWeightList {
    engine::Ref<engine::SceneObject> transform;  // the bone's object; null once it is gone
    std::vector<CVertexWeight> weights;
};

class SkinnedMeshHelper : public engine::Component {
public:
    void UpdateCollisionMesh();                       // every tracked vertex from the bones' current poses
    engine::Vector3 UpdateCollisionMesh(int index);   // that one vertex, stored and returned
    engine::Vector3 GetPos(int index) const;          // the last computed position; zero when untracked
    const std::vector<engine::Vector3>& GetIndexs();  // every vertex tracked and computed; a one-time read

    std::vector<CWeightList> nodeWeights;  // one per bone
    std::vector<engine::Vector3> newVert;  // world position per vertex index; untracked ones stay zero
    std::vector<int> m_list;               // the vertex indices to track, set by the scene

protected:
    void Start() override;  // builds the per-bone lists of the tracked vertices, then updates them

private:
    bool Prepare(bool everyVertex);  // the per-bone lists; false without a skinned mesh
};
