/*
 * Closes itself on any of its way-out buttons or the back key, and on the rate button first calls
 * the store helper and then closes. Clicks are handled here without the base class, so each branch
 * plays its own sound.
 */
#include "ui/UITavRateMenu.h"

#include "audio/TavSoundManager.h"
#include "framework/TavHelper.h"
#include "services/TavAdsHandler.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>
#include <engine/ui/Button.h>

void UITavRateMenu::Awake() {
    instance = RefAs<UITavRateMenu>();
    UIPage::Awake();
}

void UITavRateMenu::OnDestroy() {
    if (instance.Get() == this) instance.Reset();
    UIPage::OnDestroy();
}

void UITavRateMenu::OnButtonClicked(engine::Button* button) {
    if (IsName(button, MAIN_MENU_BUTTON) || IsName(button, BACK_BUTTON) || IsName(button, DARK_PANEL)) {
        Tav::TavSoundManager::Click();
        Enable(false);
    } else if (IsName(button, RATE_BUTTON)) {
        Tav::TavSoundManager::Click();
        Tav::TavHelper::RateUs(true);
        Enable(false);
        // The player comes back from the store; the ad layer skips the next interstitial (none made here).
        if (auto* ads = engine::FindObjectOfType<Tav::TavAdsHandler>(true)) ads->IgnoreInterstitial = true;
    }
}

void UITavRateMenu::Update() {
    UIPage::Update();
    // Polled here only while the menu is enabled, so a press meant for another page does not click
    // or close anything.
    if (IsEnabled() && engine::Input::GetBackKeyDown()) {
        Tav::TavSoundManager::Click();
        Enable(false);
    }
}

// Empty because Update already answers the key; closing here too would handle one press twice.
void UITavRateMenu::OnBackButtonDown() {}
