#include "ui/UISettings.h"

#include "data/TavMusicSave.h"
#include "data/UserData.h"
#include "services/TavAnalytics.h"
#include "ui/QuitQuestion.h"
#include "ui/UIHandler.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/device/Haptics.h>
#include <engine/ui/Button.h>

#include <typeindex>

void UISettings::Awake() {
    s_instance = RefAs<UISettings>();
    UIPage::Awake();
}

void UISettings::OnDestroy() {
    if (s_instance.Get() == this) s_instance.Reset();
    UIPage::OnDestroy();
}

bool UISettings::Open() {
    UIHandler* handler = UIHandler::I();
    if (!handler || !I()) return false;
    handler->GotoMenu<UISettings>(false, false);
    return I()->IsEnabled();
}

void UISettings::Enable(bool bEnable) {
    const bool wasOpen = IsEnabled();
    UIPage::Enable(bEnable);
    // Only the popup's own opening and closing move the clock: hiding every page while it is closed
    // leaves alone a clock that another page stopped.
    if (bEnable) {
        engine::Time::SetTimeScale(0);
    } else if (wasOpen) {
        engine::Time::SetTimeScale(1);
    }
}

void UISettings::OnEnable() { UpdateSwitches(); }

void UISettings::UpdateSwitches() {
    if (m_soundOff) m_soundOff->SetActive(!TavMusicSave::SoundIsOn);
    if (m_vibrateOff) m_vibrateOff->SetActive(!UserData::IsVibrateOn());
    if (m_analyticsOff) m_analyticsOff->SetActive(!Tav::TavAnalytics::IsOn());
}

void UISettings::Close() {
    UIHandler* handler = UIHandler::I();
    if (handler && handler->GetCurrMenu() == this) {
        handler->PopMenu();
    } else {
        Enable(false);
    }
}

void UISettings::OnButtonClicked(engine::Button* button) {
    UIPage::OnButtonClicked(button);
    if (IsName(button, SOUND_BUTTON)) {
        TavMusicSave::ToggleSound();
    } else if (IsName(button, VIBRATE_BUTTON)) {
        // One switch for everything that buzzes: the device vibration and the haptic pulses of play.
        UserData::SwitchVibrate();
        engine::Haptics::SetEnabled(UserData::IsVibrateOn());
    } else if (IsName(button, ANALYTICS_BUTTON)) {
        // Off also empties the outbox: nothing logged so far leaves the device.
        Tav::TavAnalytics::ToggleSwitch();
    } else if (IsName(button, QUIT_BUTTON)) {
        QuitQuestion::Ask(this);
    } else if (IsName(button, BACK_BUTTON)) {
        Close();
    }
    UpdateSwitches();
}

void UISettings::OnMessageReceiver(MB mbSent, const std::string& id) { QuitQuestion::OnAnswer(mbSent, id); }

void UISettings::OnBackButtonDown() {
    UIPage::OnBackButtonDown();
    QuitQuestion::Ask(this);
}
