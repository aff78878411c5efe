/*
 * Runs the bonus page that shows the coins earned in a level and offers to multiply them for
 * watching a video. SetUp finds the parts, and OnEnable then shows either the earned block or the
 * plain continue button, depending on the coins added. A claim asks over signals whether a video
 * is loaded and requests it, and the answer arrives in OnRewared, which pays the extra coins and
 * closes the page or brings back the continue button. OnExit is the separate way out that loads
 * the level.
 */
#include "ui/UIBonus.h"

#include "data/UserData.h"
#include "framework/TavMath.h"
#include "gameplay/LevelLoader.h"
#include "gameplay/LevelManager.h"
#include "ui/CoinText.h"
#include "ui/PageLookup.h"
#include "ui/UIGiveCoinHandler.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/device/Haptics.h>
#include <engine/ui/Button.h>
#include <engine/ui/RichLabel.h>

#include <algorithm>
#include <climits>
#include <cmath>

using PageLookup::SetActive;

void BuyButtonBehavior::StartBehaviour() {
    // Update switches the component off when the wobble ends, so each start has to switch it on
    // again. A start during a wobble begins it anew.
    SetEnabled(true);
    m_timer = 0;
    engine::Haptics::Pulse(engine::HapticType::Failure);
}

void BuyButtonBehavior::Update() {
    const float t = std::min(m_timer, 1.0f);
    engine::Transform& transform = GetTransform();
    const engine::Vector3 euler = transform.LocalEulerAngles();
    // The sine makes SWING_COUNT full swings in one second while the factor (1 - t) shrinks them:
    // half the amplitude is left at t = 0.5 and none at t = 1.
    const float swing = (1 - t) * SWING_DEGREES * std::sin(t * Tav::Math::PIf * SWING_COUNT * 2);
    transform.SetLocalEulerAngles({euler.x, euler.y, swing});
    m_timer += engine::Time::DeltaTime();
    if (t >= 1) {
        SetEnabled(false);
        transform.SetLocalEulerAngles(engine::Vector3{0});
    }
}

void YouEarnedText::OnEnable() {
    // Brings back the two buttons that an accepted claim hid the last time the block was shown.
    SetActive(m_claimX3Button, true);
    SetActive(m_noThanksButton, true);
}

void YouEarnedText::SetEarnedCoins(int coins) {
    m_earnedCoins = coins;
    if (engine::RichLabel* label = m_earnedCoinsText.Get()) {
        // Off and on again, so that components on the label that react to being enabled start
        // afresh with the new amount.
        label->Object().SetActive(false);
        label->Object().SetActive(true);
        label->SetText(CoinText::GetPriceText(coins));
    }
}

int YouEarnedText::MoreCoins(int n) {
    if (n < 2) return 0;
    // Kept within the balance's range however large the earned amount.
    const long long wide = static_cast<long long>(n - 1) * m_earnedCoins;
    // The factor n counts the coins already earned, so only n - 1 shares are added: 50 coins with
    // n = 3 give 100 extra and a shown total of 150. The product is formed in 64 bits, and the
    // upper bound leaves room for the earned amount so that the sum below stays within int.
    const int extra =
        static_cast<int>(std::clamp<long long>(wide, INT_MIN, INT_MAX - std::max(m_earnedCoins, 0)));
    UserData::AddCoins(extra);
    m_earnedCoins += extra;
    SetEarnedCoins(m_earnedCoins);
    engine::Haptics::Pulse(engine::HapticType::Success);
    return extra;
}

bool YouEarnedText::OnClaimButtonClicked(bool videoLoaded) {
    if (!videoLoaded) {
        // Without a video the buttons stay visible and the wobble is the only answer, so the
        // player can try again.
        if (BuyButtonBehavior* wobble = m_videoButtonBehavior.Get()) wobble->StartBehaviour();
        return false;
    }
    SetActive(m_claimX3Button, false);
    SetActive(m_noThanksButton, false);
    return true;
}

