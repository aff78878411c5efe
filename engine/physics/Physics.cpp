#include "engine/physics/Physics.h"

namespace engine {
namespace {

Vector3 g_gravity{0, -9.81f, 0};

}  // namespace

Vector3 Physics::Gravity() { return g_gravity; }
void Physics::SetGravity(Vector3 gravity) { g_gravity = gravity; }

}  // namespace engine
