#pragma once
// A marker kept every frame at the middle of one screen edge, on the world plane z = 0, so that other
// objects can read its position to place themselves at that edge whatever the screen's aspect.

#include "framework/TavMarker.h"

#include <engine/core/Ref.h>
#include <engine/math/Math.h>

namespace engine {
class Camera;
class Transform;
}  // namespace engine

namespace Tav {

class TavScreenMarker : public TavMarker {
public:
    // The screen edge a marker keeps to.
    enum class Marker { Top = 0, Left = 1, Bottom = 2, Right = 3 };

    engine::Vector3 GetPos() const { return m_pos; }  // the position last computed
    void UpdateMarker();  // moves the marker to the middle of its edge and records the position

    Marker marker = Marker::Top;               // which edge, set on the scene
    engine::Ref<engine::Camera> m_camera;      // the camera whose screen the marker follows
    engine::Transform* m_transform = nullptr;  // own transform
    float m_zOffest = 10;                      // distance from the main camera to the plane z = 0
    engine::Vector3 m_pos{0};                  // the position last computed

protected:
    void Awake() override;       // takes the main camera, own transform and current position
    void Start() override;       // hides the renderer, takes the main camera again, places the marker
    void LateUpdate() override;  // places the marker after every frame's updates
};

}  // namespace Tav
