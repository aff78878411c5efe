/*
 * Routes the pointer to interface components once per frame. Enabled raycasters and event systems
 * keep themselves in two shared lists, and of the event systems only the one at the back of its
 * list runs the frame step from its stage hook. That step gathers and sorts the hits, then works
 * from the best one in a fixed order: press, exit and enter, release, click. Handlers run in
 * between and may destroy objects, so the hit and the pressed object are carried from step to step
 * as Refs.
 */
#include "engine/ui/EventSystem.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>
#include <engine/core/Time.h>
#include <engine/render/Camera.h>
#include <engine/ui/Canvas.h>

#include <algorithm>

namespace engine {

namespace {

// Built on first use, so the list exists before the first raycaster registers, whatever the order
// of static initialisation.
std::vector<BaseRaycaster*>& Raycasters() {
    static std::vector<BaseRaycaster*> raycasters;  // registration order
    return raycasters;
}

std::vector<EventSystem*>& EnabledSystems() {
    static std::vector<EventSystem*> systems;  // enabling order; the last one is current
    return systems;
}

// Calls call(handler) on every active, enabled component of object that implements H. The components
// are copied first, so a handler may add or destroy components.
template <class H, class Call> void Execute(SceneObject* object, Call call) {
    if (!object || !object->ActiveInHierarchy()) return;
    std::vector<Component*> components;
    for (const auto& owned : object->Components()) components.push_back(owned.get());
    for (Component* component : components) {
        // Tested per component inside the loop, since an earlier handler may have disabled this
        // one or marked it for destruction.
        if (!component->IsActiveAndEnabled() || component->IsDestroyPending()) continue;
        if (H* handler = dynamic_cast<H*>(component)) call(*handler);
    }
}

constexpr size_t SMALL_SORT = 32;  // hits sorted in place up to this many

Ref<SceneObject> RefTo(SceneObject* object) { return object ? object->SelfRef() : Ref<SceneObject>(); }

}  // namespace

// Also covers a derived raycaster whose OnDisable does not call the base; removing an absent entry
// does nothing.
BaseRaycaster::~BaseRaycaster() { Unregister(); }

const std::vector<BaseRaycaster*>& BaseRaycaster::Registered() { return Raycasters(); }

void BaseRaycaster::OnEnable() { Register(); }

void BaseRaycaster::OnDisable() { Unregister(); }

void BaseRaycaster::Register() {
    auto& all = Raycasters();
    // A second entry would make RaycastAll ask this raycaster twice and list its hits twice.
    if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
}

void BaseRaycaster::Unregister() {
    auto& all = Raycasters();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

EventSystem::~EventSystem() {
    auto& systems = EnabledSystems();
    systems.erase(std::remove(systems.begin(), systems.end(), this), systems.end());
}

EventSystem* EventSystem::Current() {
    const auto& systems = EnabledSystems();
    return systems.empty() ? nullptr : systems.back();
}

void EventSystem::OnEnable() {
    auto& systems = EnabledSystems();
    // Taken out before being appended, so a system is listed once and the newest enabled one is at
    // the back.
    systems.erase(std::remove(systems.begin(), systems.end(), this), systems.end());
    systems.push_back(this);
    m_hookId = Engine::Get().AddStageHook(FrameStage::Interface, [this](float) {
        // Each enabled system has its own hook; this test keeps one frame's events from being
        // delivered once per system.
        if (Current() == this) Process();
    });
    // Captures no system but looks up the current one at call time, so the query stays right when
    // another takes over.
    Input::SetPointerOverInterfaceQuery([] {
        EventSystem* current = Current();
        return current && current->IsPointerOverInterface();
    });
}

void EventSystem::OnDisable() {
    auto& systems = EnabledSystems();
    systems.erase(std::remove(systems.begin(), systems.end(), this), systems.end());
    if (m_hookId != 0) Engine::Get().RemoveStageHook(m_hookId);
    m_hookId = 0;
    // Dropped only with the last system; while another is enabled, the query answers through it.
    if (systems.empty()) Input::SetPointerOverInterfaceQuery(nullptr);
    // A null hit sends the exit event to the object the pointer was over. A press under way is
    // then forgotten without an up or click event.
    DeliverEnterExit(nullptr);
    m_pointer.pointerPress.Reset();
    m_pointer.rawPointerPress.Reset();
    m_pointer.eligibleForClick = false;
}

bool EventSystem::IsBetter(const RaycastResult& a, const RaycastResult& b) {
    // The priorities belong to raycasters, so they matter only between two different ones. Two
    // overlay canvases of sorting order 5 and 2 have no event camera, skip the camera test, and 5
    // wins. An overlay of order -3 still beats a camera canvas, whose raycaster reports INT_MIN.
    if (a.module != b.module && a.module && b.module) {
        const Camera* cameraA = a.module->EventCamera();
        const Camera* cameraB = b.module->EventCamera();
        if (cameraA && cameraB && cameraA != cameraB && cameraA->Depth() != cameraB->Depth()) {
            return cameraA->Depth() > cameraB->Depth();
        }
        if (a.module->SortOrderPriority() != b.module->SortOrderPriority()) {
            return a.module->SortOrderPriority() > b.module->SortOrderPriority();
        }
        if (a.module->RenderOrderPriority() != b.module->RenderOrderPriority()) {
            return a.module->RenderOrderPriority() > b.module->RenderOrderPriority();
        }
    }
    if (a.sortingLayer != b.sortingLayer) return a.sortingLayer > b.sortingLayer;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    // Depth numbers the graphics of one canvas, so it says nothing between hits of different
    // raycasters.
    if (a.module == b.module && a.depth != b.depth) return a.depth > b.depth;
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.index < b.index;
}

void EventSystem::RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
    results.clear();
    Canvas::ForceUpdateCanvases();
    // A copy, since a raycaster may switch others off; kept between frames so that asking costs no
    // allocation. A nested call (a raycaster asking again) gets a list of its own.
    std::vector<BaseRaycaster*> nested;
    // A nested call must not refill the scratch list, because the outer call is still looping over
    // it.
    std::vector<BaseRaycaster*>& raycasters = m_asking ? nested : m_raycasterScratch;
    raycasters.assign(Raycasters().begin(), Raycasters().end());
    const bool outer = !m_asking;
    m_asking = true;
    for (BaseRaycaster* raycaster : raycasters) {
        const auto& live = Raycasters();
        // An earlier raycaster may have destroyed this one, so the pointer is looked up in the
        // live list before it is used.
        if (std::find(live.begin(), live.end(), raycaster) == live.end()) continue;
        if (!raycaster->IsActiveAndEnabled() || raycaster->IsDestroyPending()) continue;
        raycaster->Raycast(eventData, results);
    }
    // A nested call leaves the flag set, since the outer loop still needs its list.
    if (outer) m_asking = false;
    // Stable: the hits of raycasters that tie keep their order. An insertion sort needs no buffer, and
    // the pointer is over a handful of elements at most.
    if (results.size() > SMALL_SORT) {
        std::stable_sort(results.begin(), results.end(), IsBetter);
        return;
    }
    for (size_t i = 1; i < results.size(); ++i) {
        RaycastResult moving = results[i];
        size_t j = i;
        // Stops at the first hit that is not worse, so ties keep their order. Depths 3, 7, 5 from
        // one raycaster: 7 passes 3, then 5 passes 3 and stops behind 7, giving 7, 5, 3.
        for (; j > 0 && IsBetter(moving, results[j - 1]); --j) results[j] = results[j - 1];
        results[j] = moving;
    }
}

bool EventSystem::IsPointerOverInterface() {
    const int64_t frame = Time::FrameCount();
    const Vector2 position = Input::PointerPosition();
    // Repeated questions in one frame at one position share a single hit test, which may be the
    // one Process() made.
    if (frame == m_hoverFrame && position == m_hoverPosition) return m_hoverAnswer;
    PointerEventData probe;
    probe.position = position;
    RaycastAll(probe, m_hoverResults);
    m_hoverFrame = frame;
    m_hoverPosition = position;
    m_hoverAnswer = !m_hoverResults.empty();
    return m_hoverAnswer;
}

void EventSystem::SetSelectedObject(SceneObject* object) { m_selected = RefTo(object); }

void EventSystem::Process() {
    PointerEventData& pointer = m_pointer;
    pointer.position = Input::PointerPosition();
    pointer.delta = Input::PointerDelta();
    pointer.pressed = Input::GetPointer();
    RaycastAll(pointer, m_results);
    pointer.pointerCurrentRaycast = m_results.empty() ? RaycastResult{} : m_results.front();
    // Fills the pointer-over cache, so a query later this frame at the same position costs
    // nothing.
    m_hoverFrame = Time::FrameCount();
    m_hoverPosition = pointer.position;
    m_hoverAnswer = !m_results.empty();
    SceneObject* hit = pointer.pointerCurrentRaycast.gameObject;
    Ref<SceneObject> hitRef = RefTo(hit);  // a handler may destroy what was hit

    if (Input::GetPointerDown()) {
        pointer.pressPosition = pointer.position;
        pointer.pointerPressRaycast = pointer.pointerCurrentRaycast;
        pointer.eligibleForClick = true;
        pointer.rawPointerPress = hitRef;
        SceneObject* pressed = GetEventHandler<IPointerDownHandler>(hit);
        Execute<IPointerDownHandler>(pressed, [&](IPointerDownHandler& h) { h.OnPointerDown(pointer); });
        // With no down handler the press goes to the nearest click handler, so a component that
        // implements only clicks can still be clicked. If there is neither, pressed stays null and
        // the selection is cleared.
        if (!pressed) pressed = GetEventHandler<IPointerClickHandler>(hitRef.Get());
        pointer.pointerPress = RefTo(pressed);
        SetSelectedObject(pressed);
    }

    DeliverEnterExit(hitRef.Get());

    if (Input::GetPointerUp()) {
        SceneObject* pressed = pointer.pointerPress.Get();
        Execute<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(pointer); });
        SceneObject* clickTarget = GetEventHandler<IPointerClickHandler>(hitRef.Get());
        // Read again through the Ref, since the up handler may have destroyed the object.
        pressed = pointer.pointerPress.Get();
        // Pressing on button A and releasing over button B sends A the up event and neither a
        // click.
        if (pressed && pointer.eligibleForClick && clickTarget == pressed) {
            Execute<IPointerClickHandler>(pressed,
                                          [&](IPointerClickHandler& h) { h.OnPointerClick(pointer); });
        }
        pointer.eligibleForClick = false;
        pointer.pointerPress.Reset();
        pointer.rawPointerPress.Reset();
    }
}

void EventSystem::DeliverEnterExit(SceneObject* hit) {
    // Tracks the nearest object with an enter handler, so moving between two children of one such
    // object sends nothing.
    SceneObject* entered = hit ? GetEventHandler<IPointerEnterHandler>(hit) : nullptr;
    SceneObject* previous = m_pointer.pointerEnter.Get();
    if (entered == previous) return;
    // Recorded before the handlers run, so a nested call, as when a handler disables this system,
    // does not send previous a second exit.
    m_pointer.pointerEnter = RefTo(entered);
    Execute<IPointerExitHandler>(previous, [&](IPointerExitHandler& h) { h.OnPointerExit(m_pointer); });
    Execute<IPointerEnterHandler>(entered, [&](IPointerEnterHandler& h) { h.OnPointerEnter(m_pointer); });
}

}  // namespace engine
