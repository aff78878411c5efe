#pragma once
// The fluid effect that goes with a painted surface. Only its texture size is read: it tells how many pixels
// per side a coverage read-back of the paint texture takes.

#include <engine/core/Component.h>

namespace engine {

class PaintFluid : public Component {
public:
    int createTextureSize = 256;  // pixels per side of the effect's textures and of a read-back copy
};

}  // namespace engine
