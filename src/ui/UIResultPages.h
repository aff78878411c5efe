#pragma once
// The lose page with the replay button, and two further result pages: a plain win page with the level map
// and a bonus-level win page. Their buttons start the (next or same) level.

#include "ui/UIPage.h"

#include <engine/core/Ref.h>

namespace engine {
class Label;
}  // namespace engine
class UITournamentProgressNew;

// Shown after a lost level: the map marks the level as lost; "ReplayButton" plays it again.
class UILose : public UIPage {
public:
    void SetUp(bool editor) override;  // the page's references, then the map is built
    void OnButtonClicked(engine::Button* button) override;
    void OnMessageReceiver(MB mbSent, const std::string& id) override;  // the quit question's answer

    engine::Ref<engine::Label> m_failedText;                  // the title
    engine::Ref<UITournamentProgressNew> m_levelProgression;  // the map of the current levels

protected:
    void OnEnable() override;          // the map, rebuilt from the progress, marks the current level as lost
    void OnBackButtonDown() override;  // nothing lies behind the page: the quit question
};

// A plain win page with the map; "ContinueButton" starts the next level.
class UIWin : public UIPage {
public:
    void SetUp(bool editor) override;  // the page's references, then the map is built
    void OnButtonClicked(engine::Button* button) override;

    engine::Ref<engine::Label> m_completedText;               // the title
    engine::Ref<UITournamentProgressNew> m_levelProgression;  // the map of the current levels

protected:
    void OnEnable() override;  // the map is rebuilt from the progress
};

// The win page of a bonus level; "NextButton" starts the next level.
class UIWinBonus : public UIPage {
public:
    void SetUp(bool editor) override;  // the page's references
    void OnButtonClicked(engine::Button* button) override;

    engine::Ref<engine::Label> m_completedText;  // the title
};
