#pragma once
// Base of everything an interface canvas draws: a colour, whether it can be hit, and its depth (drawing
// order within its canvas, which is hierarchy order: parents before children, earlier siblings first).
// A graphic needs a RectTransform on its object to have a rectangle; without one it is never hit.

#include <engine/core/Component.h>
#include <engine/math/Math.h>

#include <vector>

namespace engine {

class Camera;
class Canvas;
class RectTransform;

class Graphic : public Component {
public:
    static constexpr int NOT_DRAWN = -1;  // the depth of a graphic no canvas draws

    Graphic();
    ~Graphic() override;

    Color GetColor() const { return m_color; }              // white unless set
    void SetColor(Color color) { m_color = color; }         // alpha fades it
    bool RaycastTarget() const { return m_raycastTarget; }  // false: never hit, whatever is above it
    void SetRaycastTarget(bool target) { m_raycastTarget = target; }
    int Depth() const { return m_depth; }     // as of the canvases' last update; NOT_DRAWN when not drawn
    Canvas* GetCanvas() const;                // the nearest enabled canvas at or above, or null
    RectTransform* GetRectTransform() const;  // on the same object, or null
    Color DrawColor() const;  // the colour with its alpha multiplied by the effective canvas-group alpha

    // This graphic's own filter of a pointer already inside its rect: canvas groups that let hits through
    // reject it. Derived graphics may refuse more (transparent parts).
    virtual bool Raycast(Vector2 screenPoint, const Camera* eventCamera) const;

    static const std::vector<Graphic*>& All();  // every live graphic, in creation order

private:
    friend class Canvas;
    Color m_color = Color::White();
    bool m_raycastTarget = true;
    int m_depth = NOT_DRAWN;
    Canvas* m_drawnBy = nullptr;  // the canvas whose list holds it, as of the last update
};

}  // namespace engine
