#include "ui/UIWinNew.h"

#include "data/UserData.h"
#include "framework/TavHelper.h"
#include "gameplay/DayLabel.h"
#include "gameplay/LevelLoader.h"
#include "gameplay/LevelManager.h"
#include "gameplay/ResourcesManager.h"
#include "ui/PageLookup.h"
#include "ui/QuitQuestion.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/ui/Button.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/Image.h>
#include <engine/ui/RichLabel.h>

#include <cmath>

using PageLookup::SetActive;

int UIWinNew::RoundHalfToEven(float value) {
    if (!std::isfinite(value)) return 0;
    const double v = static_cast<double>(value);
    const double lower = std::floor(v);
    const double fraction = v - lower;
    double rounded = lower;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0)) rounded = lower + 1;
    return static_cast<int>(rounded);
}

std::string UIWinNew::GetPercentageText(float fill) {
    return Tav::Format(PERCENT_TEXT, RoundHalfToEven(fill * 100));
}

void UIWinNew::Awake() {
    I = this;
    UIPage::Awake();
}

void UIWinNew::OnDestroy() {
    if (I == this) I = nullptr;
}

void UIWinNew::SetUp(bool editor) {
    UIPage::SetUp(editor);
    engine::SceneObject& root = Object();
    PageLookup::Resolve(m_dayText, root, "DayText", editor);
    PageLookup::Resolve(m_meter, root, "Meter", editor);
    PageLookup::Resolve(m_percentageText, root, "PercentageText", editor);
    PageLookup::Resolve(m_continueButton, root, "ContinueButton", editor);
    PageLookup::Resolve(m_shareButton, root, "ShareButton", editor);
    PageLookup::Resolve(m_unlockHolder, root, "UnlockHolder", editor);
    PageLookup::Resolve(m_outLineImage, root, "OutlineImage", editor);
    PageLookup::Resolve(m_iconImage, root, "IconImage", editor);
    PageLookup::Resolve(m_unlockedHolder, root, "UnlockedHolder", editor);
    PageLookup::Resolve(m_unlockedImage, root, "UnlockedImage", editor);
}

void UIWinNew::SetUp() {
    if (engine::RichLabel* day = m_dayText.Get())
        day->SetText(DayLabel());
    // The page outlives the in-game scene, so it takes the unlock table of the level being started.
    if (LevelManager* level = LevelManager::I; level && level->m_rsManager.Get())
        m_rsManager = level->m_rsManager;
    const ResourcesManager* manager = m_rsManager.Get();
    const ToolEntity::ToolUnlock* next = manager ? manager->GetCurrUnlockTool() : nullptr;
    m_toolUnlock = next ? std::optional<ToolEntity::ToolUnlock>(*next) : std::nullopt;
    if (next) {
        if (engine::Image* meter = m_meter.Get()) meter->SetFillAmount(manager->GetPercentage(next));
        ShowSprite(m_outLineImage.Get(), next->m_outLineSprite);
        ShowSprite(m_iconImage.Get(), next->m_icon);
    }
    WritePercentage();
}

void UIWinNew::ShowSprite(engine::Image* image, const std::string& name) {
    if (!image) return;
    const auto found = m_toolSprites.find(name);
    image->SetSprite(found != m_toolSprites.end() ? found->second : engine::SpritePtr{});
    if (image->GetSprite()) image->SetNativeSize();
}

void UIWinNew::WritePercentage() {
    const engine::Image* meter = m_meter.Get();
    if (engine::RichLabel* text = m_percentageText.Get())
        text->SetText(GetPercentageText(meter ? meter->FillAmount() : 0));
}

float UIWinNew::TargetPercentage() const {
    if (!m_toolUnlock) return 1;
    if (const ResourcesManager* manager = m_rsManager.Get()) {
        return manager->GetPercentage(manager->GetToolData(m_toolUnlock->m_tool));
    }
    // Without the table only the unlock itself is known.
    const engine::Image* meter = m_meter.Get();
    return m_toolUnlock->IsUnlocked() ? 1.0f : (meter ? meter->FillAmount() : 0.0f);
}

