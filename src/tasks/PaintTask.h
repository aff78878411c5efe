#pragma once
// A task with the pore strip's surfaces for trying out paint on the nose: a switch flipped by hand swaps
// the painted surface for the peel mesh once. It does not work on its targets.

#include "gameplay/TaskEntity.h"

namespace engine {
class MeshRenderer;
class Transform;
}  // namespace engine

class PaintTask : public TaskEntity {
public:
    void SetUp(LevelEntity* levelEntity) override;     // the base, then the peel effect and mesh go off
    bool OnUpdate(LevelEntity* levelEntity) override;  // a set Test switch shows the peel once; false

    engine::Transform* m_flipEffectTM = nullptr;          // root of the peel effect
    engine::MeshRenderer* m_flipMeshRenderer = nullptr;   // the peel mesh
    engine::MeshRenderer* m_paintMeshRenderer = nullptr;  // the painted surface
    bool Test = false;                                    // switched on by hand; cleared when handled
};
