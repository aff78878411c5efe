/*
 * Polls the player's balance every frame and runs a short bump of the holder as a phase kept in
 * m_timer. Start must record the holder's position before the first bump, because PlaceHolder
 * moves that same object and takes its x from the record. The price formatters stand apart and
 * touch no state.
 */
#include "ui/CoinText.h"

#include "data/UserData.h"
#include "framework/TavHelper.h"
#include "framework/TavMath.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/RichLabel.h>

#include <cmath>

std::string CoinText::GetPriceText(int price) { return Tav::Format(PRICE_PREFIX, price); }

std::string CoinText::GetPlusCoinText(int price) { return Tav::Format(PLUS_COIN_PREFIX, price); }

std::string CoinText::GetMinusCoinText(int price) { return Tav::Format(MINUS_COIN_PREFIX, price); }

void CoinText::Start() {
    if (!m_text.Get()) {
        if (engine::RichLabel* label = GetComponent<engine::RichLabel>())
            m_text = label->RefAs<engine::RichLabel>();
    }
    if (engine::SceneObject* holder = m_holder.Get()) {
        if (engine::RectTransform* rect = holder->GetComponent<engine::RectTransform>()) {
            m_orgLocalPos = rect->AnchoredPosition();
        } else {
            const engine::Vector3 p = holder->GetTransform().LocalPosition();
            m_orgLocalPos = {p.x, p.y};
        }
    }
}

void CoinText::Update() {
    const int coins = UserData::GetCoins();
    // A change during a running bump sets the phase back to 0, so quick changes restart the bump
    // and do not queue.
    if (m_coins != coins) {
        m_coins = coins;
        if (engine::RichLabel* label = m_text.Get()) label->SetText(Tav::Format(COIN_FORMAT, coins));
        m_timer = 0;
    }
    if (!m_holder.Get() || m_timer < 0) return;
    // At 5 per second a bump takes 0.2 s, about 12 frames at 60 per second.
    m_timer += engine::Time::DeltaTime() * BUMP_SPEED;
    if (m_timer >= 1) {
        m_timer = -1;
        PlaceHolder(0);
        return;
    }
    // The sine runs from 0 up to 1 and back to 0, so at its middle the lift is the full 12.5.
    PlaceHolder(std::sin(Tav::Math::SmoothStep(m_timer) * Tav::Math::PIf) * BUMP_HEIGHT);
}

void CoinText::PlaceHolder(float height) {
    engine::SceneObject* holder = m_holder.Get();
    if (!holder) return;
    // A holder with a rectangle is moved through its layout, which would otherwise put it back.
    if (engine::RectTransform* rect = holder->GetComponent<engine::RectTransform>()) {
        rect->SetAnchoredPosition({m_orgLocalPos.x, height});
        return;
    }
    const engine::Vector3 p = holder->GetTransform().LocalPosition();
    holder->GetTransform().SetLocalPosition({m_orgLocalPos.x, height, p.z});
}
