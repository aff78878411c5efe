/*
 * Turns label markup into styled runs. A scan finds bracketed pieces and hands the text before
 * each, then the piece's body, to a builder that keeps stacks of open colours and sizes and a bold
 * depth. Text takes whatever style is open when it is added, so the text ahead of a tag has to go
 * in before the tag is applied. The label stores no parsed result: Runs() works from the current
 * text and colour on each call, and PlainText() goes through it.
 */
#include "engine/ui/RichLabel.h"

#include <engine/ui/TextRaster.h>

#include <cctype>
#include <charconv>
#include <cmath>

namespace engine {

namespace {

constexpr size_t MAX_SPRITE_DIGITS = 6;  // inline sprite indices beyond a million are shown as written

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The cast matters for UTF-8 bytes: where char is signed they are negative, and
        // std::tolower is undefined for such values.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#RRGGBB" or "#RRGGBBAA", optionally in double quotes.
bool ParseHexColor(std::string_view value, Color& color) {
    // The length test keeps a lone quote from counting as both opening and closing, where size() -
    // 2 would wrap around.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    if (value.empty() || value[0] != '#') return false;
    value.remove_prefix(1);
    if (value.size() != 6 && value.size() != 8) return false;
    float channels[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < value.size(); i += 2) {
        const int high = HexDigit(value[i]), low = HexDigit(value[i + 1]);
        if (high < 0 || low < 0) return false;
        // Two digits make one channel: "80" is 8 * 16 + 0 = 128, and 128 / 255 is about 0.502.
        // With six digits the fourth channel keeps its 1, fully opaque.
        channels[i / 2] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    color = Color{channels[0], channels[1], channels[2], channels[3]};
    return true;
}

bool ParseSpriteIndex(std::string_view value, int& index) {
    if (value.empty() || value.size() > MAX_SPRITE_DIGITS) return false;
    for (char c : value) {
        if (c < '0' || c > '9') return false;
    }
    // Only digits are left and at most six of them, so the largest value is 999999, which fits and
    // needs no error check.
    std::from_chars(value.data(), value.data() + value.size(), index);
    return true;
}

bool ParseSize(std::string_view value, float& size) {
    if (value.empty()) return false;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
    // The number must use up the whole value, so "12px" fails. from_chars also reads "inf" and
    // "nan", which the finite test turns away.
    return error == std::errc() && end == value.data() + value.size() && std::isfinite(size) && size > 0;
}

// Builds runs, merging neighbours of one style.
class RunBuilder {
public:
    explicit RunBuilder(Color base) : m_base(base) {}

    Color CurrentColor() const { return m_colors.empty() ? m_base : m_colors.back(); }
    void AddText(std::string_view text) {
        if (text.empty()) return;
        TextRun style{std::string(), CurrentColor(), -1, m_bold > 0, m_sizes.empty() ? 0 : m_sizes.back()};
        if (!m_runs.empty()) {
            TextRun& last = m_runs.back();
            // A sprite run never takes in text, so text after a sprite starts a new run even in
            // the same style.
            if (last.spriteIndex < 0 && last.color == style.color && last.bold == style.bold &&
                last.size == style.size) {
                last.text.append(text);
                return;
            }
        }
        style.text.assign(text);
        m_runs.push_back(std::move(style));
    }
    void AddSprite(int index) {
        m_runs.push_back(
            TextRun{std::string(), CurrentColor(), index, m_bold > 0, m_sizes.empty() ? 0 : m_sizes.back()});
    }

    // Applies a tag's body (between the brackets); false when it is not one the labels know.
    bool ApplyTag(std::string_view tag) {
        // Without an equals sign find gives npos, and the name below is then the whole tag.
        const size_t equals = tag.find('=');
        const std::string_view name = tag.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : tag.substr(equals + 1);
        const bool hasValue = equals != std::string_view::npos;
        if (EqualsIgnoreCase(name, "color") && hasValue) {
            Color color;
            if (!ParseHexColor(value, color)) return false;
            // The base alpha fades the tag's own: 0.5 and 0.5 give 0.25. Nested colours each start
            // from the base, so enclosing tags do not fade them further.
            color.a *= m_base.a;
            m_colors.push_back(color);
            return true;
        }
        if (EqualsIgnoreCase(name, "sprite") && hasValue) {
            int index = 0;
            if (!ParseSpriteIndex(value, index)) return false;
            AddSprite(index);
            return true;
        }
        if (EqualsIgnoreCase(name, "size") && hasValue) {
            float size = 0;
            if (!ParseSize(value, size)) return false;
            m_sizes.push_back(size);
            return true;
        }
        // The tags below take no value, so "b=1" is refused and stays visible as text.
        if (hasValue) return false;
        if (EqualsIgnoreCase(tag, "b")) {
            // A depth instead of a flag: with two bold tags open, one closing tag leaves the text
            // bold.
            ++m_bold;
            return true;
        }
        // Closing tags: known ones close what is open, or are dropped when nothing is.
        if (EqualsIgnoreCase(tag, "/color")) {
            if (!m_colors.empty()) m_colors.pop_back();
            return true;
        }
        if (EqualsIgnoreCase(tag, "/b")) {
            if (m_bold > 0) --m_bold;
            return true;
        }
        if (EqualsIgnoreCase(tag, "/size")) {
            if (!m_sizes.empty()) m_sizes.pop_back();
            return true;
        }
        return false;
    }

    // Moves the runs out, so this is the builder's last call.
    std::vector<TextRun> Take() { return std::move(m_runs); }

private:
    Color m_base;
    std::vector<Color> m_colors;
    std::vector<float> m_sizes;
    int m_bold = 0;
    std::vector<TextRun> m_runs;
};

}  // namespace

RichLabel::RichLabel() = default;

// Defined here because destroying m_layout needs the complete TextLayoutCache type.
RichLabel::~RichLabel() = default;

void RichLabel::SetText(std::string text) { m_text = std::move(text); }

void RichLabel::SetFontSize(float size) { m_fontSize = size >= 1 ? size : 1; }  // NaN fails the test too

std::vector<TextRun> RichLabel::ParseMarkup(std::string_view markup, Color baseColor) {
    RunBuilder builder(baseColor);
    size_t textStart = 0;
    size_t i = 0;
    while (i < markup.size()) {
        if (markup[i] != '<') {
            ++i;
            continue;
        }
        const size_t close = markup.find('>', i + 1);
        if (close == std::string_view::npos) break;  // no tag can follow: the rest is text
        const std::string_view body = markup.substr(i + 1, close - i - 1);
        if (body.find('<') != std::string_view::npos) {  // a stray '<' before the next tag
            // textStart stays put, so the stray bracket is added later with the text around it.
            ++i;
            continue;
        }
        const std::string_view before = markup.substr(textStart, i - textStart);
        builder.AddText(before);
        if (builder.ApplyTag(body)) {
            textStart = close + 1;
        } else {
            // A refused tag changes no style, so AddText joins it to a preceding text run of that
            // style.
            textStart = i;  // shown as written, together with the text after it
        }
        i = close + 1;
    }
    // After a tag that ends the markup this is an empty piece, which AddText ignores.
    builder.AddText(markup.substr(textStart));
    return builder.Take();
}

std::vector<TextRun> RichLabel::Runs() const {
    if (m_richText) return ParseMarkup(m_text, GetColor());
    std::vector<TextRun> runs;
    // The run's other fields keep their defaults: no sprite, not bold, the label's own size.
    if (!m_text.empty()) runs.push_back(TextRun{m_text, GetColor()});
    return runs;
}

std::string RichLabel::PlainText() const {
    std::string text;
    for (const TextRun& run : Runs()) text += run.text;
    return text;
}

}  // namespace engine
