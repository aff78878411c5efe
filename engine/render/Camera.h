#pragma once
// A camera: how the world is projected onto the screen, and the conversions between world, viewport
// (0 to 1 across the camera's rectangle) and screen (pixels, origin bottom left) that gameplay uses.
// The camera looks along its object's local +z with +y up, in the engine's left-handed frame.

#include <engine/core/Component.h>
#include <engine/math/Math.h>

#include <cstdint>

namespace engine {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };  // what is drawn before the scene

class Camera : public Component {
public:
    static constexpr const char* MAIN_CAMERA_TAG = "MainCamera";  // the tag that makes a camera the main one

    Camera();
    ~Camera() override;

    static Camera* Main();  // the first enabled camera on an active object tagged "MainCamera", or null

    float FieldOfView() const { return m_fieldOfView; }  // vertical, degrees
    void SetFieldOfView(float degrees);                  // kept within (0, 180)
    float Aspect() const;                                // width / height of the pixel rectangle unless set
    void SetAspect(float aspect);                        // fixes the aspect; 0 or less follows the screen
    void ResetAspect() { m_aspect = 0; }
    float NearClipPlane() const { return m_near; }
    void SetNearClipPlane(float distance) { m_near = distance; }
    float FarClipPlane() const { return m_far; }
    void SetFarClipPlane(float distance) { m_far = distance; }
    bool Orthographic() const { return m_orthographic; }
    void SetOrthographic(bool orthographic) { m_orthographic = orthographic; }
    float OrthographicSize() const { return m_orthographicSize; }  // half the view's height, world units
    void SetOrthographicSize(float size) { m_orthographicSize = size; }
    float Depth() const { return m_depth; }  // cameras draw in ascending depth
    void SetDepth(float depth) { m_depth = depth; }
    uint32_t CullingMask() const { return m_cullingMask; }  // bit n set: objects on layer n are drawn
    void SetCullingMask(uint32_t mask) { m_cullingMask = mask; }
    bool SeesLayer(int layer) const;  // layer in [0, 31] and its bit set
    CameraClearFlags ClearFlags() const { return m_clearFlags; }
    void SetClearFlags(CameraClearFlags flags) { m_clearFlags = flags; }
    Color BackgroundColor() const { return m_backgroundColor; }  // the clear colour
    void SetBackgroundColor(Color c) { m_backgroundColor = c; }
    Rect ViewportRect() const { return m_viewportRect; }  // normalised part of the screen; (0, 0, 1, 1)
    void SetViewportRect(Rect rect) { m_viewportRect = rect; }
    Rect PixelRect() const;  // the viewport rectangle in screen pixels
    float PixelWidth() const { return PixelRect().width; }
    float PixelHeight() const { return PixelRect().height; }

    Matrix4 WorldToCameraMatrix() const;  // world to the camera's frame (+z forward), scale ignored
    Matrix4 CameraToWorldMatrix() const;
    Matrix4 ProjectionMatrix() const;  // camera frame to clip space, depth −1 at near to 1 at far

    Vector3 WorldToViewportPoint(Vector3 world) const;      // z = distance along the camera's forward
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;   // z = distance along the camera's forward
    Vector3 WorldToScreenPoint(Vector3 world) const;        // pixels; z = distance along the forward
    Vector3 ScreenToWorldPoint(Vector3 screen) const;       // pixels; z = distance along the forward
    Vector3 ScreenToViewportPoint(Vector3 screen) const;    // z kept
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;  // z kept
    Ray ViewportPointToRay(Vector3 viewport) const;  // from the near plane through the point; z ignored
    Ray ScreenPointToRay(Vector3 screen) const;      // from the near plane through the pixel; z ignored

private:
    Vector3 ViewportToCamera(Vector2 viewport, float depth) const;  // a point in the camera's frame

    float m_fieldOfView = 60;
    float m_aspect = 0;  // 0: from the pixel rectangle
    float m_near = 0.3f;
    float m_far = 1000;
    bool m_orthographic = false;
    float m_orthographicSize = 5;
    float m_depth = 0;
    uint32_t m_cullingMask = 0xFFFFFFFFu;
    CameraClearFlags m_clearFlags = CameraClearFlags::Skybox;
    Color m_backgroundColor{0.19f, 0.30f, 0.47f, 0};
    Rect m_viewportRect{0, 0, 1, 1};
};

}  // namespace engine
