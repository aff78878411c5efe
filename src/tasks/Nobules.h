#pragma once
// A bump whose mesh blend shapes grow with progress and which disappears at removal.

#include "gameplay/AcneEntity.h"

namespace engine {
class SkinnedMeshRenderer;
}  // namespace engine

class Nobules : public AcneEntity {
public:
    static constexpr float SPEED_FACTOR = 0.5f;  // progress per second of contact: removed after 2 s
    static constexpr float MAX_WEIGHT = 100;     // blend-shape weight at full progress

    void SetUp() override;                // the base set-up, shapes at 0, after-object off, mesh on
    void SetSelected() override;          // as the base
    void UnSelected() override;           // as the base
    bool AddDelta(float delta) override;  // the base step, then the shapes follow
    float GetSpeedFactor() override;      // 0.5 per second
    void SetFinish() override;            // the base removal, then the mesh goes
    void SetBlendShape(float weight);     // every blend shape of the mesh at that weight

    engine::SkinnedMeshRenderer* m_skinnedMeshRenderer = nullptr;  // shows the bump growing
};
