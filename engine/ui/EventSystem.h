#pragma once
// The interface's event system: every frame, in the engine's interface stage, it asks the enabled
// raycasters what lies under the pointer and delivers press, release, click, enter and exit to the
// handlers found by walking up from the object hit.
//
// Order of hits (RaycastAll, best first), comparing two results a and b step by step:
//   1. both raycasters have an event camera and the cameras differ: the higher camera depth first;
//   2. the higher raycaster SortOrderPriority() first;
//   3. the higher raycaster RenderOrderPriority() first;
//   4. the higher sorting layer first, then the higher canvas sorting order first;
//   5. from the same raycaster: the higher depth (drawn later, on top) first;
//   6. the smaller distance first, then the smaller index (the order the raycasters appended).
// The sort is stable, so raycasters that tie keep their registration order.

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/core/SceneObject.h>
#include <engine/math/Math.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace engine {

class BaseRaycaster;
class Camera;

// One hit of a raycaster.
struct RaycastResult {
    SceneObject* gameObject = nullptr;  // the object hit
    BaseRaycaster* module = nullptr;    // the raycaster that found it
    float distance = 0;                 // from the event camera; 0 on an overlay canvas
    int index = 0;                      // place in the list when it was appended
    int depth = 0;                      // drawing depth of the graphic hit
    int sortingLayer = 0;               // of its canvas
    int sortingOrder = 0;               // of its canvas
    Vector2 screenPosition{0};          // pixels, origin bottom left
    Vector3 worldPosition{0};           // the point hit on the element's plane
    Vector3 worldNormal{0};             // the element's facing, toward the camera
    bool IsValid() const { return gameObject != nullptr && module != nullptr; }
};

// What the event system knows about the pointer, handed to raycasters and handlers.
struct PointerEventData {
    Vector2 position{0};                  // pixels, origin bottom left
    Vector2 delta{0};                     // since the last frame
    Vector2 pressPosition{0};             // where the last press began
    bool pressed = false;                 // the pointer is down
    RaycastResult pointerCurrentRaycast;  // the best hit this frame; invalid when none
    RaycastResult pointerPressRaycast;    // the best hit when the press began
    Ref<SceneObject> pointerEnter;        // the object the pointer is over (its enter handler)
    Ref<SceneObject> pointerPress;        // the object that took the press (down or click handler)
    Ref<SceneObject> rawPointerPress;     // the object hit when the press began
    bool eligibleForClick = false;        // a press is under way that may still click
};

// Handler interfaces; a component implements the ones it wants.
class IEventSystemHandler {
public:
    virtual ~IEventSystemHandler() = default;
};
class IPointerDownHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerDown(PointerEventData& eventData) = 0;  // the pointer went down on it
};
class IPointerUpHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerUp(PointerEventData& eventData) = 0;  // the press it took ended, wherever
};
class IPointerClickHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerClick(PointerEventData& eventData) = 0;  // pressed and released on it
};
class IPointerEnterHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;  // the pointer came over it
};
class IPointerExitHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerExit(PointerEventData& eventData) = 0;  // the pointer left it
};

// The object at or above start whose active and enabled components implement H, or null.
template <class H> SceneObject* GetEventHandler(SceneObject* start);

// Base of every hit tester the event system asks. Enabled raycasters register themselves; a derived
// raycaster that is asked by something else instead may override OnEnable/OnDisable without the base.
class BaseRaycaster : public Component {
public:
    BaseRaycaster() = default;
    ~BaseRaycaster() override;

    virtual void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) = 0;
    virtual Camera* EventCamera() const { return nullptr; }      // null: screen-space hits
    virtual int SortOrderPriority() const { return INT_MIN; }    // higher is asked to win first
    virtual int RenderOrderPriority() const { return INT_MIN; }  // the next tie-break

    static const std::vector<BaseRaycaster*>& Registered();  // in registration order

protected:
    void OnEnable() override;   // registers
    void OnDisable() override;  // unregisters
    void Register();
    void Unregister();
};

class EventSystem : public Component {
public:
    EventSystem() = default;
    ~EventSystem() override;

    static EventSystem* Current();  // the last enabled event system still enabled, or null

    // Every registered, active and enabled raycaster's hits, best first (the order above). Lays out the
    // canvases first so hits match the current layout.
    void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results);
    static bool IsBetter(const RaycastResult& a, const RaycastResult& b);  // a goes before b

    bool IsPointerOverInterface();  // a raycaster has a hit at the pointer's current position
    const PointerEventData& PointerData() const { return m_pointer; }        // as of the last frame step
    SceneObject* CurrentSelectedObject() const { return m_selected.Get(); }  // what the last press chose
    void SetSelectedObject(SceneObject* object);
    void Process();  // the frame step: read the pointer, hit test, deliver; the interface stage runs it

protected:
    void OnEnable() override;   // becomes current, hooks the interface stage and the pointer query
    void OnDisable() override;  // unhooks; the previous event system becomes current again

private:
    void DeliverEnterExit(SceneObject* hit);

    PointerEventData m_pointer;
    Ref<SceneObject> m_selected;
    std::vector<RaycastResult> m_results;
    std::vector<RaycastResult> m_hoverResults;        // the pointer-over probe's hits, reused
    std::vector<BaseRaycaster*> m_raycasterScratch;  // the raycasters asked this time, reused
    bool m_asking = false;                            // RaycastAll is asking the raycasters
    int m_hookId = 0;
    int64_t m_hoverFrame = -1;  // frame and place of the cached pointer-over answer
    Vector2 m_hoverPosition{0};
    bool m_hoverAnswer = false;
};

template <class H> SceneObject* GetEventHandler(SceneObject* start) {
    for (SceneObject* object = start; object;) {
        if (object->ActiveInHierarchy()) {
            for (const auto& owned : object->Components()) {
                Component* component = owned.get();
                if (component->IsActiveAndEnabled() && !component->IsDestroyPending() &&
                    dynamic_cast<H*>(component)) {
                    return object;
                }
            }
        }
        Transform* parent = object->GetTransform().Parent();
        object = parent ? &parent->Object() : nullptr;
    }
    return nullptr;
}

}  // namespace engine
