/*
 * Opens, stacks and closes interface pages and decides which of them take touches. Opening a page
 * by class goes through OpenOnStack, which disables the current page, runs the show cycle on the
 * new one and puts it on top; PopMenu goes back one step. OnMenuEnable and OnMenuDisable keep a
 * separate list of enabled pages, front to back, and reroute touches after a change. Both
 * registries share the helpers here but have their own lists and sorting counters. The lists hold
 * plain pointers, so a destroyed page has to leave them, as Forget does for UIHandler.
 */
#include "ui/UIHandler.h"

#include "data/TavMusicSave.h"
#include "ui/UIPage.h"

#include <engine/audio/AudioSource.h>
#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>

#include <algorithm>

namespace {

// Removes the first match only, which is enough for the stack and the enabled list since both take
// a page in at most once; an absent page changes nothing.
void Erase(std::vector<UIPage*>& list, const UIPage* page) {
    const auto it = std::find(list.begin(), list.end(), page);
    if (it != list.end()) list.erase(it);
}

bool Contains(const std::vector<UIPage*>& list, const UIPage* page) {
    return std::find(list.begin(), list.end(), page) != list.end();
}

void SortFrontFirst(std::vector<UIPage*>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const UIPage* a, const UIPage* b) { return UIPage::SortingOrderSort(a, b) < 0; });
}

// Every page of the root's direct children, in child order; children without a page are skipped.
std::vector<UIPage*> CollectChildPages(const engine::Transform& root) {
    std::vector<UIPage*> pages;
    for (int i = 0; i < root.ChildCount(); ++i) {
        UIPage* page = root.GetChild(i)->Object().GetComponent<UIPage>();
        if (!page) continue;
        // The index is the child's number, not the place in the list: when child 0 has no page,
        // the page of child 1 gets index 1 but stands at position 0.
        page->SetIndex(i);
        pages.push_back(page);
    }
    return pages;
}

UIPage* FindExactly(const std::vector<UIPage*>& pages, std::type_index menuType) {
    for (UIPage* page : pages) {
        // typeid on the object gives its real class, so a page derived from menuType does not
        // match; the null test must come first because typeid on a null pointer's target throws.
        if (page && std::type_index(typeid(*page)) == menuType) return page;
    }
    return nullptr;
}

// Walks the enabled pages front to back: every page up to and including the first modal one takes touches.
void Route(const std::vector<UIPage*>& activedMenus) {
    bool modalMet = false;
    for (UIPage* page : activedMenus) {
        if (modalMet) {
            page->DisableRaycaster();
            continue;
        }
        page->EnableRaycaster();
        // Set after the page itself was enabled, so the modal page still takes touches: with A,
        // modal B and C, front to back, only C is cut off.
        modalMet = page->IsModalUI();
    }
}

// The show cycle of a page brought forward: the next sorting number, then hidden, enabled and shown, which
// restarts every on-enable behaviour below it.
void ShowAndEnable(UIPage* page) {
    page->UpdateSortingOrder();
    page->Show(false);
    page->Enable(true);
    page->Show(true);
}

// Puts page on top of a page stack and opens it; the page that was on top closes. With replaceStack the
// stack starts again from the page; with replaceLast the page that was on top leaves the stack.
void OpenOnStack(std::vector<UIPage*>& stack, UIPage* page, bool replaceStack, bool replaceLast) {
    // Taken before the stack changes, since this page still has to be disabled after it may have
    // left the stack.
    UIPage* current = stack.empty() ? nullptr : stack.back();
    // replaceStack wins when both flags are set. Opening C on [A, B] gives [A, B, C], with
    // replaceLast [A, C], with replaceStack [C].
    if (replaceStack) {
        stack.clear();
    } else if (current && replaceLast) {
        Erase(stack, current);
    }
    if (current) current->Enable(false);
    ShowAndEnable(page);
    // A page visited before moves to the top instead of appearing twice: opening A on [A, B, C]
    // leaves [B, C, A].
    Erase(stack, page);
    stack.push_back(page);
}

}  // namespace

bool UIHandler::IsExactly(const UIPage* page, std::type_index menuType) {
    return page && std::type_index(typeid(*page)) == menuType;
}

// The first registry to wake survives scene loads and collects its pages; a later one destroys its
// whole object and collects nothing.
void UIHandler::Awake() {
    UIHandler* current = I();
    if (!current) {
        _instanceT = RefAs<UIHandler>();
        engine::DontDestroyOnLoad(&Object());
        m_audio = Object().GetComponent<engine::AudioSource>()
                      ? Object().GetComponent<engine::AudioSource>()->RefAs<engine::AudioSource>()
                      : engine::Ref<engine::AudioSource>();
        m_menus = CollectChildPages(GetTransform());
    } else if (current != this) {
        engine::Destroy(&Object());
    }
}

