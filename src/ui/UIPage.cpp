/*
 * Keeps a menu page's two states in step: the canvas group's blocking flag says whether it is
 * enabled, the object's active flag whether it is drawn and updated at all. Creation resolves
 * references, routes button clicks and leaves the page hidden. Enable(true) activates the object
 * and Update then eases the alpha up; Enable(false) only drops the flag, so Update keeps running
 * to fade the page out and finally calls Show(false). Enable also reports to the UIHandler when
 * there is one, which supplies sorting orders and picks the page that answers the back key.
 */
#include "ui/UIPage.h"

#include "ui/RadiusRaycaster.h"
#include "ui/UIHandler.h"
#include "ui/UIMovHelper.h"

#include <engine/core/Engine.h>
#include <engine/core/Log.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/ui/Button.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/Image.h>

#include <algorithm>

namespace {

constexpr const char* DARK_PANEL_NAME = "DarkPanel";
constexpr float SHOWN_FOR_BACK_KEY = 0.9f;  // the fade must be this far before the back key counts
constexpr float GONE_FACTOR = 0.01f;        // below this a fading page hides

// An absent component becomes an empty Ref, so later code has only the Ref to test.
template <class T> engine::Ref<T> RefOf(T* component) {
    return component ? component->template RefAs<T>() : engine::Ref<T>();
}

}  // namespace

void PreSet::SetUp(bool) {}

void PreSet::SetUpS(engine::SceneObject* obj) {
    std::vector<PreSet*> found;
    if (obj) {
        found = obj->GetComponentsInChildren<PreSet>(true);
    } else if (engine::Engine* running = engine::Engine::Current()) {
        found = running->FindObjectsOfType<PreSet>(true);
    }
    for (PreSet* preset : found) preset->SetUp(true);
}

void PreSet::Awake() { SetUp(false); }

// A lookup runs when its reference is empty or editor is true, so references filled in beforehand
// survive SetUp(false). A list counts as missing only when empty: one that already holds a single
// button is taken as complete.
void UIPage::SetUp(bool editor) {
    PreSet::SetUp(editor);
    engine::SceneObject& object = Object();
    if (editor || !m_canvasGroup) m_canvasGroup = RefOf(object.GetComponent<engine::CanvasGroup>());
    if (editor || !m_canvas) m_canvas = RefOf(object.GetComponent<engine::Canvas>());
    if (editor || !m_darkBG) {
        engine::Transform* dark = GetTransform().Find(DARK_PANEL_NAME);
        m_darkBG = dark ? RefOf(dark->Object().GetComponent<engine::Image>()) : engine::Ref<engine::Image>();
    }
    if (editor || m_moveUIs.empty()) {
        m_moveUIs.clear();
        for (UIMovHelper* helper : object.GetComponentsInChildren<UIMovHelper>(false)) {
            m_moveUIs.push_back(helper->RefAs<UIMovHelper>());
        }
    }
    if (editor || m_buttons.empty()) {
        m_buttons.clear();
        for (engine::Button* button : object.GetComponentsInChildren<engine::Button>(true)) {
            m_buttons.push_back(button->RefAs<engine::Button>());
        }
    }
    if (editor || !m_raycaster) m_raycaster = RefOf(object.GetComponent<RadiusRaycaster>());
}

void UIPage::Awake() {
    // References come first because the steps below work on them. Alpha and factor start at 0 so
    // the first opening fades in from nothing, and Show(false) hides the object at once instead of
    // leaving that to a fade.
    PreSet::Awake();
    if (m_canvasGroup) {
        m_fTransitionFactor = 0;
        m_canvasGroup->SetAlpha(0);
    }
    Enable(false);
    Show(false);
    UpdateButtonOnClickedListenter(false);
    if (m_dontUseRaycaster) DisableRaycaster();
}

// Leaves the blocking flag alone, so closing a page without a fade takes both Enable(false) and
// Show(false).
void UIPage::Show(bool bShow) { Object().SetActive(bShow); }

void UIPage::Enable(bool bEnable) {
    // This flag is the enabled state itself; without a canvas group IsEnabled stays false.
    if (m_canvasGroup) m_canvasGroup->SetBlocksRaycasts(bEnable);
    if (bEnable) {
        Object().SetActive(true);
        m_timer = 0;
    }
    for (const engine::Ref<UIMovHelper>& helper : m_moveUIs) {
        if (!helper) continue;
        helper->Show(bEnable);
        if (bEnable) helper->ResetMe();
    }
    // The handler is told last, when the flag, the helpers and, on opening, the sorting order
    // already have their new values.
    UIHandler* handler = UIHandler::I();
    if (bEnable) {
        UpdateSortingOrder();
        if (handler) handler->OnMenuEnable(this);
    } else if (handler) {
        handler->OnMenuDisable(this);
    }
}

bool UIPage::IsEnabled() const { return m_canvasGroup && m_canvasGroup->BlocksRaycasts(); }

bool UIPage::IsModalUI() const {
    if (m_dontUseRaycaster || !m_darkBG) return false;
    return m_darkBG->RaycastTarget();
}

