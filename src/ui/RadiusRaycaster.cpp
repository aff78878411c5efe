/*
 * Finds the element under a pointer while letting near misses count, by testing rectangles that
 * are grown for a moment. Casters join the RadiusRaycastHandler when enabled; its Raycast asks
 * each listed caster through RaycastManual, sorts the answers with RadiusRaycasterResult::Compare
 * and appends the best one. Within a canvas, the static search collects candidates in
 * s_SortedGraphics, sorts them with CompareGraphics and passes on the first. When no handler
 * exists, a caster registers with the event system and answers by itself.
 */
#include "ui/RadiusRaycaster.h"

#include <engine/core/Input.h>
#include <engine/core/SceneObject.h>
#include <engine/core/StableSort.h>
#include <engine/core/Transform.h>
#include <engine/physics/Physics.h>
#include <engine/render/Camera.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/Graphic.h>
#include <engine/ui/RectTransform.h>

#include <algorithm>
#include <climits>
#include <limits>

namespace {

constexpr float FAR_MEASURE = 1000000;  // the measure of an axis the pointer is far from

// Four amounts a rectangle is grown by: left, top, right, bottom.
struct Grow {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool IsZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

// Grows an element's rectangle for the duration of one test and restores it when it goes.
class ScopedGrow {
public:
    // Shifts the position as well as the size, so that each side moves out by its own amount
    // whatever the pivot. With pivot 0.5, left 10 and right 30, the width grows by 40, which alone
    // moves both sides by 20; the shift of 0.5 * 30 - 0.5 * 10 = 10 turns that into 10 on the left
    // and 30 on the right.
    ScopedGrow(engine::RectTransform* rect, Grow grow) : m_rect(rect) {
        if (!m_rect || grow.IsZero()) {
            m_rect = nullptr;
            return;
        }
        m_position = m_rect->AnchoredPosition();
        m_size = m_rect->SizeDelta();
        const engine::Vector2 pivot = m_rect->Pivot();
        const engine::Transform& t = m_rect->GetTransform();
        const engine::Vector3 scale = t.LocalScale();
        const float alongRight = pivot.x * grow.right - (1 - pivot.x) * grow.left;
        const float alongUp = pivot.y * grow.top - (1 - pivot.y) * grow.bottom;
        // The shift follows the element's own axes and scale, so that a turned or scaled element
        // also grows on the intended sides.
        const engine::Vector3 right = t.Right() * (alongRight * scale.x);
        const engine::Vector3 up = t.Up() * (alongUp * scale.y);
        m_rect->SetAnchoredPosition(m_position + engine::Vector2{right.x + up.x, right.y + up.y});
        m_rect->SetSizeDelta(m_size + engine::Vector2{grow.left + grow.right, grow.top + grow.bottom});
    }
    ~ScopedGrow() {
        if (!m_rect) return;
        m_rect->SetAnchoredPosition(m_position);
        m_rect->SetSizeDelta(m_size);
    }
    ScopedGrow(const ScopedGrow&) = delete;
    ScopedGrow& operator=(const ScopedGrow&) = delete;

private:
    engine::RectTransform* m_rect;
    engine::Vector2 m_position{0};
    engine::Vector2 m_size{0};
};

Grow InnerOffsets(const RadiusTouchUI* touch) {
    if (!touch || !touch->m_useInnerBorderOffset) return {};
    return {touch->m_innerBorderOffsetLeft, touch->m_innerBorderOffsetTop, touch->m_innerBorderOffsetRight,
            touch->m_innerBorderOffsetBottom};
}

bool Contains(engine::Graphic* g, engine::Camera* camera, engine::Vector2 pointer) {
    engine::RectTransform* rect = g->GetRectTransform();
    return rect && engine::RectTransform::RectangleContainsScreenPoint(*rect, pointer, camera);
}

// One axis of the distance measure: 0 within the span, the gap outside it.
float AxisGap(float lo, float hi, float p, float size) {
    float d = FAR_MEASURE;
    const float below = lo - p;
    if (below >= 0) {
        d = below;
    } else if (below > -size / 2) {
        d = 0;
    }
    const float above = p - hi;
    if (above >= 0 && above < d) {
        d = above;
    } else if (above >= -size / 2) {  // the centre line counts as inside, not as far away
        d = 0;
    }
    return d;
}

// The squared gap between the pointer and the element's rectangle; 0 inside.
float Measure(engine::Graphic* g, engine::Camera* camera, engine::Vector2 pointer) {
    engine::RectTransform* rect = g->GetRectTransform();
    engine::Vector2 local{0};
    if (!rect || !engine::RectTransform::ScreenPointToLocalPointInRectangle(*rect, pointer, camera, local)) {
        return FAR_MEASURE * FAR_MEASURE * 2;
    }
    const engine::Rect r = rect->GetRect();
    const float dx = AxisGap(r.x, r.x + r.width, local.x, r.width);
    const float dy = AxisGap(r.y, r.y + r.height, local.y, r.height);
    // Left squared because only the order matters: gaps of 30 and 40 give 2500.
    return dx * dx + dy * dy;
}

RadiusTouchUI* TouchOf(const engine::Graphic* g) { return g ? g->GetComponent<RadiusTouchUI>() : nullptr; }

// Whether the pointer is in the element's rectangle grown by its inner offsets.
bool ContainsWithInner(engine::Graphic* g, engine::Camera* camera, engine::Vector2 pointer) {
    ScopedGrow grown(g->GetRectTransform(), InnerOffsets(TouchOf(g)));
    return Contains(g, camera, pointer);
}

int ByDepth(const engine::Graphic* g1, const engine::Graphic* g2) {
    if (g1->Depth() == g2->Depth()) return 0;
    return g1->Depth() > g2->Depth() ? -1 : 1;
}

}  // namespace

// Ranks the first hits of two casters: inside the rectangle before outside, then for two outsiders
// the smaller gap, then the canvas with the higher sorting order, and depth last. A negative
// answer puts r1 first. The 0 returned for missing data states no preference between the two.
int RadiusRaycasterResult::Compare(const RadiusRaycasterResult& r1, const RadiusRaycasterResult& r2) {
    if (r1.m_list.empty() || r2.m_list.empty() || !r1.m_rayCaster || !r2.m_rayCaster) return 0;
    engine::SceneObject* o1 = r1.m_list.front().gameObject;
    engine::SceneObject* o2 = r2.m_list.front().gameObject;
    engine::Graphic* g1 = o1 ? o1->GetComponent<engine::Graphic>() : nullptr;
    engine::Graphic* g2 = o2 ? o2->GetComponent<engine::Graphic>() : nullptr;
    if (!g1 || !g2 || g1 == g2) return 0;
    const engine::Vector2 p1 = r1.m_eventData ? r1.m_eventData->position : engine::Vector2{0};
    const engine::Vector2 p2 = r2.m_eventData ? r2.m_eventData->position : engine::Vector2{0};
    float m1 = 0, m2 = 0;
    const bool c1 = RadiusRaycaster::IsWithin(g1, r1.m_rayCaster->EventCamera(), p1, r1.m_rayCaster, m1);
    const bool c2 = RadiusRaycaster::IsWithin(g2, r2.m_rayCaster->EventCamera(), p2, r2.m_rayCaster, m2);
    if (c1 != c2) return c1 ? -1 : 1;
    if (!c1 && m1 != m2) return m1 < m2 ? -1 : 1;
    engine::Canvas* canvas1 = r1.m_rayCaster->canvas();
    engine::Canvas* canvas2 = r2.m_rayCaster->canvas();
    const int order1 = canvas1 ? canvas1->SortingOrder() : 0;
    const int order2 = canvas2 ? canvas2->SortingOrder() : 0;
    if (order1 != order2) return order1 > order2 ? -1 : 1;
    if (g1->Depth() == g2->Depth()) return 0;
    return g1->Depth() < g2->Depth() ? -1 : 1;
}

engine::Canvas* RadiusRaycaster::canvas() const {
    if (!m_Canvas) {
        engine::Canvas* found = GetComponent<engine::Canvas>();
        if (found) m_Canvas = found->RefAs<engine::Canvas>();
    }
    return m_Canvas.Get();
}

engine::Camera* RadiusRaycaster::EventCamera() const {
    engine::Canvas* c = canvas();
    if (!c || c->GetRenderMode() == engine::RenderMode::ScreenSpaceOverlay) return nullptr;
    if (!c->WorldCamera()) return nullptr;  // a camera canvas without a camera acts as an overlay
    return c->WorldCamera();
}

int RadiusRaycaster::SortOrderPriority() const {
    engine::Canvas* c = canvas();
    if (c && c->GetRenderMode() == engine::RenderMode::ScreenSpaceOverlay) return INT_MAX - c->SortingOrder();
    return BaseRaycaster::SortOrderPriority();
}

int RadiusRaycaster::RenderOrderPriority() const {
    engine::Canvas* c = canvas();
    if (c && c->GetRenderMode() == engine::RenderMode::ScreenSpaceOverlay) return INT_MAX - c->RenderOrder();
    return BaseRaycaster::RenderOrderPriority();
}

// The handler must have woken first. A caster enabled before that registers with the events
// instead, and its Raycast adds nothing once a handler exists, so it would take no part in the
// picking.
void RadiusRaycaster::OnEnable() {
    if (RadiusRaycastHandler* handler = RadiusRaycastHandler::I()) {
        handler->AddToList(this);
    } else {
        Register();
        m_registeredWithEvents = true;
    }
}

void RadiusRaycaster::OnDisable() {
    if (RadiusRaycastHandler* handler = RadiusRaycastHandler::I()) handler->RemoveFromList(this);
    if (m_registeredWithEvents) {
        Unregister();
        m_registeredWithEvents = false;
    }
}

void RadiusRaycaster::Raycast(const engine::PointerEventData& eventData,
                              std::vector<engine::RaycastResult>& resultAppendList) {
    // With a handler the answer comes from the handler's own Raycast; answering here too would
    // report the hit twice.
    if (!RadiusRaycastHandler::I()) RaycastManual(eventData, resultAppendList);
}

void RadiusRaycaster::RaycastManual(const engine::PointerEventData& eventData,
                                    std::vector<engine::RaycastResult>& resultAppendList) {
    engine::Canvas* c = canvas();
    if (!c) return;
    engine::Camera* camera = EventCamera();
    const engine::Vector2 pointer = eventData.position;
    engine::Vector2 viewport{0};
    if (!camera) {
        viewport = {pointer.x / static_cast<float>(engine::Screen::Width()),
                    pointer.y / static_cast<float>(engine::Screen::Height())};
    } else {
        const engine::Vector3 v = camera->ScreenToViewportPoint({pointer.x, pointer.y, 0});
        viewport = {v.x, v.y};
    }
    // Viewport coordinates run from 0 to 1 across the view, so a pointer at 960 on a 1920 wide
    // screen gives 0.5. A pointer outside this canvas's view ends here, before any element is
    // tested.
    if (viewport.x < 0 || viewport.x > 1 || viewport.y < 0 || viewport.y > 1) return;

    const bool overlay = c->GetRenderMode() == engine::RenderMode::ScreenSpaceOverlay;
    float hitDistance = std::numeric_limits<float>::max();
    if (!overlay && camera && blockingObjects != BlockingObjects::None) {
        const engine::Ray ray = camera->ScreenPointToRay({pointer.x, pointer.y, 0});
        const float range = camera->FarClipPlane() - camera->NearClipPlane();
        if (blockingObjects == BlockingObjects::ThreeD || blockingObjects == BlockingObjects::All) {
            engine::RaycastHit hit;
            if (engine::Physics::Raycast(ray, hit, range, m_BlockingMask)) hitDistance = hit.distance;
        }
        // The engine has no 2D geometry, so TwoD blocks nothing.
    }

    m_RaycastResults.clear();
    // Adds at most one graphic, the best of this canvas. If a check below rejects it, no other
    // element takes its place and the caster reports nothing.
    Raycast(c, camera, pointer, m_RaycastResults, this);
    for (engine::Graphic* g : m_RaycastResults) {
        if (ignoreReversedGraphics) {
            const engine::Vector3 forward = camera ? camera->GetTransform().Forward() : engine::math::FORWARD;
            if (glm::dot(forward, g->GetTransform().Forward()) <= 0) continue;
        }
        float distance = 0;
        if (camera && !overlay) {
            distance = glm::length(camera->GetTransform().Position() - c->GetTransform().Position());
        }
        // With the canvas 10 units away, a collider hit at 8 or at exactly 10 blocks the element;
        // a hit at 12 does not.
        if (distance >= hitDistance) continue;
        engine::RaycastResult result;
        result.gameObject = &g->Object();
        result.module = this;
        result.distance = distance;
        result.index = static_cast<int>(resultAppendList.size());
        result.depth = g->Depth();
        resultAppendList.push_back(result);
    }
}

void RadiusRaycaster::Raycast(engine::Canvas* canvas, engine::Camera* eventCamera,
                              engine::Vector2 pointerPosition, std::vector<engine::Graphic*>& results,
                              const RadiusRaycaster* caster) {
    s_SortedGraphics.clear();
    if (!canvas) return;
    const bool global = caster && caster->m_globalRadiusOverload;
    for (engine::Graphic* g : canvas->Graphics()) {
        if (!g || g->Depth() == engine::Graphic::NOT_DRAWN || !g->RaycastTarget()) continue;
        engine::RectTransform* rect = g->GetRectTransform();
        if (!rect) continue;
        RadiusTouchUI* touch = TouchOf(g);
        bool accepted = false;
        if (touch || global) {
            // Inner offsets and touch radius add up here: 5 and 20 on the left accept a pointer up
            // to 25 units out. The comparers use the inner offsets alone, so unless priorities
            // decide, an element reached through its radius loses to one that contains the
            // pointer.
            const Grow inner = InnerOffsets(touch);
            Grow radius;
            if (touch && touch->m_overloadGlobalTouchRadius) {
                radius = {touch->m_touchRadiusLeft, touch->m_touchRadiusTop, touch->m_touchRadiusRight,
                          touch->m_touchRadiusBottom};
            } else if (caster) {
                // Without a radius of its own, a touch element takes the caster's amounts even
                // when m_globalRadiusOverload is off; that switch extends them to elements without
                // RadiusTouchUI.
                radius = {caster->m_globalRadiusOverloadX, caster->m_globalRadiusOverloadY,
                          caster->m_globalRadiusOverloadX, caster->m_globalRadiusOverloadY};
            }
            // The growth ends with this block, so g->Raycast below sees the element at its real
            // size.
            ScopedGrow grown(rect, {inner.left + radius.left, inner.top + radius.top,
                                    inner.right + radius.right, inner.bottom + radius.bottom});
            accepted = Contains(g, eventCamera, pointerPosition);
        } else {
            accepted = Contains(g, eventCamera, pointerPosition);
        }
        if (!accepted || !g->Raycast(pointerPosition, eventCamera)) continue;
        s_SortedGraphics.push_back(g);
    }
    // In place: the candidates under one finger are few, and std::stable_sort would allocate every frame.
    engine::StableSortSmall(s_SortedGraphics.begin(), s_SortedGraphics.end(),
                            [&](engine::Graphic* a, engine::Graphic* b) {
                                return CompareGraphics(a, b, eventCamera, pointerPosition, caster) < 0;
                            });
    if (!s_SortedGraphics.empty()) results.push_back(s_SortedGraphics.front());
}

bool RadiusRaycaster::IsWithin(engine::Graphic* g, engine::Camera* eventCamera,
                               engine::Vector2 pointerPosition, const RadiusRaycaster*,
                               float& bestDistances) {
    bestDistances = FAR_MEASURE;
    if (!g || !g->GetRectTransform()) return false;
    ScopedGrow grown(g->GetRectTransform(), InnerOffsets(TouchOf(g)));
    const bool contained = Contains(g, eventCamera, pointerPosition);
    // Has to run while the growth is in force, so that the containment and the gap describe the
    // same rectangle, the one with its inner offsets.
    bestDistances = Measure(g, eventCamera, pointerPosition);
    return contained;
}

int RadiusRaycaster::CompareGraphics(engine::Graphic* g1, engine::Graphic* g2, engine::Camera* eventCamera,
                                     engine::Vector2 pointerPosition, const RadiusRaycaster* caster) {
    if (g1 == g2) return 0;
    RadiusTouchUI* t1 = TouchOf(g1);
    RadiusTouchUI* t2 = TouchOf(g2);
    const bool global = caster && caster->m_globalRadiusOverload;
    if ((t1 && t2) || global) {
        // Priorities are compared only if both elements have one; under the global radius a plain
        // element goes straight on to the position test.
        if (t1 && t2 && t1->m_priority != t2->m_priority) return t1->m_priority > t2->m_priority ? -1 : 1;
        float m1 = 0, m2 = 0;
        const bool c1 = IsWithin(g1, eventCamera, pointerPosition, caster, m1);
        const bool c2 = IsWithin(g2, eventCamera, pointerPosition, caster, m2);
        if (c1 != c2) return c1 ? -1 : 1;
        // Equal gaps give 1 either way round. The sort asks for less than 0, so it sees such a
        // pair as equal, and depth is not consulted.
        if (!c1) return m2 > m1 ? -1 : 1;
    } else if (t1) {
        // Here g2 is a plain element, accepted because the pointer is within its real rectangle. A
        // touch element of neither Low nor High priority therefore needs the pointer within its
        // inner offsets to compete on depth; reached through its radius alone, it loses.
        if (t1->m_priority == RadiusTouchUI::Priority::Low) return 1;
        if (t1->m_priority == RadiusTouchUI::Priority::High) return -1;
        if (!ContainsWithInner(g1, eventCamera, pointerPosition)) return 1;
    } else if (t2) {
        // The same rules with the signs turned, so that swapping the arguments gives the opposite
        // answer.
        if (t2->m_priority == RadiusTouchUI::Priority::Low) return -1;
        if (t2->m_priority == RadiusTouchUI::Priority::High) return 1;
        if (!ContainsWithInner(g2, eventCamera, pointerPosition)) return -1;
    }
    return ByDepth(g1, g2);
}

void RadiusRaycastHandler::Awake() {
    _instance = RefAs<RadiusRaycastHandler>();
    m_pool.clear();
    for (int i = 0; i < POOL_SIZE; ++i) m_pool.push_back(std::make_unique<RadiusRaycasterResult>());
}

void RadiusRaycastHandler::OnDestroy() {
    // Another handler may have taken over _instance since; destroying this one must then leave it
    // in place.
    if (I() == this) _instance.Reset();
}

// The list holds plain pointers, so a caster has to leave it through RemoveFromList before it is
// destroyed. Null and repeated casters are ignored; a repeat would be tested twice for each
// pointer.
void RadiusRaycastHandler::AddToList(RadiusRaycaster* r) {
    if (r && std::find(m_enabledList.begin(), m_enabledList.end(), r) == m_enabledList.end()) {
        m_enabledList.push_back(r);
    }
}

void RadiusRaycastHandler::RemoveFromList(RadiusRaycaster* r) {
    const auto it = std::find(m_enabledList.begin(), m_enabledList.end(), r);
    if (it != m_enabledList.end()) m_enabledList.erase(it);
}

void RadiusRaycastHandler::GiveBack(std::unique_ptr<RadiusRaycasterResult> result) {
    // Clearing the list lets the result be filled afresh on its next use. The event pointer is
    // dropped because it refers to data of the caller of Raycast, which need not outlive that
    // call.
    result->m_list.clear();
    result->m_eventData = nullptr;
    result->m_rayCaster = nullptr;
    m_pool.push_back(std::move(result));
}

void RadiusRaycastHandler::Raycast(const engine::PointerEventData& eventData,
                                   std::vector<engine::RaycastResult>& resultAppendList) {
    m_rayCasterResults.clear();
    // The enabled list must not change during this loop: adding or removing a caster from within
    // RaycastManual would invalidate the iteration.
    for (RadiusRaycaster* caster : m_enabledList) {
        std::unique_ptr<RadiusRaycasterResult> result;
        // When the pool runs out, new results are made and join it afterwards, so it grows to the
        // largest number needed at once.
        if (m_pool.empty()) {
            result = std::make_unique<RadiusRaycasterResult>();
        } else {
            result = std::move(m_pool.front());
            m_pool.erase(m_pool.begin());
        }
        result->m_eventData = &eventData;
        result->m_rayCaster = caster;
        caster->RaycastManual(eventData, result->m_list);
        if (result->m_list.empty()) {
            GiveBack(std::move(result));
        } else {
            m_rayCasterResults.push_back(std::move(result));
        }
    }
    if (!m_rayCasterResults.empty()) {
        engine::StableSortSmall(m_rayCasterResults.begin(), m_rayCasterResults.end(),
                                [](const std::unique_ptr<RadiusRaycasterResult>& a,
                                   const std::unique_ptr<RadiusRaycasterResult>& b) {
                                    return RadiusRaycasterResult::Compare(*a, *b) < 0;
                                });
        // Copied out before GiveBack empties the list it comes from. Its index was counted in that
        // private list, so it is set again for the caller's list.
        engine::RaycastResult best = m_rayCasterResults.front()->m_list.front();
        best.index = static_cast<int>(resultAppendList.size());
        resultAppendList.push_back(best);
    }
    for (std::unique_ptr<RadiusRaycasterResult>& result : m_rayCasterResults) GiveBack(std::move(result));
    m_rayCasterResults.clear();
}
