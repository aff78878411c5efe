#pragma once
// Physics settings and queries. Bullet stays behind this header.

#include <engine/math/Math.h>

namespace engine {

class Physics {
public:
    static Vector3 Gravity();  // world gravity, (0, -9.81, 0) unless changed
    static void SetGravity(Vector3 gravity);
};

}  // namespace engine
