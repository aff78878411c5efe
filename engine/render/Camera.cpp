/*
 * Converts points between world, viewport and screen, and keeps the list of live cameras that Main
 * searches. Screen points pass through PixelRect to the viewport, then through ViewportToCamera
 * and the camera's matrix to the world; WorldToViewportPoint goes the other way. These conversions
 * work from the field of view or orthographic size directly, not from ProjectionMatrix, so a
 * change to the projection has to be made in both.
 */
#include "engine/render/Camera.h"

#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {

// Built on first use, so a camera constructed during static initialisation still finds it. The
// pointers don't own their cameras; the constructor adds each one and the destructor removes it.
std::vector<Camera*>& Registry() {
    static std::vector<Camera*> cameras;
    return cameras;
}

// Keeps a divisor away from zero without changing its sign, so points in the camera's plane stay finite.
float SafeDivisor(float w) {
    constexpr float TINY = 1e-7f;
    if (std::fabs(w) >= TINY) return w;
    return w < 0 ? -TINY : TINY;
}

}  // namespace

Camera::Camera() { Registry().push_back(this); }

Camera::~Camera() {
    std::vector<Camera*>& all = Registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// Cameras are searched in the order they were constructed, so the oldest one that qualifies wins.
Camera* Camera::Main() {
    for (Camera* camera : Registry()) {
        if (camera->IsActiveAndEnabled() && !camera->IsDestroyPending() &&
            camera->Object().Tag() == MAIN_CAMERA_TAG) {
            return camera;
        }
    }
    return nullptr;
}

// NaN and infinity keep the old angle. The limits hold the half angle below 90 degrees, where its
// tangent would blow up, and above 0, where it would vanish as a divisor.
void Camera::SetFieldOfView(float degrees) {
    if (!std::isfinite(degrees)) return;
    m_fieldOfView = math::Clamp(degrees, 1e-5f, 179.0f);
}

float Camera::Aspect() const {
    if (m_aspect > 0) return m_aspect;
    const Rect r = PixelRect();
    // An empty rectangle, as with a window of no size, gives 1 so that the projections don't
    // divide by zero.
    return r.height > 0 && r.width > 0 ? r.width / r.height : 1.0f;
}

void Camera::SetAspect(float aspect) { m_aspect = std::isfinite(aspect) && aspect > 0 ? aspect : 0; }

bool Camera::SeesLayer(int layer) const {
    // The range is tested before the shift, because shifting a 32-bit value by 32 or more is
    // undefined.
    return layer >= 0 && layer < 32 && (m_cullingMask & (1u << static_cast<unsigned>(layer))) != 0;
}

Rect Camera::PixelRect() const {
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    const Rect v = m_viewportRect;
    // The part of the rectangle that lies on the screen, as the window would clip it.
    const float x0 = math::Clamp01(v.x), y0 = math::Clamp01(v.y);
    // Both edges are clamped rather than the width: x = -0.25 with width 0.75 on an 800-pixel
    // screen covers 0 to 0.5, so 400 pixels.
    const float x1 = math::Clamp01(v.x + v.width), y1 = math::Clamp01(v.y + v.height);
    return Rect{x0 * w, y0 * h, std::max(x1 - x0, 0.0f) * w, std::max(y1 - y0, 0.0f) * h};
}

Matrix4 Camera::CameraToWorldMatrix() const {
    const Transform& t = GetTransform();
    // Scale is fixed at 1 so that a scaled object doesn't stretch depths and distances in the
    // camera's frame.
    return math::TRS(t.Position(), t.Rotation(), Vector3{1});
}

Matrix4 Camera::WorldToCameraMatrix() const { return glm::inverse(CameraToWorldMatrix()); }

Matrix4 Camera::ProjectionMatrix() const {
    const float aspect = Aspect();
    if (m_orthographic) {
        const float h = m_orthographicSize, w = h * aspect;
        return glm::orthoLH_NO(-w, w, -h, h, m_near, m_far);
    }
    return glm::perspectiveLH_NO(m_fieldOfView * math::DEG2RAD, aspect, m_near, m_far);
}

// With a 90 degree field of view and aspect 1, the camera-frame point (2, 0, 4) gives nx = 2 / 4 =
// 0.5 and viewport x = 0.75. The returned z is the true depth, not the adjusted divisor, so it is
// negative behind the camera, where perspective x and y come out mirrored.
Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Vector3 p = Vector3(WorldToCameraMatrix() * Vector4(world, 1));
    const float aspect = Aspect();
    float nx, ny;
    if (m_orthographic) {
        nx = p.x / (m_orthographicSize * aspect);
        ny = p.y / m_orthographicSize;
    } else {
        const float tanHalf = std::tan(m_fieldOfView * 0.5f * math::DEG2RAD);
        const float z = SafeDivisor(p.z);
        nx = p.x / (z * tanHalf * aspect);
        ny = p.y / (z * tanHalf);
    }
    return {0.5f + 0.5f * nx, 0.5f + 0.5f * ny, p.z};
}

// Inverse of the projection in WorldToViewportPoint: in the same 90 degree view, x = 0.75 at depth
// 4 returns to 2. In perspective, depth 0 collapses every viewport point onto the camera's
// position.
Vector3 Camera::ViewportToCamera(Vector2 viewport, float depth) const {
    const float nx = viewport.x * 2 - 1, ny = viewport.y * 2 - 1;
    const float aspect = Aspect();
    if (m_orthographic) return {nx * m_orthographicSize * aspect, ny * m_orthographicSize, depth};
    const float tanHalf = std::tan(m_fieldOfView * 0.5f * math::DEG2RAD);
    return {nx * depth * tanHalf * aspect, ny * depth * tanHalf, depth};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    const Vector3 p = ViewportToCamera(Vector2(viewport), viewport.z);
    return Vector3(CameraToWorldMatrix() * Vector4(p, 1));
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
    const Rect r = PixelRect();
    const float w = r.width > 0 ? r.width : 1, h = r.height > 0 ? r.height : 1;
    return {(screen.x - r.x) / w, (screen.y - r.y) / h, screen.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
    const Rect r = PixelRect();
    return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
    const Matrix4 toWorld = CameraToWorldMatrix();
    const Vector3 nearPoint = ViewportToCamera(Vector2(viewport), m_near);
    const Vector3 origin = Vector3(toWorld * Vector4(nearPoint, 1));
    // Perspective rays fan out from the camera's position; orthographic ones all run along the forward.
    const Vector3 localDirection = m_orthographic ? math::FORWARD : ViewportToCamera(Vector2(viewport), 1);
    // A w of 0 leaves out the camera's position, so the direction is only rotated.
    const Vector3 direction = Vector3(toWorld * Vector4(localDirection, 0));
    return Ray(origin, direction);
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

}  // namespace engine
