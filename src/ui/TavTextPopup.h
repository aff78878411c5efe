#pragma once
// Floating text popups: a short rich-text label that pops up at a world position, rises and fades out
// within a second, then switches itself off. TavTextPopupHandler is the scene's pool of them.

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/math/Math.h>

#include <string>
#include <vector>

namespace engine {
class RichLabel;
}

class TavTextPopup : public engine::Component {
public:
    static constexpr float RISE_SPEED = 2.5f;  // units per second at speed 1

    // Switches the popup on at pos with that text and colour; it grows in from scale zero.
    void ShowText(engine::Vector3 pos, const std::string& text, engine::Color c, float speed, float delay);
    // The same where it stands, keeping its scale.
    void ShowText(const std::string& text, engine::Color c, float speed, float delay);
    engine::Sequence OnShow(float delay);  // waits delay seconds, then switches the popup on

    engine::Ref<engine::RichLabel> m_text;  // the first child's label
    engine::Color m_color;                  // the colour given; its alpha follows the fade
    float m_stateTimer = 0;                 // seconds since it became visible
    float m_speed = 1;                      // rise speed factor
    float m_delayTimer = -1;                // seconds left before it starts; ≤ 0 means now

protected:
    void Awake() override;  // finds the first child's label when not given
    void Update() override;
};

class TavTextPopupHandler : public engine::Component {
public:
    static TavTextPopupHandler* I() { return s_instance.Get(); }  // the pool of the scene, or null

    // Shows text at pos with the first idle popup (or restarts the first one); returns it.
    TavTextPopup* ShowText(engine::Vector3 pos, const std::string& text, engine::Color c, float speed);
    TavTextPopup* GetText();  // the first popup that is off, else the first one

    std::vector<engine::Ref<TavTextPopup>> m_texts;  // the pool

protected:
    void Awake() override;      // publishes the instance
    void Start() override;      // switches every popup off
    void OnDestroy() override;  // clears the instance

private:
    static inline engine::Ref<TavTextPopupHandler> s_instance;
};