void UIHandler::Start() {
    // A duplicate already marked for destruction must not take the place of the live registry.
    if (!IsDestroyPending() && !Object().IsDestroyPending()) _instanceT = RefAs<UIHandler>();
}

void UIHandler::OnDestroy() {
    // The test keeps a dying duplicate from clearing the reference to the registry in use.
    if (I() == this) _instanceT.Reset();
    m_menus.clear();
    m_menuStack.clear();
    m_activedMenus.clear();
    m_lasMenu = nullptr;
}

void UIHandler::GotoMenu(std::type_index menuType, bool bReplaceStack, bool bReplaceLast) {
    if (UIPage* page = GetMenu(menuType)) OpenOnStack(m_menuStack, page, bReplaceStack, bReplaceLast);
}

void UIHandler::GotoMenu(UIPage* gotoPage, bool bReplaceStack) {
    if (gotoPage) OpenOnStack(m_menuStack, gotoPage, bReplaceStack, false);
}

void UIHandler::GotoMenu(int nIndex) {
    if (nIndex < 0 || m_menus.empty()) return;
    for (UIPage* page : m_menus) page->Show(false);
    // Wraps round: index 7 with 5 pages opens position 2. The stack is not touched.
    UIPage* page = m_menus[static_cast<size_t>(nIndex) % m_menus.size()];
    page->Show(true);
    page->Enable(true);
}

void UIHandler::PopMenu() {
    if (m_menuStack.empty()) return;
    UIPage* top = m_menuStack.back();
    top->Enable(false);
    Erase(m_menuStack, top);
    // The page below gets the full show cycle again; when the last page is popped, nothing takes
    // its place.
    if (!m_menuStack.empty()) ShowAndEnable(m_menuStack.back());
}

void UIHandler::HideAllMenus() {
    for (UIPage* page : m_menus) {
        page->Enable(false);
        page->Show(false);
    }
    m_menuStack.clear();
}

void UIHandler::ClearMenuStack() { m_menuStack.clear(); }

UIPage* UIHandler::GetMenu(std::type_index menuType) const { return FindExactly(m_menus, menuType); }

engine::SceneObject* UIHandler::GetMenuObj(std::type_index menuType) const {
    UIPage* page = GetMenu(menuType);
    return page ? &page->Object() : nullptr;
}

UIPage* UIHandler::GetCurrMenu() const { return m_menuStack.empty() ? nullptr : m_menuStack.back(); }

bool UIHandler::IsCurrMenu(std::type_index menuType) const { return IsExactly(GetCurrMenu(), menuType); }

bool UIHandler::IsMenuShowing(std::type_index menuType) const {
    UIPage* page = GetMenu(menuType);
    return page && page->Object().ActiveSelf();
}

bool UIHandler::IsMenuEnabled(std::type_index menuType) const {
    return FindExactly(m_activedMenus, menuType) != nullptr;
}

bool UIHandler::HaveModalNode() const {
    return std::any_of(m_activedMenus.begin(), m_activedMenus.end(),
                       [](const UIPage* page) { return page->IsModalUI(); });
}

UIPage* UIHandler::BackKeyPage() const {
    // The list runs front to back, so the first page with m_dontUseRaycaster off is the
    // front-most; modality plays no part.
    for (UIPage* page : m_activedMenus) {
        if (!page->m_dontUseRaycaster) return page;
    }
    return nullptr;
}

void UIHandler::Show(std::type_index menuType, bool bShow) {
    if (UIPage* page = GetMenu(menuType)) page->Show(bShow);
}

void UIHandler::Enable(std::type_index menuType, bool bEnable) {
    if (UIPage* page = GetMenu(menuType)) page->Enable(bEnable);
}

void UIHandler::UpdateSortingOrder(std::type_index menuType) {
    if (UIPage* page = GetMenu(menuType)) page->SetSortingOrder(NextSortingOrder());
}

void UIHandler::OnMenuEnable(UIPage* page) {
    if (!page) return;
    // A page enabled again is not added twice, but the list is still sorted since its number may
    // have changed.
    if (!Contains(m_activedMenus, page)) m_activedMenus.push_back(page);
    SortFrontFirst(m_activedMenus);
    m_lasMenu = m_activedMenus.front();
    RouteTouches();
    // Called last so that the listener finds list, front page and touches up to date.
    if (s_onPageEnabled) s_onPageEnabled(*page);
}

void UIHandler::OnMenuDisable(UIPage* page) {
    if (!page) return;
    // Removal keeps the others in order, so no sort is needed; routing anew gives touches back to
    // pages behind a modal one that closed.
    Erase(m_activedMenus, page);
    m_lasMenu = m_activedMenus.empty() ? nullptr : m_activedMenus.front();
    RouteTouches();
}