void UIPage::OnButtonClicked(engine::Button* button) {
    if (button) engine::Log::Debug("UIPage", button->Name());
    UIHandler::ButtonClicked();
}

void UIPage::OnMessageReceiver(MB, const std::string&) {}

void UIPage::OnBackButtonDown() { UIHandler::ButtonClicked(); }

void UIPage::SetSortingOrder(int order) {
    if (m_canvas) m_canvas->SetSortingOrder(order);
}

int UIPage::GetSortingOrder() const { return m_canvas ? m_canvas->SortingOrder() : 0; }

void UIPage::UpdateSortingOrder() {
    if (GetSortingOrder() == PINNED_SORTING_ORDER || m_dontChangeOrder) return;
    if (UIHandler* handler = UIHandler::I()) SetSortingOrder(handler->NextSortingOrder());
}

void UIPage::EnableRaycaster() {
    if (!m_dontUseRaycaster && m_raycaster) m_raycaster->SetEnabled(true);
}

void UIPage::DisableRaycaster() {
    if (m_raycaster) m_raycaster->SetEnabled(false);
}

void UIPage::UpdateButtonOnClickedListenter(bool reset) {
    if (reset || m_buttons.empty()) {
        m_buttons.clear();
        for (engine::Button* button : Object().GetComponentsInChildren<engine::Button>(true)) {
            m_buttons.push_back(button->RefAs<engine::Button>());
        }
    }
    // Old listeners go before new ones are added, so repeated calls do not stack up: after two
    // calls on a page with three buttons there are three hooks, and one click still gives one
    // OnButtonClicked.
    for (ButtonHook& hook : m_clickHooks) {
        if (hook.button) hook.button->OnClick().RemoveListener(hook.handle);
    }
    m_clickHooks.clear();
    const engine::Ref<UIPage> self = RefAs<UIPage>();
    for (const engine::Ref<engine::Button>& button : m_buttons) {
        if (!button) continue;
        const engine::Ref<engine::Button> target = button;
        // The listener looks the page up through its Ref at click time, so a click that finds no
        // page does nothing.
        const uint64_t handle = button->OnClick().AddListener([self, target] {
            if (UIPage* page = self.Get()) page->OnButtonClicked(target.Get());
        });
        m_clickHooks.push_back({button, handle});
    }
}

bool UIPage::IsName(const engine::Button* b, const std::string& bname) { return b && b->Name() == bname; }

// Higher orders sort first: 12 against 5 gives -1, 5 against 12 gives 1. Two different pages must
// both be non-null, as both are dereferenced.
int UIPage::SortingOrderSort(const UIPage* m1, const UIPage* m2) {
    if (m1 == m2) return 0;
    const int o1 = m1->GetSortingOrder();
    const int o2 = m2->GetSortingOrder();
    if (o1 > o2) return -1;
    return o1 != o2 ? 1 : 0;
}

void UIPage::Update() {
    // The fade runs on real time: the same curve as smoothing over scaled time with a scaled smoothing
    // time, but a page opened while the game clock is stopped (the rating prompt) still appears.
    const float dt = engine::Time::DeltaTime();
    const float realDt = engine::Time::UnscaledDeltaTime();
    const float smoothTime = m_fSmoothDampTime;
    if (IsEnabled()) {
        // Factor and velocity carry over between frames and between both branches, so a page
        // toggled halfway through a fade turns round from where it is instead of jumping.
        m_fTransitionFactor =
            engine::math::SmoothDamp(m_fTransitionFactor, 1, m_fVelocity, smoothTime, realDt);
        // One press is one step back: only the front page that hears the back key answers it, not
        // every enabled page behind it as well.
        const UIHandler* handler = UIHandler::I();
        // At a factor of 0.5 the press is ignored; above 0.9 it counts. Without a handler there is
        // no front page to compare with, so the page answers by itself.
        if (m_fTransitionFactor > SHOWN_FOR_BACK_KEY && !m_dontUseRaycaster &&
            engine::Input::GetBackKeyDown() && (!handler || handler->BackKeyPage() == this)) {
            OnBackButtonDown();
        }
    } else {
        m_fTransitionFactor =
            engine::math::SmoothDamp(m_fTransitionFactor, 0, m_fVelocity, smoothTime, realDt);
        // Smoothing only creeps towards 0, so a cut-off ends the fade; hiding the object also
        // stops these updates.
        if (m_fTransitionFactor < GONE_FACTOR) Show(false);
    }
    if (m_canvasGroup) m_canvasGroup->SetAlpha(m_fTransitionFactor);
    for (const engine::Ref<UIMovHelper>& helper : m_moveUIs) {
        if (helper) helper->OnUpdate();
    }
    // Unlike the fade, the timer counts scaled time and stands still while the game clock is
    // stopped.
    m_timer += dt;
}

// Listeners are taken off buttons that still exist, then the handler drops its pointer to this
// page.
void UIPage::OnDestroy() {
    for (ButtonHook& hook : m_clickHooks) {
        if (hook.button) hook.button->OnClick().RemoveListener(hook.handle);
    }
    m_clickHooks.clear();
    if (UIHandler* handler = UIHandler::I()) handler->Forget(this);
}
