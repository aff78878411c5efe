/*
 * A home page whose vibration button flips the haptics setting; enabling the page refreshes the
 * vibration mark and sets up the level progression.
 */
#include "ui/UIHome.h"

#include "ui/UITournamentProgressNew.h"

#include <engine/core/SceneObject.h>
#include <engine/device/Haptics.h>
#include <engine/ui/Button.h>

void UIHome::OnEnable() {
    UpdateVibrateStatus();
    if (m_levelProgression) m_levelProgression->SetUp();
}

void UIHome::UpdateVibrateStatus() {
    // Negated because the object marks haptics being off.
    if (m_vibrateOff) m_vibrateOff->SetActive(!engine::Haptics::IsEnabled());
}

void UIHome::OnButtonClicked(engine::Button* button) {
    UIPage::OnButtonClicked(button);
    if (IsName(button, VIBRATE_BUTTON)) {
        engine::Haptics::SetEnabled(!engine::Haptics::IsEnabled());
        UpdateVibrateStatus();
    }
}
