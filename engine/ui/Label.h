#pragma once
// A plain text label of the interface: what it says and how it is styled. Drawing comes later.

#include <engine/math/Math.h>
#include <engine/ui/Graphic.h>

#include <memory>
#include <string>
#include <utility>

namespace engine {

struct TextLayoutCache;  // the text as last laid out for drawing (TextRaster.h)

// Where a label's text sits inside its rectangle.
enum class TextAlignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

class Label : public Graphic {
public:
    static constexpr float DEFAULT_FONT_SIZE = 14;  // points, when the authoring data gives none

    Label();
    ~Label() override;

    const std::string& GetText() const { return m_text; }         // what the label says
    void SetText(std::string text) { m_text = std::move(text); }  // shown from the next frame on
    const std::string& GetFont() const { return m_font; }         // a font name; empty means the default font
    void SetFont(std::string font) { m_font = std::move(font); }  // by name, as the scene gives it
    float GetFontSize() const { return m_fontSize; }              // in points
    void SetFontSize(float size);                                 // sizes below 1 point, and NaN, become 1
    TextAlignment GetAlignment() const { return m_alignment; }    // centred unless set
    void SetAlignment(TextAlignment alignment) { m_alignment = alignment; }  // within its rectangle

private:
    friend class TextRaster;
    std::string m_text;
    std::string m_font;
    float m_fontSize = DEFAULT_FONT_SIZE;
    TextAlignment m_alignment = TextAlignment::Center;
    mutable std::unique_ptr<TextLayoutCache> m_layout;  // made when it is first drawn
};

}  // namespace engine
