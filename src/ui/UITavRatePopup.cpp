/*
 * Decides on each request to open whether a step of the prompt is due, and stops the game clock
 * while one is up. Enable does the counting and picks the bar, so ShowRatePopup has to ask
 * IsEnabled afterwards. The stored marks are read in Awake and written as soon as a step is shown,
 * while the count lives only for the run.
 */
#include "ui/UITavRatePopup.h"

#include "framework/TavHelper.h"
#include "services/TavRemoteCfgs.h"
#include "text/LocalizerTags.h"
#include "text/TavLocalizer.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/storage/PreferenceStore.h>
#include <engine/ui/Image.h>
#include <engine/ui/Label.h>

namespace {

void SetActive(const engine::Ref<engine::SceneObject>& object, bool active) {
    if (object) object->SetActive(active);
}

}  // namespace

void UITavRatePopup::Awake() {
    _i = RefAs<UITavRatePopup>();
    UIPage::Awake();
    m_likeShown = engine::Prefs::GetInt(TAV_GAME_LIKE) == 1;
    m_rateShown = engine::Prefs::GetInt(TAV_GAME_RATED) == 1;
    SetActive(m_doYouLikeBar, false);
    SetActive(m_rateBar, false);
}

void UITavRatePopup::OnDestroy() {
    if (_i.Get() == this) _i.Reset();
    UIPage::OnDestroy();
}

void UITavRatePopup::Start() {
    if (m_rateText)
        m_rateText->SetText(Tav::Format(theLocalizer::I()->GetText(LocalizerTags::DO_YOU_LIKE), GAME_NAME));
    if (!m_gameIcon) return;  // the icon the page was built with stays
    if (m_gamIcon) m_gamIcon->SetSprite(m_gameIcon);
    if (m_gamIconRate) m_gamIconRate->SetSprite(m_gameIcon);
}

// Left empty so that the base step runs once per frame, from LateUpdate.
void UITavRatePopup::Update() {}

void UITavRatePopup::LateUpdate() {
    // The page's fade runs on real time, so the prompt fades in although it stops the game clock.
    UIPage::Update();
}

bool UITavRatePopup::ShowRatePopup() {
    UITavRatePopup* popup = I();
    if (!popup) return false;
    popup->Enable(true);
    return popup->IsEnabled();
}

void UITavRatePopup::Enable(bool bEnable) {
    if (!bEnable) {
        UIPage::Enable(false);
        // Closing sets normal speed whatever the scale was before the prompt opened.
        engine::Time::SetTimeScale(1);
        return;
    }
    if (m_rateShown) return;
    // With thresholds of 3 for the question and 5 for the rating, the third request shows the
    // question and resets the count, and the fifth request after that shows the rating bar. In a
    // later run the count starts from 0 again.
    if (m_likeShown) {
        ++RateCount;
        if (RateCount < Tav::TavRemoteCfgs::GetPleaseRatePopUp()) return;
        m_rateShown = true;
        engine::Prefs::SetInt(TAV_GAME_RATED, 1);
        SetActive(m_rateBar, true);
        SetActive(m_doYouLikeBar, false);
    } else {
        ++RateCount;
        m_likeShown = engine::Prefs::GetInt(TAV_GAME_LIKE) == 1;
        if (m_likeShown) return;  // another copy of the game asked already
        if (RateCount < Tav::TavRemoteCfgs::GetRatingPopUp()) return;
        // Stored when the question appears, not when it is answered, so quitting with the prompt
        // open still counts as asked.
        engine::Prefs::SetInt(TAV_GAME_LIKE, 1);
        m_likeShown = true;
        RateCount = 0;
        SetActive(m_rateBar, false);
        SetActive(m_doYouLikeBar, true);
    }
    UIPage::Enable(true);
    engine::Time::SetTimeScale(0);
}

void UITavRatePopup::SetRated() {
    m_likeShown = true;
    m_rateShown = true;
    engine::Prefs::SetInt(TAV_GAME_LIKE, 1);
    engine::Prefs::SetInt(TAV_GAME_RATED, 1);
}

void UITavRatePopup::Close() {
    Enable(false);
    Show(false);
}

void UITavRatePopup::OnBackButtonDown() {
    UIPage::OnBackButtonDown();
    Close();
}

void UITavRatePopup::OnButtonClicked(engine::Button* button) {
    UIPage::OnButtonClicked(button);
    if (IsName(button, RATE_BUTTON)) {
        // Closed first, so the game clock runs again before the store is called.
        Close();
        Tav::TavHelper::RateUs(true);
        SetRated();
    } else if (IsName(button, YES_BUTTON)) {
        Close();
    } else if (IsName(button, EXIT_BUTTON)) {
        Close();
        SetRated();
    }
}
