#pragma once
// Buttons: a selectable element that takes presses when interactable, tints its target graphic by its
// state, and calls its click listeners when pressed and released on it.

#include <engine/core/Ref.h>
#include <engine/math/Math.h>
#include <engine/ui/EventSystem.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Graphic;

// Listeners called in the order they were added. A listener removed while the event runs is not called
// if it has not been yet; one added while it runs waits for the next time.
class ClickEvent {
public:
    using Listener = std::function<void()>;
    using Handle = uint64_t;  // 0 is never handed out

    Handle AddListener(Listener listener);  // an empty function is ignored and gets 0
    bool RemoveListener(Handle handle);     // false when it was not there
    void RemoveAllListeners();
    void Invoke();  // calls every listener once
    size_t ListenerCount() const { return m_listeners.size(); }

private:
    struct Entry {
        Handle handle;
        Listener listener;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Entry>> m_listeners;
    Handle m_nextHandle = 1;
};

// The tint of a target graphic in each state.
struct ColorBlock {
    Color normalColor = Color::White();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
};

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    enum class State { Normal, Highlighted, Pressed, Disabled };

    bool Interactable() const { return m_interactable; }  // its own switch
    void SetInteractable(bool interactable) { m_interactable = interactable; }
    bool IsInteractable() const;  // its switch, the canvas groups above it, and being active and enabled
    Graphic* TargetGraphic() const { return m_target.Get(); }  // the graphic it tints, or null
    void SetTargetGraphic(Graphic* graphic);
    const ColorBlock& Colors() const { return m_colors; }
    void SetColors(const ColorBlock& colors) { m_colors = colors; }
    State CurrentState() const;  // Disabled whenever not interactable
    Color TintColor() const;     // the state's colour, multiplied into the target graphic's when drawn

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;

protected:
    void OnDisable() override;  // forgets the press and the hover

private:
    bool m_interactable = true;
    Ref<Graphic> m_target;
    ColorBlock m_colors;
    bool m_pressed = false;
    bool m_hovered = false;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    ClickEvent& OnClick() { return m_onClick; }                 // listeners of the button's clicks
    void OnPointerClick(PointerEventData& eventData) override;  // clicks when active and interactable

private:
    ClickEvent m_onClick;
};

}  // namespace engine
