#pragma once
// The layout of an interface element inside its parent's rectangle. It sits next to the object's Transform
// and writes the Transform's local position from the layout, so world-space queries agree with it; the
// local scale and rotation stay the Transform's own. Units are the canvas' units (screen pixels on an
// unscaled overlay canvas).

#include <engine/core/Component.h>
#include <engine/math/Math.h>

#include <array>
#include <string>

namespace engine {

class Camera;
class Canvas;

class RectTransform : public Component {
public:
    // A new object with a rectangle under parent (nullptr: a root).
    static RectTransform* Create(std::string name, Transform* parent = nullptr);

    Vector2 AnchorMin() const { return m_anchorMin; }  // normalised corner in the parent's rect
    void SetAnchorMin(Vector2 anchor);
    Vector2 AnchorMax() const { return m_anchorMax; }
    void SetAnchorMax(Vector2 anchor);
    void SetAnchors(Vector2 anchorMin, Vector2 anchorMax);  // both at once
    Vector2 Pivot() const { return m_pivot; }               // normalised point of the own rect it turns about
    void SetPivot(Vector2 pivot);
    Vector2 AnchoredPosition() const { return m_anchoredPosition; }  // the pivot relative to the anchors
    void SetAnchoredPosition(Vector2 position);
    Vector2 SizeDelta() const { return m_sizeDelta; }  // the size beyond the span of the anchors
    void SetSizeDelta(Vector2 size);
    // Fill the parent, the edges moved in by insetMin (left, bottom) and insetMax (right, top).
    void SetStretch(Vector2 insetMin = Vector2{0}, Vector2 insetMax = Vector2{0});
    void SetSizeWithCurrentAnchors(bool horizontal,
                                   float size);  // the rect's own width or height becomes size

    Rect GetRect() const;     // in local space: the pivot is the origin
    Rect ParentRect() const;  // the parent's rect in the parent's local space (the canvas' for the canvas)
    // World corners: bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> WorldCorners() const;
    void UpdateLayout();  // writes the local positions of this element's chain from the canvas down
    // Writes only this element's local position. It follows from the sizes above it, never from their
    // places, so a pass over every element of a canvas (the canvas' own layout) needs nothing more.
    void ApplyOwnLayout();

    Canvas* GetCanvas() const;  // the nearest enabled canvas at or above this object, or null

    // Where screen lands on the element's plane, in its local space; camera null means an overlay
    // (screen pixels are world units). False when the ray misses the plane.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen,
                                                   const Camera* camera, Vector2& local);
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screen,
                                                   const Camera* camera, Vector3& world);
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen,
                                             const Camera* camera);  // half-open, as Rect::Contains
    // The screen point (pixels, origin bottom left) a world point is seen at; camera null means an overlay,
    // where world units are screen pixels.
    static Vector2 WorldToScreenPoint(const Camera* camera, Vector3 world);

protected:
    void OnEnable() override;  // takes up the layout at once

private:
    void ApplyLayoutDown();  // this element and every element below it

    Vector2 m_anchorMin{0.5f};
    Vector2 m_anchorMax{0.5f};
    Vector2 m_pivot{0.5f};
    Vector2 m_anchoredPosition{0};
    Vector2 m_sizeDelta{100};
};

}  // namespace engine
