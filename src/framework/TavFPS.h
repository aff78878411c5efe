#pragma once
// A frame-rate label for development. It switches its object off when created; a developer who
// activates the object again sees the smoothed frame rate.

#include <engine/core/Component.h>
#include <engine/core/Ref.h>

namespace engine {
class Label;
}

namespace Tav {

class TavFPS : public engine::Component {
public:
    static constexpr float SMOOTHING = 0.1f;  // weight of the newest frame in the averaged frame time

    engine::Ref<engine::Label> fpsText;  // the label that shows the rate, set on the scene
    float deltaTime = 0;                 // averaged frame time, seconds

protected:
    void Awake() override;   // deactivates its own object
    void Update() override;  // averages the frame time and shows the rate it gives
};

}  // namespace Tav
