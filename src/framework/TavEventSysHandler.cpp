/*
 * Answers questions about the selected object by asking the interface's event system each time, so
 * no selection is stored here. Every query and change goes through GetCurrentEventSys, which
 * reuses the event system it knows and searches again once that one is gone. The queries build on
 * GetClickedObj, so they share its handling of a missing event system or a dying object.
 */
#include "framework/TavEventSysHandler.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/ui/EventSystem.h>

#include <typeindex>

namespace Tav {

TavEventSysHandler* TavEventSysHandler::I() { return s_i.Get(); }

void TavEventSysHandler::Awake() {
    // The handler that woke last is the active one, replacing any earlier handler.
    s_i = RefAs<TavEventSysHandler>();
    GetCurrentEventSys();
}

void TavEventSysHandler::OnDestroy() {
    // A handler that was already replaced must not clear its successor.
    if (s_i.Get() == this) s_i.Reset();
}

engine::EventSystem* TavEventSysHandler::GetCurrentEventSys() {
    engine::EventSystem* events = m_eventSys.Get();
    if (events && !events->IsDestroyPending()) return events;
    events = Object().GetComponent<engine::EventSystem>();
    // The handler may be made before the event system of its scene: it looks again whenever it is asked.
    if (!events) events = engine::FindObjectOfType<engine::EventSystem>();
    m_eventSys = events ? events->RefAs<engine::EventSystem>() : engine::Ref<engine::EventSystem>();
    return events;
}

void TavEventSysHandler::SetClickedObj(engine::SceneObject* obj) {
    if (engine::EventSystem* events = GetCurrentEventSys()) events->SetSelectedObject(obj);
}

engine::SceneObject* TavEventSysHandler::GetClickedObj() {
    const engine::EventSystem* events = GetCurrentEventSys();
    engine::SceneObject* selected = events ? events->CurrentSelectedObject() : nullptr;
    // An object waiting to be destroyed counts as no selection.
    return selected && !selected->IsDestroyPending() ? selected : nullptr;
}

void TavEventSysHandler::ResetMe() {
    if (engine::EventSystem* events = GetCurrentEventSys()) events->SetSelectedObject(nullptr);
}

bool TavEventSysHandler::IsClickedOn(const engine::SceneObject* obj) {
    const engine::SceneObject* selected = GetClickedObj();
    // The null check makes a null obj give false even when nothing is selected.
    return selected && selected == obj;
}

bool TavEventSysHandler::IsClickedOnObjectType(const std::type_info& type) {
    const engine::SceneObject* selected = GetClickedObj();
    if (!selected) return false;
    for (const auto& owned : selected->Components()) {
        const engine::Component& component = *owned;
        // typeid on the reference gives the component's dynamic type, and the match is exact:
        // asking for a base class does not find a component of a derived class.
        if (!component.IsDestroyPending() && std::type_index(typeid(component)) == std::type_index(type)) {
            return true;
        }
    }
    return false;
}

bool TavEventSysHandler::IsClickedOnObjectName(std::string_view name) {
    const engine::SceneObject* selected = GetClickedObj();
    return selected && selected->Name() == name;
}

}  // namespace Tav
