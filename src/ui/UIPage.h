#pragma once
// Menu pages: PreSet resolves a component's own references when it is created; UIPage is the base of every
// page of the interface root. A page fades in while enabled and out while disabled, drives its slide-in
// helpers, routes its buttons' clicks to OnButtonClicked and reports its enabled state to the UIHandler.

#include "ui/MB.h"

#include <engine/core/Component.h>
#include <engine/core/Ref.h>

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Button;
class Canvas;
class CanvasGroup;
class Image;
class SceneObject;
}  // namespace engine

class RadiusRaycaster;
class UIMovHelper;

// A component that fills in its missing references once, when it is created.
class PreSet : public engine::Component {
public:
    virtual void SetUp(bool editor);  // looks its references up; editor: even those already set
    // SetUp(true) on every PreSet below obj (inactive ones included), or in the loaded scenes when null.
    static void SetUpS(engine::SceneObject* obj);

protected:
    void Awake() override;  // the creation step: SetUp(false)
};

class UIPage : public PreSet {
public:
    static constexpr int PINNED_SORTING_ORDER = 32767;  // a page with this order is never renumbered

    void SetUp(bool editor) override;  // canvas group, canvas, "DarkPanel", slide-ins, buttons, raycaster

    void Show(bool bShow);              // the object's active flag: visible and updated, or hidden at once
    virtual void Enable(bool bEnable);  // the logical state: fade in and take touches, or fade out
    bool IsEnabled() const;             // the canvas group blocks touches
    virtual bool IsModalUI() const;     // the dimming panel takes touches (never with m_dontUseRaycaster)
    virtual void OnButtonClicked(engine::Button* button);              // logs the name, plays the click sound
    virtual void OnMessageReceiver(MB mbSent, const std::string& id);  // a message box's answer; empty

    void SetSortingOrder(int order);  // the canvas' order; nothing without a canvas
    int GetSortingOrder() const;      // 0 without a canvas
    void UpdateSortingOrder();        // the registry's next number, unless pinned or m_dontChangeOrder
    void EnableRaycaster();           // unless m_dontUseRaycaster or there is none
    void DisableRaycaster();          // when there is one
    void SetIndex(int index) { m_index = index; }
    int GetIndex() const { return m_index; }
    // Collects the buttons when asked or none are known, then routes each one's click here (once).
    void UpdateButtonOnClickedListenter(bool reset);
    static bool IsName(const engine::Button* b, const std::string& bname);  // the button's object name
    // -1 when m1 is in front of m2, 1 when behind, 0 for the same page or equal orders.
    static int SortingOrderSort(const UIPage* m1, const UIPage* m2);

    float TransitionFactor() const { return m_fTransitionFactor; }
    void SetTransitionFactor(float factor) { m_fTransitionFactor = factor; }

    bool m_validate = false;                         // authoring switch: the next validation runs SetUp(true)
    engine::Ref<engine::CanvasGroup> m_canvasGroup;  // alpha shows the fade; blocking is the enabled state
    engine::Ref<engine::Image> m_darkBG;             // the "DarkPanel" child; makes the page modal
    std::vector<engine::Ref<UIMovHelper>> m_moveUIs;     // slide-in helpers driven by the page
    std::vector<engine::Ref<engine::Button>> m_buttons;  // every button below, inactive ones included
    engine::Ref<engine::Canvas> m_canvas;                // its sorting order places the page among others
    engine::Ref<RadiusRaycaster> m_raycaster;            // the page's touch hit-tester
    bool m_dontUseRaycaster = false;  // never takes touches, never modal, ignores the back key
    bool m_dontChangeOrder = false;   // keeps its sorting order
    float m_fTransitionFactor = 0;    // fade position: 0 gone, 1 fully shown
    float m_fVelocity = 0;            // velocity of the fade smoothing
    float m_fSmoothDampTime = 0.15f;  // smoothing time of the fade, seconds
    int m_index = -1;                 // place among the registry's pages
    float m_timer = 0;                // seconds since the page was last enabled

protected:
    void Awake() override;            // resolves references, then starts hidden and disabled; call it first
    void Update() override;           // the fade, the back key, the slide-ins, the timer; call it first
    void OnDestroy() override;        // leaves the registry's lists
    virtual void OnBackButtonDown();  // the back key while shown; plays the click sound

private:
    struct ButtonHook {
        engine::Ref<engine::Button> button;
        uint64_t handle = 0;
    };
    std::vector<ButtonHook> m_clickHooks;  // listeners this page added, removed before adding again
};
