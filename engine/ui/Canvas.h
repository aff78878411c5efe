#pragma once
// The root of an interface: a rectangle the size of the screen that its elements are laid out in, drawn
// over the scene (overlay) or on a plane in front of a camera. Nested canvases draw with their parent
// unless they override the sorting. The canvas keeps the drawing data of its graphics: which ones are
// drawn and in which order (depth).
//
// World space of an overlay canvas is screen pixels (origin bottom left, z = 0); a camera canvas stands
// planeDistance in front of its camera, turned with it and scaled so that it fills the camera's view.

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/math/Math.h>

#include <vector>

namespace engine {

class Camera;
class Graphic;
class SceneObject;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };  // how a root canvas is placed

class Canvas : public Component {
public:
    Canvas();
    ~Canvas() override;

    RenderMode GetRenderMode() const { return m_renderMode; }
    void SetRenderMode(RenderMode mode) { m_renderMode = mode; }
    Camera* WorldCamera() const { return m_camera.Get(); }   // the camera of a camera canvas, or null
    void SetWorldCamera(Camera* camera);                     // null: a camera canvas acts as an overlay
    float PlaneDistance() const { return m_planeDistance; }  // world units in front of the camera
    void SetPlaneDistance(float distance) { m_planeDistance = distance; }
    int SortingOrder() const;  // own order, or the parent canvas' when nested
    void SetSortingOrder(int order) { m_sortingOrder = order; }  // higher draws later, on top
    int SortingLayerId() const { return m_sortingLayerId; }      // 0: the default layer
    void SetSortingLayerId(int id) { m_sortingLayerId = id; }
    bool OverrideSorting() const { return m_overrideSorting; }  // a nested canvas sorts on its own
    void SetOverrideSorting(bool overrideSorting) { m_overrideSorting = overrideSorting; }

    bool IsRootCanvas() const;    // no enabled canvas above this one
    Canvas* RootCanvas();         // the top enabled canvas of this one's tree
    bool SortsOnItsOwn() const;   // a root canvas, or a nested one that overrides sorting
    bool IsCameraCanvas() const;  // a root camera canvas with a camera (nested: the root's)
    Camera* EventCamera() const;  // the camera hits are tested with; null for an overlay
    Vector2 PixelSize() const;    // the screen, or the camera's pixel rectangle
    float ScaleFactor() const;    // canvas units to pixels, from a CanvasScaler or 1
    Vector2 Size() const;         // the canvas' rect size in its own units
    int RenderOrder() const { return m_renderOrder; }  // place in the drawing order at the last update

    // Graphics this canvas draws, in drawing order (depth ascending), as of the last update.
    const std::vector<Graphic*>& Graphics() const { return m_graphics; }

    // Lays out every canvas (canvas placement, element positions) and renumbers drawing depth. The
    // event system runs it every frame before hit tests; call it after building an interface to read
    // depths without running a frame.
    static void ForceUpdateCanvases();
    // The first enabled canvas among the object's components, or null. Cheap for the many objects that
    // carry no canvas: the layout asks it for every element and every parent it walks through.
    static Canvas* EnabledOn(const SceneObject& object);
    static std::vector<Canvas*> SortedCanvases();  // canvases that sort on their own, in drawing order
    static void SortedCanvases(std::vector<Canvas*>& sorted);  // the same into sorted, its storage kept

    void PlaceRoot();  // moves a root canvas' Transform where its render mode puts it

private:
    friend class Graphic;
    void ForgetGraphic(const Graphic* graphic);

    RenderMode m_renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> m_camera;
    float m_planeDistance = 100;
    int m_sortingOrder = 0;
    int m_sortingLayerId = 0;
    bool m_overrideSorting = false;
    int m_renderOrder = 0;
    std::vector<Graphic*> m_graphics;
};

// How a canvas maps its units to screen pixels. Without one a canvas unit is a pixel.
class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    // How screen size scaling fits the reference to a screen of another shape: a blend of the width and
    // height ratios, the whole reference always on screen (Expand), or the screen always filled (Shrink).
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

    ScaleMode GetScaleMode() const { return m_scaleMode; }
    void SetScaleMode(ScaleMode mode) { m_scaleMode = mode; }
    float ScaleFactor() const { return m_scaleFactor; }  // constant pixel size: pixels per canvas unit
    void SetScaleFactor(float factor);                   // values at or below 0, and NaN, become 1
    Vector2 ReferenceResolution() const { return m_referenceResolution; }  // the authored screen
    void SetReferenceResolution(Vector2 resolution) { m_referenceResolution = resolution; }
    float MatchWidthOrHeight() const { return m_match; }  // 0 follows the width, 1 the height
    void SetMatchWidthOrHeight(float match);              // clamped to [0, 1]
    ScreenMatchMode GetScreenMatchMode() const { return m_screenMatchMode; }
    void SetScreenMatchMode(ScreenMatchMode mode) { m_screenMatchMode = mode; }

    // Pixels per canvas unit for a screen of that size; with screen size scaling the width and height
    // ratios are blended in log space, so an authored 1080 × 1920 shows the same on any portrait phone.
    float ComputeScaleFactor(Vector2 pixelSize) const;

private:
    ScaleMode m_scaleMode = ScaleMode::ConstantPixelSize;
    float m_scaleFactor = 1;
    Vector2 m_referenceResolution{1080, 1920};
    float m_match = 0;
    ScreenMatchMode m_screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
};

}  // namespace engine
