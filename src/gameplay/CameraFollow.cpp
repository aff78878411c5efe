/*
 * Moves the camera by damped smoothing whose velocities persist in members between frames.
 * UpdateCam handles position and rotation and runs only when called with an anchor, while Update
 * handles the field of view by itself. OnResize recomputes the base that Update eases toward, and
 * the offset is added on top of it.
 */
#include "gameplay/CameraFollow.h"

#include "framework/TavHelper.h"

#include <engine/core/Time.h>
#include <engine/core/Transform.h>
#include <engine/render/Camera.h>

#include <algorithm>
#include <cmath>

void CameraFollow::Awake() {
    m_desiredPos = GetTransform().Position();
    engine::Camera* camera = GetComponent<engine::Camera>();
    m_cam = camera ? camera->RefAs<engine::Camera>() : engine::Ref<engine::Camera>();
    if (camera) m_orgFOV = camera->FieldOfView();
}

void CameraFollow::UpdateCam(const engine::Transform* cam, const CamOffset& camOffset, float speedFactor) {
    if (!cam) return;
    const float dt = engine::Time::DeltaTime();
    const float smoothTime = speedFactor * FOLLOW_TIME;
    engine::Transform& own = GetTransform();

    // The clock at 1 gives sin(0) and at 0 gives sin(pi), both no lift, so a bump starts and ends
    // level; at 0.5 the lift is the full m_shakeHeight.
    const float lift = std::sin((1 - m_shakeTimer) * engine::math::PI) * m_shakeHeight;
    m_desiredPos = cam->Position() + camOffset.Pos + engine::math::UP * lift;
    own.SetPosition(engine::math::SmoothDamp(own.Position(), m_desiredPos, m_vel, smoothTime, dt));

    // Both poses as signed angles, so that an anchor at 350 degrees is reached by turning -10.
    const engine::Vector3 current = Tav::TavHelper::GetNegativeAngle(own.EulerAngles());
    const engine::Vector3 target = Tav::TavHelper::GetNegativeAngle(cam->EulerAngles() + camOffset.Rot);
    engine::Vector3 eased;
    for (int i = 0; i < 3; ++i) {
        // Each Euler component has its own velocity, which must survive to the next frame for the
        // motion to stay smooth.
        eased[i] = engine::math::SmoothDamp(current[i], target[i], m_rotVel[i], smoothTime, dt);
    }
    own.SetEulerAngles(eased);

    // Lowered after use, so a bump's first frame starts from zero lift. With dt = 0.02 the clock
    // drops 0.2 a frame and the bump ends after five.
    m_shakeTimer = std::max(0.0f, m_shakeTimer - SHAKE_RATE * dt);
}

void CameraFollow::Update() {
    engine::Camera* camera = m_cam.Get();
    if (!camera) return;
    camera->SetFieldOfView(engine::math::SmoothDamp(camera->FieldOfView(), m_orgFOV + m_fovOffset, m_fovVel,
                                                    FOV_SMOOTH_TIME, engine::Time::DeltaTime()));
}

float CameraFollow::BaseFieldOfView(float aspect, float baseSize, float factor) {
    // With size 60 and factor 5, an aspect of 0.5 gives t of about 0.62 and a view of about 63.1
    // degrees. An aspect of 0.75 gives t = 1 in the wide branch, so 57.5.
    if (aspect <= REFERENCE_ASPECT) {
        const float t = engine::math::Clamp01((REFERENCE_ASPECT - aspect) / TALL_ASPECT_RANGE);
        return baseSize + t * factor;
    }
    const float t = engine::math::Clamp01((aspect - REFERENCE_ASPECT) / WIDE_ASPECT_RANGE);
    return baseSize - 0.5f * t * factor;
}

void CameraFollow::OnResize() {
    OnScreenResize::OnResize();
    engine::Camera* camera = m_cam.Get();
    if (!camera) return;
    // Sets the base at once, without m_fovOffset; Update then eases the offset back in.
    camera->SetFieldOfView(BaseFieldOfView(camera->Aspect(), m_baseSize, m_factor));
    m_orgFOV = camera->FieldOfView();
}
