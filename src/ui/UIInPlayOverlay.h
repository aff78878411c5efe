#pragma once
// The in-play overlay's own behaviour: its settings button and the back key open the settings popup while
// the level is played, and its level-kind label names a bonus or boss level.

#include <engine/core/Component.h>
#include <engine/core/Ref.h>

#include <string>

namespace engine {
class Button;
class Label;
class SceneObject;
}  // namespace engine

class UIInPlayOverlay : public engine::Component {
public:
    static constexpr const char* SETTINGS_BUTTON = "SettingsButton";

    // The label of the level about to be played in the current language: the table's BONUS_LEVEL or
    // BOSS_LEVEL, empty for an ordinary level.
    static std::string LevelKindText();
    static bool IsLevelInPlay();  // a level has started and not ended

    engine::Ref<engine::Button> m_settingsButton;       // opens the settings popup
    engine::Ref<engine::Label> m_levelKindText;         // "BONUS LEVEL", "BOSS LEVEL" or nothing
    engine::Ref<engine::SceneObject> m_levelKindBadge;  // the label's background, shown with a text only

protected:
    void Start() override;   // the button's click, the level-kind label
    void Update() override;  // the back key during play opens the settings
};
