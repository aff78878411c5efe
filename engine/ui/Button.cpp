/*
 * Keeps click listeners and the pointer state of selectable elements. The pointer handlers only
 * set the pressed and hovered flags; CurrentState derives the state from them at each call and
 * TintColor maps it to a colour, so there is no stored state to refresh. A button's click checks
 * interactability again before it runs the listeners.
 */
#include "engine/ui/Button.h"

#include <engine/core/SceneObject.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/Graphic.h>

#include <algorithm>

namespace engine {

ClickEvent::Handle ClickEvent::AddListener(Listener listener) {
    if (!listener) return 0;
    // Handles only count up, so a removed listener's handle is not given to a later one.
    const Handle handle = m_nextHandle++;
    m_listeners.push_back(std::make_shared<Entry>(Entry{handle, std::move(listener)}));
    return handle;
}

bool ClickEvent::RemoveListener(Handle handle) {
    const auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                                 [handle](const std::shared_ptr<Entry>& e) { return e->handle == handle; });
    if (it == m_listeners.end()) return false;
    (*it)->removed = true;
    m_listeners.erase(it);
    return true;
}

void ClickEvent::RemoveAllListeners() {
    // A running Invoke walks its own copy of the list, so only this flag stops it from calling the
    // entries cleared here.
    for (const auto& entry : m_listeners) entry->removed = true;
    m_listeners.clear();
}

void ClickEvent::Invoke() {
    // The snapshot keeps every entry alive while it runs, whatever the listeners change.
    const std::vector<std::shared_ptr<Entry>> snapshot = m_listeners;
    for (const auto& entry : snapshot) {
        if (!entry->removed) entry->listener();
    }
}

bool Selectable::IsInteractable() const {
    return m_interactable && IsActiveAndEnabled() && CanvasGroup::EffectiveInteractable(Object());
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
    m_target = graphic ? graphic->RefAs<Graphic>() : Ref<Graphic>();
}

Selectable::State Selectable::CurrentState() const {
    // The order is the priority: a button switched off while held shows Disabled, and Pressed
    // again if switched on before the release.
    if (!IsInteractable()) return State::Disabled;
    if (m_pressed) return State::Pressed;
    if (m_hovered) return State::Highlighted;
    return State::Normal;
}

Color Selectable::TintColor() const {
    switch (CurrentState()) {
    case State::Highlighted: return m_colors.highlightedColor;
    case State::Pressed: return m_colors.pressedColor;
    case State::Disabled: return m_colors.disabledColor;
    case State::Normal: break;
    }
    return m_colors.normalColor;
}

// A press that lands while not interactable is not remembered, unlike a hover.
void Selectable::OnPointerDown(PointerEventData&) { m_pressed = IsInteractable(); }

void Selectable::OnPointerUp(PointerEventData&) { m_pressed = false; }

void Selectable::OnPointerEnter(PointerEventData&) { m_hovered = true; }

void Selectable::OnPointerExit(PointerEventData&) { m_hovered = false; }

void Selectable::OnDisable() {
    m_pressed = false;
    m_hovered = false;
}

void Button::OnPointerClick(PointerEventData&) {
    if (!IsInteractable()) return;
    m_onClick.Invoke();
}

}  // namespace engine
