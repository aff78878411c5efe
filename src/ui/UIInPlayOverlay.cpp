/*
 * Gives the player two ways into the settings popup during play, a button listener and a back key
 * polled each frame, and names a bonus or boss level once at start. Both ways share one test of a
 * running level, so neither works before the start or after the end.
 */
#include "ui/UIInPlayOverlay.h"

#include "gameplay/LevelManager.h"
#include "gameplay/Randomizer.h"
#include "text/LocalizerTags.h"
#include "text/TavLocalizer.h"
#include "ui/UIHandler.h"
#include "ui/UISettings.h"

#include <engine/core/Input.h>
#include <engine/core/SceneObject.h>
#include <engine/ui/Button.h>
#include <engine/ui/Label.h>

// An ordinary level yields an empty string, which Start reads as the sign to hide label and badge.
std::string UIInPlayOverlay::LevelKindText() {
    const Randomizer::LevelKind kind = Randomizer::GetLevelKind(Randomizer::CURRENT, Randomizer::CURRENT);
    if (kind == Randomizer::LevelKind::Normal) return {};
    return theLocalizer::I()->GetText(kind == Randomizer::LevelKind::Boss ? LocalizerTags::BOSS_LEVEL
                                                                          : LocalizerTags::BONUS_LEVEL);
}

bool UIInPlayOverlay::IsLevelInPlay() {
    const LevelManager* level = LevelManager::I;
    return level && level->m_isGameStarted && !level->m_isGameFinished;
}

void UIInPlayOverlay::Start() {
    if (engine::Button* button = m_settingsButton.Get()) {
        // The overlay is no page of the registry, so its button sounds the page click itself.
        button->OnClick().AddListener([] {
            // Tested before the click sound, so a press outside play stays silent too.
            if (!IsLevelInPlay()) return;
            UIHandler::ButtonClicked();
            UISettings::Open();
        });
    }
    if (engine::Label* label = m_levelKindText.Get()) {
        const std::string text = LevelKindText();
        label->SetText(text);
        label->Object().SetActive(!text.empty());
        if (engine::SceneObject* badge = m_levelKindBadge.Get()) badge->SetActive(!text.empty());
    }
}

void UIInPlayOverlay::Update() {
    if (!engine::Input::GetBackKeyDown() || !IsLevelInPlay()) return;
    // Only while nothing else is open: a page in front hears the back key itself.
    const UIHandler* handler = UIHandler::I();
    // Without a handler there is no menu list to ask, and the popup opens.
    if (handler && !handler->ActivedMenus().empty()) return;
    UISettings::Open();
}
