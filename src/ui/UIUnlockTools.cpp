/*
 * Shows a page whose meter climbs to the share reached toward the next locked tool. SetUp notes
 * the table row and sets the meter to the share of that moment; ShowUnlockProgress later opens the
 * page and starts FillMeter, which raises the meter to the share the table gives by then. The hint
 * is switched on at the end of that sequence, and Update takes its active state as leave to close
 * the page on a press.
 */
#include "ui/UIUnlockTools.h"

#include "framework/TavHelper.h"
#include "gameplay/ResourcesManager.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/render/Camera.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/Image.h>
#include <engine/ui/RichLabel.h>

#include <cmath>

void UIUnlockTools::Awake() {
    s_instance = RefAs<UIUnlockTools>();
    UIPage::Awake();
}

void UIUnlockTools::OnDestroy() {
    if (s_instance.Get() == this) s_instance.Reset();
    UIPage::OnDestroy();
}

void UIUnlockTools::OnEnable() {
    if (m_canvas) m_canvas->SetWorldCamera(engine::Camera::Main());
}

ResourcesManager* UIUnlockTools::Resources() {
    if (!m_rsManager) {
        m_toolUnlock = nullptr;  // its row belonged to a table that is gone
        if (auto* found = engine::FindObjectOfType<ResourcesManager>(true)) {
            m_rsManager = found->RefAs<ResourcesManager>();
        }
    }
    return m_rsManager.Get();
}

void UIUnlockTools::SetUp() {
    ResourcesManager* resources = Resources();
    m_toolUnlock = resources ? resources->GetCurrUnlockTool() : nullptr;
    if (m_toolUnlock && m_meter) m_meter->SetFillAmount(resources->GetPercentage(m_toolUnlock));
    UpdateText();
}

void UIUnlockTools::UpdateText() {
    if (!m_percentageText) return;
    const float fill = m_meter ? m_meter->FillAmount() : 0;
    // nearbyint sends halves to the even number in the default rounding mode: a fill of 0.125
    // gives 12.5 and shows 12%.
    m_percentageText->SetText(Tav::Format(PERCENT_FORMAT, static_cast<int>(std::nearbyint(fill * 100))));
}

void UIUnlockTools::ShowUnlockProgress() {
    // Resources goes first because it clears m_toolUnlock when the table's owner is gone, so the
    // second test never sees a stale row.
    if (!Resources() || !m_toolUnlock) return;
    Enable(true);
    if (m_tapToContinueText) m_tapToContinueText->SetActive(false);
    UpdateText();
    StartSequence(FillMeter());
}

engine::Sequence UIUnlockTools::FillMeter() {
    co_await engine::EndOfFrame();
    co_await engine::Seconds(START_WAIT);
    ResourcesManager* resources = Resources();
    if (!resources || !m_toolUnlock || !m_meter) co_return;
    const float target = resources->GetPercentage(m_toolUnlock);
    // The exact comparison ends because the last step stores target itself; at FILL_RATE 0.5,
    // going from 0.2 to 0.5 takes about 0.6 seconds.
    while (m_meter && m_meter->FillAmount() != target) {
        const float fill = m_meter->FillAmount();
        const float next = fill + engine::Time::DeltaTime() * FILL_RATE;
        // A meter above its target (the table moved on) goes straight there instead of rising for ever.
        m_meter->SetFillAmount(fill > target || next >= target ? target : next);
        UpdateText();
        if (m_meter->FillAmount() != target) co_await engine::NextFrame();
    }
    if (m_percentageText) {
        m_percentageText->Object().SetActive(false);
        m_percentageText->Object().SetActive(true);
    }
    co_await engine::Seconds(HINT_WAIT);
    if (m_tapToContinueText) m_tapToContinueText->SetActive(true);
}

void UIUnlockTools::Enable(bool bEnable) {
    UIPage::Enable(bEnable);
    if (!bEnable) Show(false);
}

void UIUnlockTools::Update() {
    UIPage::Update();
    if (IsEnabled() && m_tapToContinueText && m_tapToContinueText->ActiveSelf() &&
        engine::Input::GetPointerDown()) {
        Enable(false);
    }
}
