#pragma once
// The page registry of the interface root: finds a page by its exact class, opens it with a fade, keeps the
// stack of visited pages for back navigation and the enabled pages front to back, and lets every page in
// front of and including the first modal one take touches. UIHandlerB is a leaner registry with the same
// page protocol; it needs a UIHandler beside it.

#include <engine/core/Component.h>
#include <engine/core/Ref.h>

#include <functional>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace engine {
class AudioSource;
class SceneObject;
}  // namespace engine

class UIPage;

class UIHandler : public engine::Component {
public:
    static UIHandler* I() { return _instanceT.Get(); }  // the one registry, or null

    // Opens the page of exactly that class; nothing when there is none.
    void GotoMenu(std::type_index menuType, bool bReplaceStack = false, bool bReplaceLast = false);
    template <class T> void GotoMenu(bool bReplaceStack = false, bool bReplaceLast = false) {
        GotoMenu(std::type_index(typeid(T)), bReplaceStack, bReplaceLast);
    }
    void GotoMenu(UIPage* gotoPage, bool bReplaceStack);  // the same for a page given directly
    void GotoMenu(int nIndex);  // hides every page, shows the one at nIndex modulo the count; empty stack
    void PopMenu();             // back: the top page fades out, the one below comes forward
    void HideAllMenus();        // every page disabled and hidden at once; empty stack
    void ClearMenuStack();      // empties the stack only

    UIPage* GetMenu(std::type_index menuType) const;  // the first page of exactly that class, or null
    template <class T> T* GetMenu() const { return static_cast<T*>(GetMenu(std::type_index(typeid(T)))); }
    template <class T> T* GetUIPage() const;  // the oldest stacked page of exactly class T, or null
    engine::SceneObject* GetMenuObj(std::type_index menuType) const;  // that page's object, or null
    UIPage* GetCurrMenu() const;                                      // the top of the stack, or null
    bool IsCurrMenu(std::type_index menuType) const;     // the top exists and is of exactly that class
    bool IsMenuShowing(std::type_index menuType) const;  // the page exists and its object is active
    bool IsMenuNotShowing(std::type_index menuType) const { return !IsMenuShowing(menuType); }
    bool IsMenuEnabled(std::type_index menuType) const;  // a page of that class is in the enabled list
    bool HaveModalNode() const;                          // some enabled page is modal
    UIPage* BackKeyPage() const;  // the front-most enabled page that hears the back key, or null
    void Show(std::type_index menuType, bool bShow);      // forwards to that page; nothing without one
    void Enable(std::type_index menuType, bool bEnable);  // forwards to that page; nothing without one
    void UpdateSortingOrder(std::type_index menuType);    // that page gets the next number, pinned or not

    void OnMenuEnable(UIPage* page);  // a page was enabled: enabled list, front page, touch routing
    // Told of every page enabled, after the registry has taken it in; for the autoplay bot's log.
    static inline std::function<void(UIPage&)> s_onPageEnabled;
    void OnMenuDisable(UIPage* page);  // a page was disabled: the same without re-sorting
    static void ButtonClicked();       // the click sound once, when a registry, a sound and sound are on

    int SortingOrder() const { return m_nSortingOrder; }  // the last sorting number handed out
    int NextSortingOrder() { return ++m_nSortingOrder; }  // hands out the next sorting number
    const std::vector<UIPage*>& ActivedMenus() const { return m_activedMenus; }  // enabled, front first
    const std::vector<UIPage*>& Menus() const { return m_menus; }                // every page, child order
    const std::vector<UIPage*>& MenuStack() const { return m_menuStack; }        // visited, current last
    UIPage* LastMenu() const { return m_lasMenu; }  // the front-most enabled page

    std::vector<UIPage*> m_menus;              // one per direct child carrying a page, in child order
    std::vector<UIPage*> m_menuStack;          // the last element is the current page; each page at most once
    int m_nSortingOrder = 0;                   // last sorting number handed out
    UIPage* m_lasMenu = nullptr;               // the front-most enabled page
    std::vector<UIPage*> m_activedMenus;       // enabled pages, front to back
    engine::Ref<engine::AudioSource> m_audio;  // the click sound on the root

protected:
    void Awake() override;      // becomes the registry (or removes a second one) and collects the pages
    void Start() override;      // claims the registry again on its first frame
    void OnDestroy() override;  // forgets the registry and its pages

private:
    static bool IsExactly(const UIPage* page, std::type_index menuType);
    void RouteTouches();        // raycasters on up to the first modal page, off behind it
    void Forget(UIPage* page);  // a page that is being destroyed leaves every list

    friend class UIPage;
    static inline engine::Ref<UIHandler> _instanceT;
};

class UIHandlerB : public engine::Component {
public:
    static UIHandlerB* I() { return _instance.Get(); }  // the lean registry, or null

    void GotoMenu(std::type_index menuType, bool bReplaceStack = false, bool bReplaceLast = false);
    template <class T> void GotoMenu(bool bReplaceStack = false, bool bReplaceLast = false) {
        GotoMenu(std::type_index(typeid(T)), bReplaceStack, bReplaceLast);
    }
    void GotoMenu(int nIndex);  // hides every page, shows the one at nIndex modulo the count
    void PopMenu();             // disables the top page and enables the next one; no sorting, no show cycle
    void HideAllMenus();        // hides every page; no disable, the stack is kept

    UIPage* GetMenu(std::type_index menuType) const;  // the first page of exactly that class, or null
    template <class T> T* GetMenu() const { return static_cast<T*>(GetMenu(std::type_index(typeid(T)))); }
    engine::SceneObject* GetMenuObj(std::type_index menuType) const;
    UIPage* GetCurrMenu() const;
    bool IsCurrMenu(std::type_index menuType) const;
    bool IsMenuShowing(std::type_index menuType) const;
    bool IsMenuNotShowing(std::type_index menuType) const { return !IsMenuShowing(menuType); }
    bool IsMenuEnabled(std::type_index menuType) const;
    void Show(std::type_index menuType, bool bShow);
    void Enable(std::type_index menuType, bool bEnable);
    void UpdateSortingOrder(std::type_index menuType);  // the next number of this registry's counter

    void OnMenuEnable(UIPage* page);
    void OnMenuDisable(UIPage* page);

    static int SortingOrder() { return m_nSortingOrder; }

    std::vector<UIPage*> m_menus;  // given by the authoring data, or collected on the first frame
    std::vector<UIPage*> m_menuStack;
    static inline int m_nSortingOrder = 0;
    UIPage* m_lasMenu = nullptr;
    std::vector<UIPage*> m_activedMenus;

protected:
    void Awake() override;      // becomes the instance
    void Start() override;      // collects the pages from the children when none were given
    void OnDestroy() override;  // clears the instance

private:
    void RouteTouches();
    static inline engine::Ref<UIHandlerB> _instance;
};

template <class T> T* UIHandler::GetUIPage() const {
    for (UIPage* page : m_menuStack) {
        if (IsExactly(page, std::type_index(typeid(T)))) return static_cast<T*>(page);
    }
    return nullptr;
}
