/*
 * Connects the result pages to level loading and, on the lose and plain win pages, to the level
 * map. Creation finds the references and builds the map; each later activation rebuilds it, so it
 * follows the current progress. A click passes through the base handler first, then the page's one
 * named button loads a level and starts the fade-out.
 */
#include "ui/UIResultPages.h"

#include "gameplay/LevelLoader.h"
#include "gameplay/LevelManager.h"
#include "ui/PageLookup.h"
#include "ui/QuitQuestion.h"
#include "ui/UITournamentProgressNew.h"

#include <engine/core/SceneObject.h>
#include <engine/ui/Button.h>
#include <engine/ui/Label.h>

namespace {

// Keeps a map that is already set unless editor forces a new search; if the search finds nothing,
// the reference becomes empty and callers skip the map.
void ResolveMap(engine::Ref<UITournamentProgressNew>& map, engine::SceneObject& root, bool editor) {
    if (!editor && map.Get()) return;
    UITournamentProgressNew* found = root.GetComponentInChildren<UITournamentProgressNew>(true);
    map = found ? found->RefAs<UITournamentProgressNew>() : engine::Ref<UITournamentProgressNew>{};
}

}  // namespace

void UILose::SetUp(bool editor) {
    UIPage::SetUp(editor);
    PageLookup::Resolve(m_failedText, Object(), "TitleText", editor);
    ResolveMap(m_levelProgression, Object(), editor);
    if (UITournamentProgressNew* map = m_levelProgression.Get()) map->SetUp();
}

void UILose::OnEnable() {
    UIPage::OnEnable();
    // The page lives for the whole run, so the map built at its creation would show an old level.
    if (UITournamentProgressNew* map = m_levelProgression.Get()) {
        map->SetUp();
        // Must follow SetUp, so that the loss is marked on the rebuilt map and not on the one
        // about to be replaced.
        map->FailRound();
    }
}

void UILose::OnBackButtonDown() {
    UIPage::OnBackButtonDown();
    // The answer comes back through OnMessageReceiver, which passes it to QuitQuestion.
    QuitQuestion::Ask(this);
}

void UILose::OnMessageReceiver(MB mbSent, const std::string& id) { QuitQuestion::OnAnswer(mbSent, id); }

void UILose::OnButtonClicked(engine::Button* button) {
    UIPage::OnButtonClicked(button);
    if (IsName(button, "ReplayButton")) {
        // Set before Load so the replay request is already in place when loading starts.
        LevelManager::_replay = true;
        LevelLoader::Load();
        Enable(false);
    }
}

void UIWin::SetUp(bool editor) {
    UIPage::SetUp(editor);
    PageLookup::Resolve(m_completedText, Object(), "TitleText", editor);
    ResolveMap(m_levelProgression, Object(), editor);
    if (UITournamentProgressNew* map = m_levelProgression.Get()) map->SetUp();
}

void UIWin::OnEnable() {
    UIPage::OnEnable();
    if (UITournamentProgressNew* map = m_levelProgression.Get()) map->SetUp();
}

void UIWin::OnButtonClicked(engine::Button* button) {
    UIPage::OnButtonClicked(button);
    if (IsName(button, "ContinueButton")) {
        LevelLoader::Load();
        Enable(false);
    }
}

void UIWinBonus::SetUp(bool editor) {
    UIPage::SetUp(editor);
    PageLookup::Resolve(m_completedText, Object(), "TitleText", editor);
}

void UIWinBonus::OnButtonClicked(engine::Button* button) {
    UIPage::OnButtonClicked(button);
    if (IsName(button, "NextButton")) {
        LevelLoader::Load();
        Enable(false);
    }
}
