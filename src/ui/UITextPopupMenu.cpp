/*
 * Shows either a text or the crown panel on one shared page, and leads on to another page when
 * confirmed. Both openers set m_nextPage on each call, null included, so a page from an earlier
 * notice is not opened by mistake.
 */
#include "ui/UITextPopupMenu.h"

#include "text/LocalizerTags.h"
#include "text/TavLocalizer.h"

#include <engine/core/SceneObject.h>
#include <engine/ui/Button.h>

void UITextPopupMenu::Awake() {
    instance = RefAs<UITextPopupMenu>();
    UIPage::Awake();
}

void UITextPopupMenu::OnDestroy() {
    if (instance.Get() == this) instance.Reset();
    UIPage::OnDestroy();
}

void UITextPopupMenu::ShowText(std::string_view sText, std::string_view buttonText, UIPage* nextPage) {
    if (m_popupText) m_popupText->SetText(sText);
    if (m_buttonText) m_buttonText->SetText(buttonText);
    Enable(true);
    // An earlier ShowCrownRule may have left this panel on.
    if (m_crownRule) m_crownRule->SetActive(false);
    m_nextPage = nextPage ? nextPage->RefAs<UIPage>() : engine::Ref<UIPage>();
}

void UITextPopupMenu::ShowCrownRule(UIPage* nextPage) {
    // Clears the last notice, which would otherwise show together with the crown panel.
    if (m_popupText) m_popupText->SetText("");
    if (m_buttonText) m_buttonText->SetText(theLocalizer::I()->GetText(LocalizerTags::GET_IT));
    Enable(true);
    if (m_crownRule) m_crownRule->SetActive(true);
    m_nextPage = nextPage ? nextPage->RefAs<UIPage>() : engine::Ref<UIPage>();
}

void UITextPopupMenu::OnButtonClicked(engine::Button* button) {
    UIPage::OnButtonClicked(button);
    if (IsName(button, GOT_IT_BUTTON)) GotIt();
}

void UITextPopupMenu::OnBackButtonDown() {
    UIPage::OnBackButtonDown();
    GotIt();
}

void UITextPopupMenu::GotIt() {
    Enable(false);
    // Hidden before the next page is enabled, so the two do not overlap.
    Show(false);
    if (UIPage* next = m_nextPage.Get()) next->Enable(true);
}
