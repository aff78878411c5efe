#pragma once
// A small pimple whose head rises out of the skin while it is squeezed; once removed its mesh becomes a
// loose body that the vacuum stick carries away.

#include "gameplay/AcneEntity.h"

#include <engine/physics/PhysicsMaterial.h>

namespace engine {
class MeshFilter;
class Rigidbody;
class Transform;
}  // namespace engine

class MinorAcne : public AcneEntity {
public:
    // Takes the loose pieces of removed pimples and pulls them away; the vacuum stick registers itself.
    class PieceCatcher {
    public:
        virtual ~PieceCatcher() = default;
        virtual engine::PhysicsMaterialPtr GetPhysicMat() const = 0;  // material of the pieces' colliders
        virtual void Attach(engine::Rigidbody* body) = 0;             // pulls that body from now on
    };

    static constexpr float MAX_DEPTH = 0.0195f;    // rise of the head at full progress, local units
    static constexpr float SPEED_MULTIPLIER = 8;   // times the base speed: removed after 0.25 s
    static constexpr float PIECE_RADIUS = 0.007f;  // capsule of the loose mesh
    static constexpr float PIECE_HEIGHT = 0.06f;   // end to end

    bool AddDelta(float delta) override;  // the base step, then the head follows
    float GetSpeedFactor() override;      // 4 per second
    void SetFinish() override;            // the base removal, then the mesh is handed to the stick
    virtual void UpdateHeight();          // shows the progress: the head rises along local z

    static PieceCatcher* m_pieceCatcher;  // the live vacuum stick, or none: pieces then stay where they are

    engine::Transform* m_holder = nullptr;       // the part that rises
    engine::MeshFilter* m_meshFilter = nullptr;  // the pimple's mesh, loose after removal

protected:
    // Gives obj a z-axis capsule with the stick's material and a gravity-free body, and hands the body over.
    static void MakeLoosePiece(engine::SceneObject& obj, float radius, float height, engine::Vector3 center);
};