void UIHandler::RouteTouches() { Route(m_activedMenus); }

// Leaves no list with a pointer to the page, which would dangle once it is gone.
void UIHandler::Forget(UIPage* page) {
    Erase(m_menus, page);
    Erase(m_menuStack, page);
    Erase(m_activedMenus, page);
    if (m_lasMenu == page) m_lasMenu = m_activedMenus.empty() ? nullptr : m_activedMenus.front();
}

void UIHandler::ButtonClicked() {
    UIHandler* handler = I();
    if (!handler || !handler->m_audio || !TavMusicSave::SoundIsOn) return;
    handler->m_audio->Play();  // the root's own click, once; the named-sound player does not add another
}

// The latest to wake takes over; unlike in UIHandler, no duplicate is removed.
void UIHandlerB::Awake() { _instance = RefAs<UIHandlerB>(); }

void UIHandlerB::Start() {
    if (m_menus.empty()) m_menus = CollectChildPages(GetTransform());
    // Renumbers by list position, replacing the child numbers that CollectChildPages set.
    for (size_t i = 0; i < m_menus.size(); ++i) {
        if (m_menus[i]) m_menus[i]->SetIndex(static_cast<int>(i));
    }
}

void UIHandlerB::OnDestroy() {
    if (I() == this) _instance.Reset();
}

void UIHandlerB::GotoMenu(std::type_index menuType, bool bReplaceStack, bool bReplaceLast) {
    if (UIPage* page = GetMenu(menuType)) OpenOnStack(m_menuStack, page, bReplaceStack, bReplaceLast);
}

void UIHandlerB::GotoMenu(int nIndex) {
    if (nIndex < 0 || m_menus.empty()) return;
    for (UIPage* page : m_menus) {
        if (page) page->Show(false);
    }
    UIPage* page = m_menus[static_cast<size_t>(nIndex) % m_menus.size()];
    // An empty slot ends here with the other pages already hidden.
    if (!page) return;
    page->Show(true);
    page->Enable(true);
}

void UIHandlerB::PopMenu() {
    if (m_menuStack.empty()) return;
    UIPage* top = m_menuStack.back();
    top->Enable(false);
    Erase(m_menuStack, top);
    if (!m_menuStack.empty()) m_menuStack.back()->Enable(true);
}

void UIHandlerB::HideAllMenus() {
    for (UIPage* page : m_menus) {
        if (page) page->Show(false);
    }
}

UIPage* UIHandlerB::GetMenu(std::type_index menuType) const { return FindExactly(m_menus, menuType); }

engine::SceneObject* UIHandlerB::GetMenuObj(std::type_index menuType) const {
    UIPage* page = GetMenu(menuType);
    return page ? &page->Object() : nullptr;
}

UIPage* UIHandlerB::GetCurrMenu() const { return m_menuStack.empty() ? nullptr : m_menuStack.back(); }

bool UIHandlerB::IsCurrMenu(std::type_index menuType) const {
    UIPage* current = GetCurrMenu();
    return current && std::type_index(typeid(*current)) == menuType;
}

bool UIHandlerB::IsMenuShowing(std::type_index menuType) const {
    UIPage* page = GetMenu(menuType);
    return page && page->Object().ActiveSelf();
}

bool UIHandlerB::IsMenuEnabled(std::type_index menuType) const {
    return FindExactly(m_activedMenus, menuType) != nullptr;
}

void UIHandlerB::Show(std::type_index menuType, bool bShow) {
    if (UIPage* page = GetMenu(menuType)) page->Show(bShow);
}

void UIHandlerB::Enable(std::type_index menuType, bool bEnable) {
    if (UIPage* page = GetMenu(menuType)) page->Enable(bEnable);
}

void UIHandlerB::UpdateSortingOrder(std::type_index menuType) {
    if (UIPage* page = GetMenu(menuType)) page->SetSortingOrder(++m_nSortingOrder);
}

// Works as in UIHandler, except that s_onPageEnabled is not called.
void UIHandlerB::OnMenuEnable(UIPage* page) {
    if (!page) return;
    if (!Contains(m_activedMenus, page)) m_activedMenus.push_back(page);
    SortFrontFirst(m_activedMenus);
    m_lasMenu = m_activedMenus.front();
    RouteTouches();
}

void UIHandlerB::OnMenuDisable(UIPage* page) {
    if (!page) return;
    Erase(m_activedMenus, page);
    m_lasMenu = m_activedMenus.empty() ? nullptr : m_activedMenus.front();
    RouteTouches();
}

void UIHandlerB::RouteTouches() { Route(m_activedMenus); }
