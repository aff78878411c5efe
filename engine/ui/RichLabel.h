#pragma once
// A rich-text label of the interface: text with inline markup ("<color=#F8F68C>", "<sprite=0>"), its
// colour and its font asset. Drawing comes later.

#include <engine/core/Component.h>
#include <engine/math/Math.h>
#include <engine/ui/Label.h>

#include <string>
#include <utility>

namespace engine {

class RichLabel : public Component {
public:
    static constexpr float DEFAULT_FONT_SIZE = 36;  // points, when the authoring data gives none

    const std::string& GetText() const { return m_text; }         // markup included
    void SetText(std::string text) { m_text = std::move(text); }  // shown from the next frame on
    Color GetColor() const { return m_color; }       // tints the whole text; markup colours win over it
    void SetColor(Color color) { m_color = color; }  // alpha fades the text
    const std::string& GetFontAsset() const { return m_fontAsset; }           // empty means the default asset
    void SetFontAsset(std::string asset) { m_fontAsset = std::move(asset); }  // by name
    float GetFontSize() const { return m_fontSize; }                          // in points
    void SetFontSize(float size);                               // sizes below 1 point, and NaN, become 1
    TextAlignment GetAlignment() const { return m_alignment; }  // centred unless set
    void SetAlignment(TextAlignment alignment) { m_alignment = alignment; }  // within its rectangle
    bool IsRichText() const { return m_richText; }              // off: markup is shown as written
    void SetRichText(bool richText) { m_richText = richText; }  // on by default

private:
    std::string m_text;
    Color m_color = Color::White();
    std::string m_fontAsset;
    float m_fontSize = DEFAULT_FONT_SIZE;
    TextAlignment m_alignment = TextAlignment::Center;
    bool m_richText = true;
};

}  // namespace engine
