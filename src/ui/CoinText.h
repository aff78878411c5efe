#pragma once
// The coin balance label: writes the balance whenever it changes and bumps its holder once per change. Its
// static formatters write prices and coin gains in the game's coin colour with the inline coin sprite.

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/math/Math.h>

#include <string>

namespace engine {
class RichLabel;
class SceneObject;
}  // namespace engine

class CoinText : public engine::Component {
public:
    static constexpr const char* COIN_FORMAT = "{0} <sprite=0>";                               // the balance
    static constexpr const char* PRICE_PREFIX = "<color=#F8F68C>{0}<sprite=0></color>";        // a price
    static constexpr const char* PLUS_COIN_PREFIX = "<color=#F8F68C>+{0}<sprite=0></color>";   // a gain
    static constexpr const char* MINUS_COIN_PREFIX = "<color=#F8F68C>-{0}<sprite=0></color>";  // a loss
    static constexpr float BUMP_SPEED = 5;       // a bump lasts 1 / BUMP_SPEED seconds
    static constexpr float BUMP_HEIGHT = 12.5f;  // highest lift of the holder

    static std::string GetPriceText(int price);
    static std::string GetPlusCoinText(int price);
    static std::string GetMinusCoinText(int price);

    engine::Ref<engine::RichLabel> m_text;      // the label; found on the object when not given
    int m_coins = -1;                           // last balance shown; -1 so the first frame writes
    engine::Vector2 m_orgLocalPos{0};           // the holder's place at start
    float m_timer = -1;                         // bump phase 0 to 1; -1 when idle
    engine::Ref<engine::SceneObject> m_holder;  // what bumps; optional

protected:
    void Start() override;   // finds the label, remembers the holder's place
    void Update() override;  // new balance, then the bump

private:
    void PlaceHolder(float height);  // the holder at its start x and the given height
};
