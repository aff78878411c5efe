#pragma once
// A small menu with a rate button: it opens the store page, or closes on the back buttons, the dimming
// panel or the back key.

#include "ui/UIPage.h"

#include <engine/core/Ref.h>

class UITavRateMenu : public UIPage {
public:
    static constexpr const char* RATE_BUTTON = "RateButton";           // opens the store page
    static constexpr const char* BACK_BUTTON = "BackButton";           // closes
    static constexpr const char* MAIN_MENU_BUTTON = "MainMenuButton";  // closes
    static constexpr const char* DARK_PANEL = "DarkPanel";             // closes

    static UITavRateMenu* Instance() { return instance.Get(); }  // the live menu, or null

    void OnButtonClicked(engine::Button* button) override;  // plays its own click; no base handling

protected:
    void Awake() override;             // publishes the page, then its creation steps
    void Update() override;            // the back key closes the enabled menu
    void OnBackButtonDown() override;  // handled in Update, whatever the fade
    void OnDestroy() override;         // forgets the page

private:
    static inline engine::Ref<UITavRateMenu> instance;
};
