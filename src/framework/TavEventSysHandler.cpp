#include "framework/TavEventSysHandler.h"

#include <engine/core/SceneObject.h>

#include <typeindex>

namespace Tav {

TavEventSysHandler* TavEventSysHandler::I() { return s_i.Get(); }

void TavEventSysHandler::Awake() { s_i = RefAs<TavEventSysHandler>(); }

void TavEventSysHandler::OnDestroy() {
    if (s_i.Get() == this) s_i.Reset();
}

void TavEventSysHandler::SetClickedObj(engine::SceneObject* obj) {
    m_selected = obj ? obj->SelfRef() : engine::Ref<engine::SceneObject>();
}

engine::SceneObject* TavEventSysHandler::GetClickedObj() const {
    engine::SceneObject* selected = m_selected.Get();
    return selected && !selected->IsDestroyPending() ? selected : nullptr;
}

bool TavEventSysHandler::IsClickedOn(const engine::SceneObject* obj) const {
    const engine::SceneObject* selected = GetClickedObj();
    return selected && selected == obj;
}

bool TavEventSysHandler::IsClickedOnObjectType(const std::type_info& type) const {
    const engine::SceneObject* selected = GetClickedObj();
    if (!selected) return false;
    for (const auto& owned : selected->Components()) {
        const engine::Component& component = *owned;
        if (!component.IsDestroyPending() && std::type_index(typeid(component)) == std::type_index(type)) {
            return true;
        }
    }
    return false;
}

bool TavEventSysHandler::IsClickedOnObjectName(std::string_view name) const {
    const engine::SceneObject* selected = GetClickedObj();
    return selected && selected->Name() == name;
}

}  // namespace Tav
