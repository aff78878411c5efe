#pragma once
// The settings popup of the level being played: the sound, vibration and analytics switches, a quit button and
// a button back to the game. The game clock stands still while it is open. The back key asks whether to
// quit.

#include "ui/UIPage.h"

#include <engine/core/Ref.h>

namespace engine {
class SceneObject;
}

class UISettings : public UIPage {
public:
    static constexpr const char* SOUND_BUTTON = "SoundButton";      // switches all game sound
    static constexpr const char* VIBRATE_BUTTON = "VibrateButton";  // switches every vibration and pulse
    static constexpr const char* ANALYTICS_BUTTON = "AnalyticsButton";  // lets the game report events or not
    static constexpr const char* QUIT_BUTTON = "QuitButton";        // asks whether to quit
    static constexpr const char* BACK_BUTTON = "BackButton";        // closes, the game goes on

    static UISettings* I() { return s_instance.Get(); }  // the live popup, or null
    static bool Open();                                  // opens it through the page stack; true when open

    void Enable(bool bEnable) override;  // stops the game clock while open, restarts it on closing
    void OnButtonClicked(engine::Button* button) override;  // after the base click, acts on the name
    void OnMessageReceiver(MB mbSent, const std::string& id) override;  // the quit question's answer
    void UpdateSwitches();  // each off mark shows exactly while its switch is off

    engine::Ref<engine::SceneObject> m_soundOff;    // off mark on the sound button
    engine::Ref<engine::SceneObject> m_vibrateOff;  // off mark on the vibration button
    engine::Ref<engine::SceneObject> m_analyticsOff;  // off mark on the analytics button

protected:
    void Awake() override;             // publishes the popup, then the page's creation steps
    void OnEnable() override;          // the switches as stored, whenever the popup shows
    void OnDestroy() override;         // forgets the popup
    void OnBackButtonDown() override;  // the quit question

private:
    void Close();  // back to the game: off the page stack
    static inline engine::Ref<UISettings> s_instance;
};
