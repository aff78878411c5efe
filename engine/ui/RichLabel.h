#pragma once
// A rich-text label of the interface: text with inline markup ("<color=#F8F68C>", "<sprite=0>"), its
// colour and its font asset. The markup is parsed into runs, the drawing data a renderer needs:
//   <color=#RRGGBB> / <color=#RRGGBBAA> … </color>   colour of the text (alpha × the label's alpha)
//   <sprite=N>                                     inline sprite N of the font asset
//   <b> … </b>, <size=N> … </size>                 bold, size in points
// Tag names are case-insensitive and may nest. A tag that is not one of these, or one with a bad value, is
// shown as written; a closing tag with nothing open is dropped; tags left open run to the end.

#include <engine/math/Math.h>
#include <engine/ui/Graphic.h>
#include <engine/ui/Label.h>
#include <engine/ui/Sprite.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// A stretch of text in one style, or one inline sprite (then text is empty).
struct TextRun {
    std::string text;
    Color color;
    int spriteIndex = -1;  // -1: a text run
    bool bold = false;
    float size = 0;  // points; 0: the label's own size
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

class RichLabel : public Graphic {
public:
    static constexpr float DEFAULT_FONT_SIZE = 36;  // points, when the authoring data gives none

    RichLabel();
    ~RichLabel() override;

    const std::string& GetText() const { return m_text; }  // markup included
    void SetText(std::string text);                        // shown from the next frame on
    // The colour (from Graphic) tints the whole text; markup colours win over it, alpha still fades them.
    const std::string& GetFontAsset() const { return m_fontAsset; }           // empty means the default asset
    void SetFontAsset(std::string asset) { m_fontAsset = std::move(asset); }  // by name
    float GetFontSize() const { return m_fontSize; }                          // in points
    void SetFontSize(float size);                               // sizes below 1 point, and NaN, become 1
    TextAlignment GetAlignment() const { return m_alignment; }  // centred unless set
    void SetAlignment(TextAlignment alignment) { m_alignment = alignment; }  // within its rectangle
    // What <sprite=N> shows, by N: the label's own list, else the one every label shares.
    const std::vector<SpritePtr>& Sprites() const { return m_sprites.empty() ? s_sharedSprites : m_sprites; }
    void SetSprites(std::vector<SpritePtr> sprites) { m_sprites = std::move(sprites); }
    // The list labels without their own use (an icon shared by every text, say); empty by default.
    static void SetSharedSprites(std::vector<SpritePtr> sprites) { s_sharedSprites = std::move(sprites); }
    bool IsRichText() const { return m_richText; }              // off: markup is shown as written
    void SetRichText(bool richText) { m_richText = richText; }  // on by default

    std::vector<TextRun> Runs() const;  // the text as runs, in reading order, empty runs left out
    std::string PlainText() const;      // the text runs joined, markup removed, sprites left out

    // The parser itself, for any caller with markup and a base colour.
    static std::vector<TextRun> ParseMarkup(std::string_view markup, Color baseColor);

private:
    friend class TextRaster;
    std::string m_text;
    std::string m_fontAsset;
    float m_fontSize = DEFAULT_FONT_SIZE;
    TextAlignment m_alignment = TextAlignment::Center;
    bool m_richText = true;
    std::vector<SpritePtr> m_sprites;
    static inline std::vector<SpritePtr> s_sharedSprites;
    mutable std::unique_ptr<TextLayoutCache> m_layout;  // made when it is first drawn
};

}  // namespace engine
