#pragma once
// Keeps a tool's handle leaning the same way on the screen wherever its tip is: to the right of the tip,
// a little below it and toward the viewer, but always out of the skin. The tip itself points into the
// surface under it, which turns with the nose's slope; a handle fixed to the tip would stand end-on over
// the left of the nose and hide the tip, and lie flat on the right.

#include <engine/core/Component.h>
#include <engine/math/Math.h>

namespace engine {
class Transform;
}

namespace Art {

class HandleLean : public engine::Component {
public:
    static constexpr float MIN_CLEARANCE = 0.3f;  // least cosine of the handle's angle to the skin's normal

    engine::Transform* m_surface = nullptr;  // its forward points into the skin under the tip
    // The handle's direction from the tip in the camera's frame (x right, y up, z forward).
    engine::Vector3 m_direction{0.6f, -0.2f, -0.77f};

protected:
    void LateUpdate() override;  // after the tool has put its tip on the surface this frame
};

}  // namespace Art
