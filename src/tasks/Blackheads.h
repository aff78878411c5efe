#pragma once
// A blackhead plug. Squeezed, its plug sinks back along the target's local backward axis and drops out as
// a loose body at removal; under the pore strip it is glued to the strip and torn out with it.

#include "gameplay/AcneEntity.h"

namespace engine {
class DeformAttach;
class MeshFilter;
class Transform;
}  // namespace engine

class Blackheads : public AcneEntity {
public:
    static constexpr float MAX_DEPTH = 0.1f;        // travel of the plug at full progress, local units
    static constexpr float ATTACK_DISTANCE = 0.1f;  // farthest a tool marker may be to reach the plug

    void SetUp() override;                // the base set-up, then the emptied pore shows from the start
    bool AddDelta(float delta) override;  // the base step, then the plug follows
    void SetFinish() override;            // the base removal, then the plug drops as a loose body
    engine::Vector3 GetDir() override;    // the plug's forward axis in world space
    void UpdateHeight();                  // shows the progress: the plug moves along local -z
    bool CheckAttack(const engine::Transform* toolMarker) const;  // not yet glued and the marker is near
    void SetAttach();                                             // the strip has caught the plug
    bool IsAttached() const { return m_isAttached; }              // glued to the strip

    engine::Transform* m_holder = nullptr;         // the plug part that moves with progress
    engine::MeshFilter* m_meshFilter = nullptr;    // the plug's mesh; its forward axis is the plug's
    engine::DeformAttach* m_megaAttach = nullptr;  // keeps the plug on a point of the bending strip
    bool m_isAttached = false;                     // stuck to the strip
    engine::Vector2 uv{0};                         // the plug's spot in the strip's paint texture
};
