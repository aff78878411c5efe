/*
 * Animates pooled text labels from a single timer and hands them out again when they are done.
 * ShowText resets a popup's timers and Update then derives fade, rise and size from them until the
 * popup switches its object off. That inactive state is also the pool's only sign that a popup is
 * free, so GetText depends on it.
 */
#include "ui/TavTextPopup.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/ui/RichLabel.h>

namespace {

constexpr float GROW_RATE = 10;  // reaches full size after a tenth of a second

}  // namespace

void TavTextPopup::Awake() {
    if (m_text) return;
    if (engine::Transform* first = GetTransform().GetChild(0)) {
        if (engine::RichLabel* label = first->Object().GetComponent<engine::RichLabel>()) {
            m_text = label->RefAs<engine::RichLabel>();
        }
    }
}

void TavTextPopup::ShowText(engine::Vector3 pos, const std::string& text, engine::Color c, float speed,
                            float delay) {
    Object().SetActive(true);
    m_delayTimer = delay;
    GetTransform().SetPosition(pos);
    m_color = c;
    if (m_text) {
        m_text->SetText(text);
        m_text->SetColor(c);
    }
    m_stateTimer = 0;
    m_speed = speed;
    GetTransform().SetLocalScale(engine::Vector3{0});
}

void TavTextPopup::ShowText(const std::string& text, engine::Color c, float speed, float delay) {
    Object().SetActive(true);
    m_delayTimer = delay;
    m_color = c;
    if (m_text) {
        m_text->SetText(text);
        m_text->SetColor(c);
    }
    m_stateTimer = 0;
    m_speed = speed;
}

engine::Sequence TavTextPopup::OnShow(float delay) {
    co_await engine::Seconds(delay);
    Object().SetActive(true);
}

void TavTextPopup::Update() {
    const float dt = engine::Time::DeltaTime();
    m_delayTimer -= dt;
    // Nothing moves, grows or fades during the delay; the handler passes -1, so its popups start
    // with their next Update.
    if (m_delayTimer > 0) return;
    if (m_text && !m_text->Object().ActiveSelf()) m_text->Object().SetActive(true);
    m_stateTimer += dt;
    const float t = m_stateTimer;
    // Full strength for the first half second, then a straight fade: t = 0.75 gives 0.5 before dt
    // is taken off. Subtracting dt lets the popup end slightly before t reaches 1.
    const float alpha = engine::math::Clamp01(2 * (1 - t)) - dt;
    m_color.a = alpha;
    if (m_text) m_text->SetColor(m_color);
    engine::Vector3 p = GetTransform().Position();
    // Scaled by alpha, so the rise slows as the text fades; at speed 1 it covers roughly 1.9 units
    // in total.
    p.y += m_speed * RISE_SPEED * alpha * dt;
    GetTransform().SetPosition(p);
    GetTransform().SetLocalScale(engine::Vector3{engine::math::Clamp01(GROW_RATE * t)});
    if (alpha <= 0) Object().SetActive(false);
}

void TavTextPopupHandler::Awake() { s_instance = RefAs<TavTextPopupHandler>(); }

void TavTextPopupHandler::Start() {
    for (const engine::Ref<TavTextPopup>& popup : m_texts) {
        if (popup) popup->Object().SetActive(false);
    }
}

void TavTextPopupHandler::OnDestroy() {
    // Clears the instance only while it is still this handler, so a later one that has taken over
    // stays published.
    if (I() == this) s_instance.Reset();
}

TavTextPopup* TavTextPopupHandler::GetText() {
    TavTextPopup* first = nullptr;
    for (const engine::Ref<TavTextPopup>& popup : m_texts) {
        TavTextPopup* p = popup.Get();
        if (!p) continue;
        if (!first) first = p;
        if (!p->Object().ActiveSelf()) return p;
    }
    // With every popup busy the first live one is cut short and reused; null comes back only when
    // the pool holds no live popup.
    return first;
}

TavTextPopup* TavTextPopupHandler::ShowText(engine::Vector3 pos, const std::string& text, engine::Color c,
                                            float speed) {
    TavTextPopup* popup = GetText();
    if (popup) popup->ShowText(pos, text, c, speed, -1);
    return popup;
}
