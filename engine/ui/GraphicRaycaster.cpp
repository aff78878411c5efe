/*
 * Finds which graphics of the canvas on the same object lie under the pointer and appends them as
 * hits. A first pass filters the canvas' drawing list by flags, rectangle and the graphic's own
 * test; a second drops those that face away, lie behind the camera or are blocked by a collider,
 * and works out distance and world point. Without an enabled canvas it adds nothing.
 */
#include "engine/ui/GraphicRaycaster.h"

#include <engine/core/Input.h>
#include <engine/physics/Physics.h>
#include <engine/render/Camera.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/Graphic.h>
#include <engine/ui/RectTransform.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace engine {

Canvas* GraphicRaycaster::GetCanvas() const {
    Canvas* canvas = GetComponent<Canvas>();
    return canvas && canvas->IsEnabled() ? canvas : nullptr;
}

Camera* GraphicRaycaster::EventCamera() const {
    const Canvas* canvas = GetCanvas();
    return canvas ? canvas->EventCamera() : nullptr;
}

int GraphicRaycaster::SortOrderPriority() const {
    const Canvas* canvas = GetCanvas();
    // A camera canvas reports the base value INT_MIN, so overlays outrank it. Between camera
    // canvases the event system goes on to camera depth, sorting layer and order.
    return canvas && !canvas->IsCameraCanvas() ? canvas->SortingOrder() : BaseRaycaster::SortOrderPriority();
}

int GraphicRaycaster::RenderOrderPriority() const {
    const Canvas* canvas = GetCanvas();
    return canvas && !canvas->IsCameraCanvas() ? canvas->RenderOrder() : BaseRaycaster::RenderOrderPriority();
}

void GraphicRaycaster::RaycastGraphics(const Canvas& canvas, const Camera* eventCamera, Vector2 screenPoint,
                                       std::vector<Graphic*>& hits) {
    hits.clear();
    for (Graphic* graphic : canvas.Graphics()) {
        if (graphic->Depth() == Graphic::NOT_DRAWN || !graphic->RaycastTarget()) continue;
        if (!graphic->IsActiveAndEnabled() || graphic->IsDestroyPending()) continue;
        const RectTransform* rect = graphic->GetRectTransform();
        if (!rect || !RectTransform::RectangleContainsScreenPoint(*rect, screenPoint, eventCamera)) continue;
        if (!graphic->Raycast(screenPoint, eventCamera)) continue;
        hits.push_back(graphic);
    }
    // The drawing list runs from back to front; hits are wanted topmost first.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Graphic* a, const Graphic* b) { return a->Depth() > b->Depth(); });
}

void GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
    const Canvas* canvas = GetCanvas();
    if (!canvas) return;
    const Camera* camera = EventCamera();
    const Vector2 position = eventData.position;
    const Rect area =
        camera ? camera->PixelRect()
               : Rect{0, 0, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
    // The edges count as inside. For a camera that covers part of the screen, a pointer elsewhere
    // cannot hit its canvas.
    if (position.x < area.x || position.y < area.y || position.x > area.x + area.width ||
        position.y > area.y + area.height) {
        return;
    }
    Ray ray;
    // Stays at FLT_MAX when no collider is in the way, so that the distance test below drops
    // nothing.
    float blockedAt = FLT_MAX;
    if (camera) {
        ray = camera->ScreenPointToRay({position.x, position.y, 0});
        if (m_blocking == BlockingObjects::ThreeD) {
            RaycastHit hit;
            const float range = camera->FarClipPlane() - camera->NearClipPlane();
            if (Physics::Raycast(ray, hit, range, m_blockingMask)) blockedAt = hit.distance;
        }
    }
    RaycastGraphics(*canvas, camera, position, m_scratch);
    const Vector3 viewForward = camera ? camera->GetTransform().Forward() : math::FORWARD;
    for (Graphic* graphic : m_scratch) {
        const Transform& t = graphic->GetTransform();
        const Vector3 facing = t.Forward();
        // A dot product of 0 or less means the element is edge-on to the view or turned away from
        // it.
        if (m_ignoreReversed && glm::dot(viewForward, facing) <= 0) continue;
        float distance = 0;
        Vector3 world{position.x, position.y, t.Position().z};
        if (camera) {
            const float denominator = glm::dot(facing, ray.direction);
            // A ray almost parallel to the element's plane has no usable crossing, and the
            // division below would blow up.
            if (std::fabs(denominator) < 1e-6f) continue;
            // Distance along the ray to the element's plane. With the plane 10 units ahead and
            // facing (0, 0, 1), a ray along (0, 0, 1) gives 10 / 1 = 10, and one along (0.6, 0,
            // 0.8) gives 10 / 0.8 = 12.5.
            distance = glm::dot(facing, t.Position() - ray.origin) / denominator;
            if (distance < 0) continue;
            world = ray.GetPoint(distance);
        } else {
            RectTransform::ScreenPointToWorldPointInRectangle(*graphic->GetRectTransform(), position, nullptr,
                                                              world);
        }
        // Both distances run along the same ray. A collider at 8 hides a graphic at 10, and at
        // equal distance the collider wins. Overlay hits have distance 0 and no blocker, so they
        // pass.
        if (distance >= blockedAt) continue;
        RaycastResult result;
        result.gameObject = &graphic->Object();
        result.module = this;
        result.distance = distance;
        // The list is shared by the raycasters asked in one call, so the index counts on from the
        // hits of earlier ones.
        result.index = static_cast<int>(results.size());
        result.depth = graphic->Depth();
        result.sortingLayer = canvas->SortingLayerId();
        result.sortingOrder = canvas->SortingOrder();
        result.screenPosition = position;
        result.worldPosition = world;
        result.worldNormal = -facing;
        results.push_back(result);
    }
}

}  // namespace engine
