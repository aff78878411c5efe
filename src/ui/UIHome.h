#pragma once
// The page shown before a level starts: the map of the current levels and the vibration switch.

#include "ui/UIPage.h"

#include <engine/core/Ref.h>

namespace engine {
class SceneObject;
}

class UITournamentProgressNew;

class UIHome : public UIPage {
public:
    static constexpr const char* SKIN_BUTTON = "SkinButton";        // only clicks
    static constexpr const char* VIBRATE_BUTTON = "VibrateButton";  // switches the haptic pulses

    void OnButtonClicked(engine::Button* button) override;  // after the base click, acts on the name
    void UpdateVibrateStatus();  // the off mark shows exactly while haptic pulses are switched off

    engine::Ref<engine::SceneObject> m_vibrateOff;            // off mark on the vibration button
    engine::Ref<UITournamentProgressNew> m_levelProgression;  // the map of the current levels

protected:
    void OnEnable() override;  // every time the page object becomes active: switch state and map rebuilt
};
