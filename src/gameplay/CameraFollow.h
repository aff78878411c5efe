#pragma once
// The game camera: eases toward the anchor pose the level gives it every frame, fits its field of view
// to the screen's aspect plus the level's squeeze offset, and gives a short upward bump on request.

#include "framework/OnScreenResize.h"

#include <engine/core/Ref.h>
#include <engine/math/Math.h>

namespace engine {
class Camera;
class Transform;
}  // namespace engine

class CameraFollow : public Tav::OnScreenResize {
public:
    // A displacement of the anchor pose; the level owns one and passes it with every anchor.
    struct CamOffset {
        engine::Vector3 Pos{0};  // added to the anchor's world position
        engine::Vector3 Rot{0};  // added to the anchor's Euler angles, degrees
    };

    static constexpr float REFERENCE_ASPECT = 0.5625f;       // 9:16, where the field of view is m_baseSize
    static constexpr float TALL_ASPECT_RANGE = 0.10044643f;  // taller by this much: widened by m_factor
    static constexpr float WIDE_ASPECT_RANGE = 0.1875f;      // wider by this much: narrowed by m_factor / 2
    static constexpr float FOLLOW_TIME = 0.25f;              // smoothing time per unit of speed factor, s
    static constexpr float FOV_SMOOTH_TIME = 0.1f;           // smoothing time of the field of view, s
    static constexpr float SHAKE_HEIGHT = 0.05f;             // lift at the middle of a bump, world units
    static constexpr float SHAKE_RATE = 10;                  // bump clock fall per second: a bump is 0.1 s

    // Eases toward the anchor cam displaced by camOffset; call once a frame. A smaller speedFactor
    // follows more tightly. Nothing happens without an anchor.
    void UpdateCam(const engine::Transform* cam, const CamOffset& camOffset, float speedFactor);
    void Shake() { m_shakeTimer = 1; }  // starts a bump
    void OnResize() override;           // records the size and refits the base field of view
    static float BaseFieldOfView(float aspect, float baseSize, float factor);  // the fit for an aspect

    engine::Vector3 m_desiredPos{0};    // the position being eased toward
    engine::Vector3 m_vel{0};           // velocity of the position smoothing
    engine::Vector3 m_rotVel{0};        // velocity of the rotation smoothing, per Euler component
    float m_orgFOV = 60;                // base field of view, degrees; refitted on every resize
    float m_fovVel = 0;                 // velocity of the field-of-view smoothing
    float m_fovOffset = 0;              // added to the base, degrees; written by the level
    float m_shakeTimer = 0;             // bump clock: 1 at a bump, falling to 0
    engine::Ref<engine::Camera> m_cam;  // the camera on the same object
    float m_baseSize = 60;              // field of view at 9:16, degrees
    float m_factor = 5;                 // field-of-view change across the aspect range, degrees
    float m_shakeHeight = SHAKE_HEIGHT;  // lift at the middle of a bump; a scene smaller than usual sets less

protected:
    void Awake() override;   // takes own position, camera and its field of view
    void Update() override;  // eases the field of view toward the base plus the offset
};
