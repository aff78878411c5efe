#pragma once
// A modal notice with one confirmation button; closing it opens the page it was given, if any.

#include "ui/UIPage.h"

#include <engine/core/Ref.h>

#include <string_view>

namespace engine {
class Image;
class SceneObject;
}  // namespace engine

class TavText;

class UITextPopupMenu : public UIPage {
public:
    static constexpr const char* GOT_IT_BUTTON = "GotItButton";  // closes and opens the next page
    // The crown rule's button caption is the language table's GET_IT.

    static UITextPopupMenu* Instance() { return instance.Get(); }  // the live popup, or null

    void ShowText(std::string_view sText, std::string_view buttonText, UIPage* nextPage);  // the notice
    void ShowCrownRule(UIPage* nextPage);                   // the alternative panel instead of a text
    bool IsModalUI() const override { return true; }        // nothing behind it takes touches
    void OnButtonClicked(engine::Button* button) override;  // after the base click, acts on the name

    engine::Ref<TavText> m_popupText;              // the notice
    engine::Ref<TavText> m_buttonText;             // caption of the button
    engine::Ref<engine::Image> m_bar;              // the panel (authoring only)
    engine::Ref<UIPage> m_nextPage;                // enabled after the popup closes, or none
    engine::Ref<engine::SceneObject> m_crownRule;  // the alternative content panel

protected:
    void Awake() override;             // publishes the page, then its creation steps
    void OnDestroy() override;         // forgets the page
    void OnBackButtonDown() override;  // as its one button

private:
    void GotIt();  // closes, then opens the remembered page
    static inline engine::Ref<UITextPopupMenu> instance;
};
