#pragma once
// A tuft of hair pieces on the nose; at removal the pieces fall off as loose bodies and switch off once
// they have dropped out of sight.

#include "gameplay/AcneEntity.h"

#include <engine/core/Sequence.h>

#include <vector>

namespace engine {
class MeshFilter;
class Rigidbody;
class Transform;
}  // namespace engine

class HairAcne : public AcneEntity {
public:
    static constexpr float MAX_DEPTH = 0.0195f;   // rise of the tuft at full progress, local units
    static constexpr float SPEED_MULTIPLIER = 4;  // times the base speed: removed after 0.5 s
    static constexpr float PIECE_SPEED = 0.25f;   // largest launch speed of a loose piece
    static constexpr float PIECE_SPIN = 360;      // largest spin of a loose piece, degrees per second
    static constexpr float FALL_OFF_HEIGHT = -2;  // world height at which a fallen piece switches off
    static constexpr float FULL_TURN = 360;       // range of the tuft's random roll, degrees

    void SetUp() override;                // the base set-up, then the tuft gets a random roll
    bool AddDelta(float delta) override;  // the base step, then the tuft follows
    float GetSpeedFactor() override;      // 2 per second
    void SetFinish() override;            // the base removal, then every piece falls off
    void UpdateHeight();                  // shows the progress: the tuft rises along local z

    engine::Transform* m_holder = nullptr;           // moves with progress
    engine::Transform* m_hairHolder = nullptr;       // carries the hair pieces; rolled at random at set-up
    std::vector<engine::MeshFilter*> m_meshFilters;  // one per hair piece

private:
    engine::Sequence WatchFallOff(engine::Rigidbody* body);  // switches the piece off once it is low enough
};
