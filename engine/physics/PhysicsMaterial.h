#pragma once
// Surface properties of colliders: friction and bounciness, shared between colliders by pointer.

#include <memory>

namespace engine {

// How the values of two touching surfaces are combined; the higher-ranked mode of the two wins
// (Average < Minimum < Multiply < Maximum).
enum class PhysicsMaterialCombine { Average, Minimum, Multiply, Maximum };

// Friction and bounciness of a surface.
struct PhysicsMaterial {
    float dynamicFriction = 0.6f;  // friction while sliding
    float staticFriction = 0.6f;   // friction at rest; kept for authoring, the solver has one coefficient
    float bounciness = 0.0f;       // 0 = no bounce, 1 = no energy lost
    PhysicsMaterialCombine frictionCombine = PhysicsMaterialCombine::Average;
    PhysicsMaterialCombine bounceCombine = PhysicsMaterialCombine::Average;

    static float Combine(float a, PhysicsMaterialCombine modeA, float b,
                         PhysicsMaterialCombine modeB);  // the value two surfaces share
};

using PhysicsMaterialPtr = std::shared_ptr<PhysicsMaterial>;

// A new material with the given values.
inline PhysicsMaterialPtr MakePhysicsMaterial(float dynamicFriction, float staticFriction, float bounciness) {
    auto material = std::make_shared<PhysicsMaterial>();
    material->dynamicFriction = dynamicFriction;
    material->staticFriction = staticFriction;
    material->bounciness = bounciness;
    return material;
}

}  // namespace engine