void UIWinNew::ShowUnlockProgress() {
    Enable(true);
    m_hiddenForShare = false;  // a share cut short by the page going away never hides it when it comes back
    if (m_fillSequence) StopSequence(m_fillSequence);
    m_fillSequence = 0;
    SetActive(m_unlockedHolder, false);
    if (!m_toolUnlock) {
        SetActive(m_unlockHolder, false);
        SetActive(m_continueButton, true);
        return;
    }
    SetActive(m_unlockHolder, true);
    SetActive(m_continueButton, false);
    WritePercentage();
    m_fillSequence = StartSequence(FillMeter());
}

engine::Sequence UIWinNew::FillMeter() {
    co_await engine::EndOfFrame();
    co_await engine::Seconds(FILL_DELAY);
    const float target = TargetPercentage();
    while (engine::Image* meter = m_meter.Get()) {
        const float fill = meter->FillAmount();
        if (fill == target) break;
        // Moves toward the target from either side, so a fill above it cannot run away.
        const float step = engine::Time::DeltaTime() * FILL_SPEED;
        meter->SetFillAmount(fill < target ? std::fmin(fill + step, target) : std::fmax(fill - step, target));
        WritePercentage();
        co_await engine::NextFrame();
    }
    if (engine::RichLabel* text = m_percentageText.Get()) {
        text->Object().SetActive(false);
        text->Object().SetActive(true);
    }
    co_await engine::Seconds(POP_WAIT);
    if (m_toolUnlock && m_toolUnlock->IsUnlocked()) {
        m_unlockFlow.unlockDue.Emit(m_toolUnlock->m_tool);
        SetActive(m_unlockHolder, false);
        // The page comes back after the unlock page with the new tool in the meter's place.
        ShowSprite(m_unlockedImage.Get(), m_toolUnlock->m_icon);
        SetActive(m_unlockedHolder, true);
    }
    while (IsUnlockPageEnabled()) co_await engine::NextFrame();
    SetActive(m_continueButton, true);
}

engine::Sequence UIWinNew::ShareCleanNose() {
    // The picture shows the patient's clean nose, not the page over it: the page is left out of one frame.
    m_hiddenForShare = true;
    if (engine::CanvasGroup* group = m_canvasGroup.Get()) group->SetAlpha(0);
    co_await engine::NextFrame();  // this frame's Update kept the page hidden; its drawing is captured
    m_shareFlow.shareDue.Emit();
    co_await engine::EndOfFrame();
    m_hiddenForShare = false;  // the next Update brings the page back as it was
}

bool UIWinNew::IsUnlockPageEnabled() {
    bool enabled = false;
    m_unlockFlow.isUnlockPageEnabled.Emit(enabled);
    return enabled;
}

void UIWinNew::Update() {
    UIPage::Update();
    if (m_hiddenForShare) {
        if (engine::CanvasGroup* group = m_canvasGroup.Get()) group->SetAlpha(0);
        return;
    }
    if (!IsEnabled() || !IsUnlockPageEnabled()) return;
    // Gone while the unlock page shows; once that closes, the page fades in again as it did the first time
    // instead of jumping back at full strength.
    SetTransitionFactor(0);
    m_fVelocity = 0;
    if (engine::CanvasGroup* group = m_canvasGroup.Get()) group->SetAlpha(0);
}

void UIWinNew::OnBackButtonDown() {
    UIPage::OnBackButtonDown();
    QuitQuestion::Ask(this);
}

void UIWinNew::OnMessageReceiver(MB mbSent, const std::string& id) { QuitQuestion::OnAnswer(mbSent, id); }

engine::Sequence UIWinNew::ContinueAfterOffer() {
    co_await engine::Until([this] {
        bool showing = false;
        m_offerFlow.isOfferShowing.Emit(showing);
        return !showing;
    });
    LevelLoader::Load();
    Enable(false);
}

void UIWinNew::OnButtonClicked(engine::Button* button) {
    UIPage::OnButtonClicked(button);
    if (IsName(button, "ContinueButton")) {
        bool offerShows = false;
        m_offerFlow.offerDue.Emit(offerShows);
        if (offerShows) {
            StartSequence(ContinueAfterOffer());
            return;
        }
        LevelLoader::Load();
        Enable(false);
    } else if (IsName(button, "ShareButton") && !m_hiddenForShare) {
        StartSequence(ShareCleanNose());
    }
}
