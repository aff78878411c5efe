#pragma once
// A simulated body: the colliders on its object become one moving shape. Dynamic bodies write their pose
// to the transform after every physics step; a transform moved by game code is pushed to the body before
// the next step (and before any query).

#include <engine/core/Component.h>
#include <engine/math/Math.h>

#include <cstdint>
#include <memory>

namespace engine {

struct RigidbodyState;  // the physics world's record of a body

// How AddForce and AddTorque read their vector.
enum class ForceMode {
    Force,          // mass × distance / s², spread over the next step
    Acceleration,   // distance / s², spread over the next step, whatever the mass
    Impulse,        // mass × distance / s, at once
    VelocityChange  // distance / s, at once, whatever the mass
};

// Axes a body may not move along or turn about, as bits.
struct RigidbodyConstraints {
    static constexpr uint32_t NONE = 0;
    static constexpr uint32_t FREEZE_POSITION_X = 1u << 1;
    static constexpr uint32_t FREEZE_POSITION_Y = 1u << 2;
    static constexpr uint32_t FREEZE_POSITION_Z = 1u << 3;
    static constexpr uint32_t FREEZE_ROTATION_X = 1u << 4;
    static constexpr uint32_t FREEZE_ROTATION_Y = 1u << 5;
    static constexpr uint32_t FREEZE_ROTATION_Z = 1u << 6;
    static constexpr uint32_t FREEZE_POSITION = FREEZE_POSITION_X | FREEZE_POSITION_Y | FREEZE_POSITION_Z;
    static constexpr uint32_t FREEZE_ROTATION = FREEZE_ROTATION_X | FREEZE_ROTATION_Y | FREEZE_ROTATION_Z;
    static constexpr uint32_t FREEZE_ALL = FREEZE_POSITION | FREEZE_ROTATION;
};

// A dynamic or kinematic body made of the solid colliders on its object.
class Rigidbody : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    float Mass() const { return m_mass; }             // kilograms, 1 by default
    void SetMass(float mass);                         // kept above a tiny positive value
    bool UseGravity() const { return m_useGravity; }  // world gravity pulls it
    void SetUseGravity(bool useGravity);              // applies at once, also to a body already in the world
    bool IsKinematic() const { return m_isKinematic; }  // moved by game code, not by forces
    void SetIsKinematic(bool kinematic);                // moved only by game code; pushes dynamic bodies

    Vector3 Velocity() const;                           // world units per second
    void SetVelocity(Vector3 velocity);                 // wakes the body
    Vector3 AngularVelocity() const;                    // radians per second about each world axis
    void SetAngularVelocity(Vector3 radiansPerSecond);  // clamped to the maximum; wakes the body
    float MaxAngularVelocity() const { return m_maxAngularVelocity; }  // radians per second, 7 by default
    void SetMaxAngularVelocity(float radiansPerSecond);  // faster spins are clamped after each step
    float Drag() const { return m_drag; }                // 0 by default
    void SetDrag(float drag);  // each step the velocity is divided by (1 + drag × step)
    float AngularDrag() const { return m_angularDrag; }     // 0.05 by default
    void SetAngularDrag(float drag);                        // likewise for the spin
    uint32_t Constraints() const { return m_constraints; }  // frozen axes
    void SetConstraints(uint32_t constraints);              // RigidbodyConstraints bits

    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);    // at the centre; forces last one step
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);  // about the world axes
    void MovePosition(Vector3 position);     // a kinematic body travels there during the next step
    void MoveRotation(Quaternion rotation);  // likewise for its rotation

    Vector3 Position() const;               // the body's world position as the simulation has it
    Quaternion Rotation() const;            // the body's world rotation as the simulation has it
    void SetPosition(Vector3 position);     // moves the body and its transform there at once, velocity kept
    void SetRotation(Quaternion rotation);  // likewise for the rotation
    bool IsSleeping() const;                // at rest and no longer simulated until something wakes it
    void WakeUp();                          // simulated again from the next step

protected:
    void Awake() override;      // joins the world's users
    void OnEnable() override;   // enters the world with its colliders
    void OnDisable() override;  // leaves it; its colliders stay as static ones
    void OnDestroy() override;  // the last user takes the world along

private:
    friend class PhysicsWorld;
    friend class Collider;
    std::unique_ptr<RigidbodyState> m_state;
    float m_mass = 1.0f;
    bool m_useGravity = true;
    bool m_isKinematic = false;
    float m_drag = 0.0f;
    float m_angularDrag = 0.05f;
    float m_maxAngularVelocity = 7.0f;
    uint32_t m_constraints = RigidbodyConstraints::NONE;
};

}  // namespace engine
