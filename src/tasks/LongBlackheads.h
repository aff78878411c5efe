#pragma once
// A long plug that the tweezers grab by its free end and pull out; it counts as removed once stretched far
// enough, which the tweezers task measures.

#include "gameplay/AcneEntity.h"

namespace engine {
class Rigidbody;
class SkinnedMeshRenderer;
class Transform;
}  // namespace engine

class LongBlackheads : public AcneEntity {
public:
    static constexpr float SPEED_FACTOR = 0.5f;  // progress per second of contact
    static constexpr float MAX_WEIGHT = 100;     // blend-shape weight at full progress

    void SetUp() override;                // the base set-up, shapes at 0, after-object off, plug on
    void SetSelected() override;          // as the base
    void UnSelected() override;           // as the base
    bool AddDelta(float delta) override;  // the base step, then the shapes follow
    float GetSpeedFactor() override;      // 0.5 per second
    void SetFinish() override;            // the base removal, then the plug goes
    void SetBlendShape(float weight);     // every blend shape of the plug's mesh at that weight

    engine::SkinnedMeshRenderer* m_skinnedMeshRenderer = nullptr;  // the stretchable plug
    engine::Transform* m_stickPoint = nullptr;                     // authoring marker; not used by the code
    engine::Rigidbody* m_endRgBody =
        nullptr;  // body at the free end: grabbed, and the pull is measured to it
};
