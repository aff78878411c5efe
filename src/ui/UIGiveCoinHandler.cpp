/*
 * Pays coins into or out of the balance by way of flying icons. GiveCoins splits the amount over
 * icons from a pool and launches each with Collect; Update then steps the icons in flight through
 * OnUpdate and books an icon's share once it reports arrival. An arrived icon goes back to the
 * pool inactive and waits for a later flight. An icon must be parented and placed before Collect,
 * which takes its current local position as the start.
 */
#include "ui/UIGiveCoinHandler.h"

#include "audio/GameSounds.h"
#include "audio/TavAudioManager.h"
#include "data/UserData.h"
#include "effects/CombineEffect.h"
#include "framework/TavMath.h"

#include <engine/core/Engine.h>
#include <engine/core/Log.h>
#include <engine/core/Random.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/device/Haptics.h>

#include <algorithm>

namespace {

float RandomSign() { return engine::Random::Value() < 0.5f ? -1.0f : 1.0f; }

}  // namespace

void UIDiamond::Spin() {
    m_orgRot = {0, 0, engine::Random::Range(0.0f, 360.0f)};
    GetTransform().SetLocalEulerAngles(m_orgRot);
}

void UIDiamond::Collect(int coins, float delay) {
    Spin();
    GetTransform().SetLocalScale(engine::Vector3{1});
    // The delay joins the burst timer and so also runs at BURST_RATE: without delay the burst
    // lasts 0.9 / 2.5 = 0.36 s, with MAX_DELAY 1.25 / 2.5 = 0.5 s.
    m_moveTimer = std::max(delay, 0.0f) + BURST_TIME;
    Object().SetActive(true);
    m_startedPos = GetTransform().LocalPosition();
    const float a = engine::Random::Range(0.1f, 1.0f);
    const float b = engine::Random::Range(0.1f, 1.0f);
    // Both axes get 20 to 200 units to either side, so an icon visibly leaves its start.
    m_randomDir = {a * BURST_DISTANCE * RandomSign(), b * BURST_DISTANCE * RandomSign(), 0};
    m_coins = coins;
    m_speedFactor = engine::Random::Range(0.8f, 1.2f);
    m_vel = engine::Vector3{0};  // a reused icon must not keep the speed of its last flight
}

void UIDiamond::Show(float distance, float delayTimer) {
    (void)distance;
    m_timer = delayTimer > 0 ? -delayTimer : 0.0f;
    GetTransform().SetLocalScale(engine::Vector3{0});
    Spin();
    m_moveTimer = -0.5f;
}

bool UIDiamond::OnUpdate() {
    engine::Transform& t = GetTransform();
    const float dt = engine::Time::DeltaTime();
    // A near-zero velocity gives no direction to look along, so the icon keeps the turn from Spin
    // through the burst.
    if (glm::length(m_vel) >= 0.01f) {
        const engine::Quaternion look = engine::math::LookRotation(m_vel, -engine::math::UP);
        t.SetEulerAngles(look * m_orgRot);
    }
    m_moveTimer -= dt * BURST_RATE;
    if (m_moveTimer >= 0) {
        t.SetLocalPosition(m_startedPos + m_randomDir * Tav::Math::SmoothStep(1 - m_moveTimer));
        return false;
    }
    const engine::Vector3 position = t.LocalPosition();
    // The icon shrinks with its distance: at 60 units the scale is 0.6, and below 35 units it
    // stays at 0.35.
    t.SetLocalScale(engine::Vector3{std::clamp(glm::length(position) / 100.0f, 0.35f, 1.0f)});
    const engine::Vector3 next =
        engine::math::SmoothDamp(position, engine::Vector3{0}, m_vel, m_speedFactor * HOMING_TIME, dt);
    t.SetLocalPosition(next);
    return glm::length(next) <= ARRIVE_DISTANCE;
}

UIDiamond* UIGiveCoinHandler::TakeIcon(engine::SceneObject& marker) {
    // Icons destroyed while idle leave empty references, which are dropped here until a live one
    // turns up.
    while (!m_diamondPool.empty()) {
        engine::Ref<UIDiamond> pooled = m_diamondPool.front();
        m_diamondPool.erase(m_diamondPool.begin());
        if (UIDiamond* icon = pooled.Get()) {
            icon->GetTransform().SetParent(&marker.GetTransform(), false);
            icon->Object().SetActive(true);
            return icon;
        }
    }
    engine::SceneObject* object = m_uiDimondPrefab.IsValid() ? m_uiDimondPrefab.build() : nullptr;
    UIDiamond* icon = object ? object->GetComponent<UIDiamond>() : nullptr;
    if (!icon) {
        if (object) engine::Destroy(object);
        return nullptr;
    }
    object->GetTransform().SetParent(&marker.GetTransform(), false);
    return icon;
}

void UIGiveCoinHandler::GiveCoins(engine::Vector3 pos, int number, bool minus) {
    engine::SceneObject* marker = m_diamondWorldMarker.Get();
    if (!marker) marker = &Object();
    const int count = std::min(number, MAX_COINS);
    int given = 0;
    for (int i = 0; i < count; ++i) {
        UIDiamond* icon = TakeIcon(*marker);
        if (!icon) {
            engine::Log::Warning("UIGiveCoinHandler", "no coin icon could be made; the rest is paid at once");
            // Shares already handed to icons stay with them, so flight and rest together still
            // make up number.
            const int rest = number - given;
            if (minus) {
                UserData::RemoveCoins(rest);
            } else {
                UserData::AddCoins(rest);
            }
            break;
        }
        icon->GetTransform().SetPosition(pos);
        // Integer division leaves a remainder, which the last icon carries: for 450 coins, 199
        // icons take 2 each and the last takes 52.
        const int coins = i == count - 1 ? number - given : (number < MAX_COINS ? 1 : number / MAX_COINS);
        given += coins;
        icon->Collect(coins, engine::Random::Range(0.0f, MAX_DELAY));
        m_collectedDiamonds.push_back(icon->RefAs<UIDiamond>());
    }
    // Starts above TAP_INTERVAL so that the first arrival taps at once.
    m_tapticCount = 1;
    m_minus = minus;
}

void UIGiveCoinHandler::Update() {
    bool anyArrived = false;
    // Running backwards lets an entry be erased without skipping one not yet visited.
    for (size_t i = m_collectedDiamonds.size(); i-- > 0;) {
        UIDiamond* icon = m_collectedDiamonds[i].Get();
        if (!icon) {
            m_collectedDiamonds.erase(m_collectedDiamonds.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (!icon->OnUpdate()) continue;
        icon->Object().SetActive(false);
        m_diamondPool.push_back(m_collectedDiamonds[i]);
        m_collectedDiamonds.erase(m_collectedDiamonds.begin() + static_cast<std::ptrdiff_t>(i));
        if (m_minus) {
            UserData::RemoveCoins(icon->m_coins);
        } else {
            UserData::AddCoins(icon->m_coins);
        }
        // Time is added once a frame, below, so icons landing together give a single tap.
        if (m_tapticCount > TAP_INTERVAL) {
            engine::Haptics::Pulse(engine::HapticType::Light);
            m_tapticCount = 0;
        }
        anyArrived = true;
    }
    if (anyArrived) {
        Tav::TavAudioManager::Play(Tav::SOUND_COIN, 1, 0, false);
        if (CombineEffect* effect = m_effect.Get()) {
            effect->Stop(false);
            effect->Play();
        }
    }
    m_tapticCount += engine::Time::DeltaTime();
}