void UIBonus::SetUp(bool editor) {
    UIPage::SetUp(editor);
    // The editor repeats every search, while a running game searches only for what is still empty.
    // Inactive children are included because OnEnable may have switched the block off.
    if (editor || !m_youEarnedText.Get()) {
        YouEarnedText* block = Object().GetComponentInChildren<YouEarnedText>(true);
        m_youEarnedText = block ? block->RefAs<YouEarnedText>() : engine::Ref<YouEarnedText>{};
    }
    if (editor || !m_coinHandler.Get()) {
        UIGiveCoinHandler* flight = Object().GetComponentInChildren<UIGiveCoinHandler>(true);
        m_coinHandler = flight ? flight->RefAs<UIGiveCoinHandler>() : engine::Ref<UIGiveCoinHandler>{};
    }
    PageLookup::Resolve(m_continueButton, Object(), "ContinueButton", editor);
    if (YouEarnedText* block = m_youEarnedText.Get()) {
        engine::SceneObject& root = block->Object();
        PageLookup::Resolve(block->m_claimX3Button, root, "ClaimWithAdButton", editor);
        PageLookup::Resolve(block->m_noThanksButton, root, "NoThanksButton", editor);
        // Looks up the same object name as the claim button, since the wobble sits on that button.
        PageLookup::Resolve(block->m_videoButtonBehavior, root, "ClaimWithAdButton", editor);
        PageLookup::Resolve(block->m_earnedCoinsText, root, "EarnedCoinsText", editor);
    }
}

void UIBonus::OnEnable() {
    UIPage::OnEnable();
    LevelManager* level = LevelManager::I;
    if (!level) return;
    const int added = level->GetCoinsAdded();
    YouEarnedText* block = m_youEarnedText.Get();
    // With nothing earned there is nothing to multiply, so the continue button replaces the whole
    // block.
    if (added <= 0) {
        if (block) block->Object().SetActive(false);
        SetActive(m_continueButton, true);
        return;
    }
    if (block) block->Object().SetActive(true);
    SetActive(m_continueButton, false);
    if (block) block->SetEarnedCoins(added);
}

void UIBonus::OnButtonClicked(engine::Button* button) {
    UIPage::OnButtonClicked(button);
    if (IsName(button, "ContinueButton") || IsName(button, "NoThanksButton")) {
        Enable(false);
        Show(false);
    } else if (IsName(button, "ClaimWithAdButton")) {
        YouEarnedText* block = m_youEarnedText.Get();
        bool loaded = false;
        // The listener writes its answer into loaded; it stays false when nobody answers, which
        // counts as no video.
        m_ads.isRewardedVideoLoaded.Emit(loaded);
        if (!block || !block->OnClaimButtonClicked(loaded)) return;
        const engine::Ref<UIBonus> self = RefAs<UIBonus>();
        VideoRequest request;
        request.place = static_cast<int>(VideoPlace::Earnedx3Coins);
        // The video can outlast the page, so the callback holds a reference and checks it instead
        // of capturing this.
        request.callback = [self](bool success) {
            if (UIBonus* page = self.Get()) page->OnRewared(success);
        };
        m_ads.showVideoAds.Emit(request);
        // No video was started, so the request is treated as a failed one; otherwise the player
        // would be left with both claim buttons hidden and no way on.
        if (!request.started) OnRewared(false);
    }
}

void UIBonus::OnRewared(bool success) {
    if (!success) {
        // The claim buttons are gone; the continue button lets the player leave with the coins earned.
        SetActive(m_continueButton, true);
        return;
    }
    if (YouEarnedText* block = m_youEarnedText.Get()) block->MoreCoins(VIDEO_REWARD_FACTOR);
    Enable(false);
    Show(false);
}

engine::Sequence UIBonus::OnExit() {
    // The handler is fetched anew each frame, so the wait also ends if it disappears while coins
    // are still flying.
    while (UIGiveCoinHandler* flight = m_coinHandler.Get()) {
        if (flight->IsDone()) break;
        co_await engine::NextFrame();
    }
    co_await engine::Seconds(EXIT_WAIT);
    Enable(false);
    Show(false);
    // Comes last, after the coin flight, the pause and the closing of the page, so that loading
    // does not cut them off.
    LevelLoader::Load();
}
