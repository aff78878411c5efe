/*
 * Computes element rectangles from anchors, pivot and size delta, and writes the resulting pivot
 * position into the Transform. Sizes are not stored: GetRect and ParentRect call each other up the
 * hierarchy until a root canvas, or a parent without a rectangle, ends the chain. Layout setters
 * push positions down through ApplyLayoutDown, while UpdateLayout refreshes the chain above before
 * the element itself. The screen-point queries refresh that chain first, then intersect a ray with
 * the element's plane.
 */
#include "engine/ui/RectTransform.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/render/Camera.h>
#include <engine/ui/Canvas.h>

#include <cmath>

namespace engine {

namespace {

Canvas* RootCanvasOn(const SceneObject& object) {
    Canvas* canvas = Canvas::EnabledOn(object);
    return canvas && canvas->IsRootCanvas() ? canvas : nullptr;
}

// The origin is the middle, so an object carrying a root canvas ignores its own anchors, pivot and
// size delta.
Rect CenteredRect(Vector2 size) { return Rect{-size.x * 0.5f, -size.y * 0.5f, size.x, size.y}; }

}  // namespace

RectTransform* RectTransform::Create(std::string name, Transform* parent) {
    return engine::CreateObject(std::move(name), parent)->AddComponent<RectTransform>();
}

void RectTransform::SetAnchorMin(Vector2 anchor) {
    m_anchorMin = anchor;
    ApplyLayoutDown();
}

void RectTransform::SetAnchorMax(Vector2 anchor) {
    m_anchorMax = anchor;
    ApplyLayoutDown();
}

void RectTransform::SetAnchors(Vector2 anchorMin, Vector2 anchorMax) {
    m_anchorMin = anchorMin;
    m_anchorMax = anchorMax;
    ApplyLayoutDown();
}

void RectTransform::SetPivot(Vector2 pivot) {
    m_pivot = pivot;
    ApplyLayoutDown();
}

void RectTransform::SetAnchoredPosition(Vector2 position) {
    m_anchoredPosition = position;
    ApplyLayoutDown();
}

void RectTransform::SetSizeDelta(Vector2 size) {
    m_sizeDelta = size;
    ApplyLayoutDown();
}

void RectTransform::SetStretch(Vector2 insetMin, Vector2 insetMax) {
    m_anchorMin = Vector2{0};
    m_anchorMax = Vector2{1};
    // With insets (10, 20) and (30, 40) and pivot 0.5, the size delta is (-40, -60) and the
    // position (-10, -10). In a parent 200 wide the element is 160 wide, running from 10 past the
    // left edge to 30 short of the right.
    m_sizeDelta = -(insetMin + insetMax);
    m_anchoredPosition = insetMin + m_sizeDelta * m_pivot;
    ApplyLayoutDown();
}

void RectTransform::SetSizeWithCurrentAnchors(bool horizontal, float size) {
    const Rect parent = ParentRect();
    const int axis = horizontal ? 0 : 1;
    const float parentSize = horizontal ? parent.width : parent.height;
    // The anchors already contribute their share of the parent, so only the rest is stored: 150
    // wanted across a fully spanned 200 gives -50.
    m_sizeDelta[axis] = size - parentSize * (m_anchorMax[axis] - m_anchorMin[axis]);
    ApplyLayoutDown();
}

Rect RectTransform::ParentRect() const {
    if (Canvas* canvas = RootCanvasOn(Object())) return CenteredRect(canvas->Size());
    const Transform* parent = GetTransform().Parent();
    // Without a parent the rectangle is empty, so the size delta alone decides the element's size.
    if (!parent) return Rect{};
    if (const RectTransform* rect = parent->Object().GetComponent<RectTransform>()) return rect->GetRect();
    if (Canvas* canvas = RootCanvasOn(parent->Object())) return CenteredRect(canvas->Size());
    return Rect{};
}

Rect RectTransform::GetRect() const {
    if (Canvas* canvas = RootCanvasOn(Object())) return CenteredRect(canvas->Size());
    const Rect parent = ParentRect();
    const Vector2 size = Vector2{parent.width, parent.height} * (m_anchorMax - m_anchorMin) + m_sizeDelta;
    return Rect{-m_pivot.x * size.x, -m_pivot.y * size.y, size.x, size.y};
}

std::array<Vector3, 4> RectTransform::WorldCorners() const {
    // World corners depend on the local positions of the whole chain, which may lag behind a
    // change of canvas size, so they are rewritten before being read.
    const_cast<RectTransform*>(this)->UpdateLayout();
    const Rect r = GetRect();
    const Transform& t = GetTransform();
    return {t.TransformPoint({r.x, r.y, 0}), t.TransformPoint({r.x, r.y + r.height, 0}),
            t.TransformPoint({r.x + r.width, r.y + r.height, 0}), t.TransformPoint({r.x + r.width, r.y, 0})};
}

void RectTransform::UpdateLayout() {
    // The chain above first, from the canvas down; recursion rather than a list, as this runs every frame.
    if (!RootCanvasOn(Object())) {
        if (const Transform* parent = GetTransform().Parent()) {
            if (RectTransform* above = parent->Object().GetComponent<RectTransform>())
                above->UpdateLayout();
            else if (Canvas* canvas = RootCanvasOn(parent->Object()))
                canvas->PlaceRoot();
        }
    }
    ApplyOwnLayout();
}

Canvas* RectTransform::GetCanvas() const {
    for (const Transform* t = &GetTransform(); t; t = t->Parent()) {
        if (Canvas* canvas = Canvas::EnabledOn(t->Object())) return canvas;
    }
    return nullptr;
}

void RectTransform::OnEnable() { UpdateLayout(); }

void RectTransform::ApplyOwnLayout() {
    if (Canvas* canvas = RootCanvasOn(Object())) {
        canvas->PlaceRoot();
        return;
    }
    const Rect parent = ParentRect();
    // The point between the anchors is chosen by the element's own pivot. In a 200 wide parent
    // with a centred pivot, both anchors at 1 and an anchored position of -20 give x = -100 + 200
    // - 20 = 80.
    const Vector2 anchorAtPivot = m_anchorMin + (m_anchorMax - m_anchorMin) * m_pivot;
    const Vector2 position =
        parent.Min() + Vector2{parent.width, parent.height} * anchorAtPivot + m_anchoredPosition;
    Transform& t = GetTransform();
    const Vector3 current = t.LocalPosition();
    // Layout owns x and y only; z is carried over, and an unchanged position is not written again.
    if (current.x != position.x || current.y != position.y)
        t.SetLocalPosition({position.x, position.y, current.z});
}

void RectTransform::ApplyLayoutDown() {
    ApplyOwnLayout();
    // Children are sized from this rectangle, so a change here can move them. The descent stops at
    // a child without a RectTransform.
    for (Transform* child : GetTransform().Children()) {
        if (RectTransform* rect = child->Object().GetComponent<RectTransform>()) rect->ApplyLayoutDown();
    }
}

bool RectTransform::ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screen,
                                                       const Camera* camera, Vector3& world) {
    const_cast<RectTransform&>(rect).UpdateLayout();
    const Transform& t = rect.GetTransform();
    const Vector3 normal = t.Forward();
    Vector3 origin{screen.x, screen.y, 0};
    Vector3 direction = math::FORWARD;
    if (camera) {
        const Ray ray = camera->ScreenPointToRay({screen.x, screen.y, 0});
        origin = ray.origin;
        direction = ray.direction;
    }
    const float denominator = glm::dot(normal, direction);
    // The ray runs almost parallel to the plane, so the division would blow up. On failure world
    // is left unwritten.
    if (std::fabs(denominator) < 1e-6f) return false;
    const float along = glm::dot(normal, t.Position() - origin) / denominator;
    // On an overlay the ray starts at z = 0 merely by convention, so a negative distance is still
    // a hit.
    if (camera && along < 0) return false;  // the plane is behind the camera
    world = origin + direction * along;
    return true;
}

bool RectTransform::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen,
                                                       const Camera* camera, Vector2& local) {
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screen, camera, world)) return false;
    const Vector3 p = rect.GetTransform().InverseTransformPoint(world);
    local = {p.x, p.y};
    return true;
}

bool RectTransform::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen,
                                                 const Camera* camera) {
    Vector2 local;
    // A missed plane short-circuits, so the unset local point is never tested.
    return ScreenPointToLocalPointInRectangle(rect, screen, camera, local) && rect.GetRect().Contains(local);
}

Vector2 RectTransform::WorldToScreenPoint(const Camera* camera, Vector3 world) {
    if (!camera) return {world.x, world.y};
    const Vector3 screen = camera->WorldToScreenPoint(world);
    return {screen.x, screen.y};
}

}  // namespace engine
