// Reading a line's arguments as values, and building a line up from values.

#include "text/TagFile.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <system_error>
#include <type_traits>

namespace {

// Holds one line of a tag file as a name plus a list of argument strings, and converts between
// those strings and typed values. ParseFromLine splits a text and fills m_name and m_tags; the
// GetArg readers then pick an argument by index and convert it on each call, so nothing typed is
// stored. Readers put a default into the output before they look at the index, and numbers pass
// through ParseInteger, ParseFloat or ParseVector. In the other direction the AddTag writers
// append text to the same m_tags, and ToString joins name and arguments into a line again.
constexpr float BYTE_TO_UNIT = 0.003921569f;  // 1/255: a 0-255 colour channel to the 0-1 range

// Whitespace a number may carry around it: tab, line feed, vertical tab, form feed, carriage return, space.
bool IsNumberSpace(char c) { return (c >= '\t' && c <= '\r') || c == ' '; }

// The result is a view into the caller's characters, not a copy. Trimming is needed because
// std::from_chars skips no leading white space and the parsers below demand that it reaches the
// end of the text.
std::string_view TrimNumberSpace(std::string_view text) {
    while (!text.empty() && IsNumberSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsNumberSpace(text.back())) text.remove_suffix(1);
    return text;
}

// A decimal integer with an optional sign; false when it is not one or does not fit T.
template <class T> bool ParseInteger(std::string_view text, T& value) {
    text = TrimNumberSpace(text);
    // The sign is kept apart from the digits, so one unsigned 64-bit parse serves signed and
    // unsigned types of every width used here.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // After at most one sign a digit has to follow, so "", "+" and "--5" fail here.
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // Leftover characters fail the whole text ("12abc"), as does a magnitude beyond 64 bits.
    if (error != std::errc() || end != text.data() + text.size()) return false;
    if constexpr (std::is_signed_v<T>) {
        const auto limit = static_cast<uint64_t>(std::numeric_limits<T>::max());
        // A negative number may be one larger in magnitude than a positive one: for int32_t
        // "-2147483648" fits, while "2147483648" does not.
        if (magnitude > limit + (negative ? 1 : 0)) return false;
        // Subtracting 1 before the negation and again after it keeps the lowest int64_t from
        // overflowing. For 2147483648 this gives -2147483647 - 1; for "-0" the unsigned wrap turns
        // into -1, and 1 - 1 is 0 again.
        value =
            negative ? static_cast<T>(-static_cast<int64_t>(magnitude - 1) - 1) : static_cast<T>(magnitude);
    } else {
        // An unsigned type accepts "-0" but no other negative number.
        if (magnitude > std::numeric_limits<T>::max() || (negative && magnitude != 0)) return false;
        value = static_cast<T>(magnitude);
    }
    return true;
}

// The whole text as a float with "." as decimal point; false when it is not one.
bool ParseFloat(std::string_view text, float& value) {
    text = TrimNumberSpace(text);
    // std::from_chars takes a minus but no plus, so the plus is removed by hand. "+-5" has to be
    // refused here, since the remaining "-5" would parse.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return false;
    }
    if (text.empty()) return false;
    float parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // On failure value stays as the caller set it, which is how GetArgFloat keeps its 0.
    if (error != std::errc() || end != text.data() + text.size()) return false;
    value = parsed;
    return true;
}

enum class VectorRead { Failed, Open, Closed };  // no value; value read but no closing bracket; fully read

// Reads count components of "(a b c)" / "[a, b, c]" into components; Failed leaves them untouched.
VectorRead ParseVector(std::string_view arg, float* components, int count) {
    // Either closing bracket is accepted for either opening one. A lone "(" fails too, because its
    // last character is no closing bracket.
    if (arg.empty() || (arg.front() != '(' && arg.front() != '[') || (arg.back() != ')' && arg.back() != ']'))
        return VectorRead::Failed;
    const auto isGap = [](char c) { return TagNode::IsWhiteSpace(c) || c == ','; };
    // Four slots, so count must not exceed 4. Collecting here first is what leaves components
    // untouched when a later component is missing.
    float read[4] = {0, 0, 0, 0};
    size_t i = 1;
    for (int k = 0; k < count; ++k) {
        while (i < arg.size() && isGap(arg[i])) ++i;
        size_t end = i;
        while (end < arg.size() && TagNode::IsFloatChar(arg[end])) ++end;
        // Nothing numeric at this place: too few components, as in "(1 2)" read with count 3, or a
        // foreign character.
        if (end == i) return VectorRead::Failed;
        float component = 0;
        // A run such as "1-2" consists of accepted characters but is no number; it counts as 0 and
        // the remaining components are still read.
        if (!ParseFloat(arg.substr(i, end - i), component)) component = 0;
        read[k] = component;
        i = end;
    }
    for (int k = 0; k < count; ++k) components[k] = read[k];
    while (i < arg.size() && isGap(arg[i])) ++i;
    // Extra components end up as Open: "(1 2 3)" read with count 2 stops at the 3, with 1 and 2
    // already stored.
    const bool closed = i < arg.size() && (arg[i] == ')' || arg[i] == ']');
    return closed ? VectorRead::Closed : VectorRead::Open;
}

// The shortest text that reads back as the same float, with no "+" in the exponent so that a vector
// component written here reads back whole.
std::string FloatText(float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text;
    // std::to_chars writes no terminating zero, so result.ptr is the only mark of the end.
    for (const char* p = buffer; p != result.ptr; ++p) {
        // TagNode::IsFloatChar does not know "+", so ParseVector would cut "1e+20" after the "e";
        // it is written as "1e20".
        if (*p != '+') text += *p;
    }
    return text;
}

// The components in square brackets, one space apart: "[1 2 3]".
std::string Bracketed(std::initializer_list<std::string> components) {
    std::string text = "[";
    for (const std::string& component : components) {
        // A size above 1 means that something already follows the bracket, so the first component
        // gets no space before it.
        if (text.size() > 1) text += ' ';
        text += component;
    }
    text += ']';
    return text;
}

}  // namespace

bool TagLine::ParseFromLine(std::string_view text) {
    m_name.clear();
    m_tags.clear();
    // TokenizeLine returns true only with at least one token, which is what makes front() below
    // valid. On false both name and arguments are left empty.
    if (!TokenizeLine(text, m_tags)) return false;
    m_name = std::move(m_tags.front());
    // With the name removed, index 0 is the first argument: "POS 5 (1 2)" gives the name POS and
    // the arguments "5" and "(1 2)".
    m_tags.erase(m_tags.begin());
    return true;
}

// Drops the arguments but keeps m_name, so the line can be filled again under the same name.
void TagLine::Clear() { m_tags.clear(); }

// The index must be in range; the readers test it themselves before they call. The reference holds
// only until m_tags changes.
const std::string& TagLine::GetOrgArg(int index) const {
    assert(index >= 0 && index < GetArgCount());
    return m_tags[static_cast<size_t>(index)];
}

bool TagLine::GetArgString(int index, std::string& value) const {
    value.clear();
    if (index < 0 || index >= GetArgCount()) return false;
    const std::string& arg = GetOrgArg(index);
    // TokenizeLine already removes the quotes around a token, so a surrounding pair mostly stems
    // from AddTag with bAddQuotes. The size test keeps a lone quote character from counting as a
    // pair.
    if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"') {
        value = arg.substr(1, arg.size() - 2);
    } else {
        value = arg;
    }
    return true;
}

bool TagLine::GetArgInt(int index, int32_t& value) const {
    value = 0;
    if (index < 0 || index >= GetArgCount()) return false;
    // ParseInteger writes only on success, so a false result leaves the 0 set above.
    return ParseInteger(GetOrgArg(index), value);
}

bool TagLine::GetArgDword(int index, uint32_t& value) const {
    value = 0;
    if (index < 0 || index >= GetArgCount()) return false;
    // The same path as GetArgInt, but with the unsigned range: "4294967295" fits and "-1" fails.
    return ParseInteger(GetOrgArg(index), value);
}

bool TagLine::GetArgInt64(int index, int64_t& value) const {
    value = 0;
    if (index < 0 || index >= GetArgCount()) return false;
    return ParseInteger(GetOrgArg(index), value);
}

bool TagLine::GetArgFloat(int index, float& value) const {
    value = 0;
    if (index < 0 || index >= GetArgCount()) return false;
    return ParseFloat(GetOrgArg(index), value);
}

// False does not always mean the default: "[1 2 3]" stores (1, 2) and returns false because the
// bracket does not follow, while a failed read leaves (0, 0).
bool TagLine::GetArgVector2(int index, engine::Vector2& value) const {
    value = engine::Vector2(0, 0);
    if (index < 0 || index >= GetArgCount()) return false;
    float c[2] = {0, 0};
    const VectorRead read = ParseVector(GetOrgArg(index), c, 2);
    if (read == VectorRead::Failed) return false;
    value = engine::Vector2(c[0], c[1]);
    return read == VectorRead::Closed;
}

bool TagLine::GetArgVector3(int index, engine::Vector3& value) const {
    value = engine::Vector3(0, 0, 0);
    if (index < 0 || index >= GetArgCount()) return false;
    float c[3] = {0, 0, 0};
    const VectorRead read = ParseVector(GetOrgArg(index), c, 3);
    if (read == VectorRead::Failed) return false;
    value = engine::Vector3(c[0], c[1], c[2]);
    return read == VectorRead::Closed;
}

bool TagLine::GetArgQuaternion(int index, engine::Quaternion& value, bool bNormalized) const {
    // The constructor takes w first, so this default is the identity rotation.
    value = engine::Quaternion(1, 0, 0, 0);
    if (index < 0 || index >= GetArgCount()) return false;
    float c[4] = {0, 0, 0, 1};
    const VectorRead read = ParseVector(GetOrgArg(index), c, 4);
    if (read == VectorRead::Failed) return false;
    if (bNormalized) {
        // Scales to unit length: "[0 0 0 2]" has length 2 and becomes w = 1.
        const float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3]);
        // A zero (or overflowing) length has no direction to keep: the components stay as read.
        if (length > 0 && std::isfinite(length)) {
            for (float& component : c) component /= length;
        }
    }
    // The text order is x y z w, so the last component read moves to the front.
    value = engine::Quaternion(c[3], c[0], c[1], c[2]);
    return read == VectorRead::Closed;
}

bool TagLine::GetArgColor(int index, engine::Color& value, bool bForceFloat) const {
    value = engine::Color::White();
    if (index < 0 || index >= GetArgCount()) return false;
    float c[4] = {1, 1, 1, 1};
    // Four components are required; a colour with three fails and stays white.
    const VectorRead read = ParseVector(GetOrgArg(index), c, 4);
    if (read == VectorRead::Failed) return false;
    // One component above 1 marks all four as 0-255 values: "[255 0 0 255]" becomes about (1, 0,
    // 0, 1), while "[1 1 1 1]" stays as it is. bForceFloat turns this scaling off.
    if (!bForceFloat && (c[0] > 1 || c[1] > 1 || c[2] > 1 || c[3] > 1)) {
        for (float& component : c) component *= BYTE_TO_UNIT;
    }
    value = engine::Color(c[0], c[1], c[2], c[3]);
    return read == VectorRead::Closed;
}

bool TagLine::GetArgRawFloatColor(int index, engine::Color& value) const {
    return GetArgColor(index, value, false);
}

// The result tells whether the word was recognised, and value carries its meaning. Whole words
// match in any case, but the first-character tests are case-sensitive: "10" and "Yk" read as true,
// and "y" is not recognised.
bool TagLine::GetArgBool(int index, bool& value) const {
    value = false;
    if (index < 0 || index >= GetArgCount()) return false;
    const std::string& arg = GetOrgArg(index);
    if (arg.empty()) return false;
    if (EqualsIgnoreCase(arg, "TRUE") || EqualsIgnoreCase(arg, "YES") || arg.front() == '1' ||
        arg.front() == 'Y') {
        value = true;
        return true;
    }
    return EqualsIgnoreCase(arg, "FALSE") || EqualsIgnoreCase(arg, "NO") || arg.front() == '0' ||
           arg.front() == 'N';
}

bool TagLine::GetArgInt2(int, glm::ivec2& value) const {
    value = glm::ivec2(0, 0);
    return false;
}

bool TagLine::GetArgWord(int, uint16_t& value) const {
    value = 0;
    return false;
}

// Text with spaces needs the quotes to come back from TokenizeLine as one argument. Nothing inside
// the text is escaped.
void TagLine::AddTag(std::string_view text, bool bAddQuotes) {
    if (bAddQuotes) {
        std::string quoted;
        quoted.reserve(text.size() + 2);
        quoted += '"';
        quoted += text;
        quoted += '"';
        m_tags.push_back(std::move(quoted));
    } else {
        m_tags.emplace_back(text);
    }
}

void TagLine::AddTagInt(int32_t value) { m_tags.push_back(std::to_string(value)); }

void TagLine::AddTagDword(uint32_t value) { m_tags.push_back(std::to_string(value)); }

void TagLine::AddTagFloat(float value) { m_tags.push_back(FloatText(value)); }

void TagLine::AddTagBool(bool value) { m_tags.emplace_back(value ? "1" : "0"); }

void TagLine::AddTagVector2(engine::Vector2 value) {
    m_tags.push_back(Bracketed({FloatText(value.x), FloatText(value.y)}));
}

void TagLine::AddTagInt2(glm::ivec2 value) {
    m_tags.push_back(Bracketed({std::to_string(value.x), std::to_string(value.y)}));
}

void TagLine::AddTagVector3(engine::Vector3 value) {
    m_tags.push_back(Bracketed({FloatText(value.x), FloatText(value.y), FloatText(value.z)}));
}

void TagLine::AddTagInt3(glm::ivec3 value) {
    m_tags.push_back(Bracketed({std::to_string(value.x), std::to_string(value.y), std::to_string(value.z)}));
}

// Written unscaled, so a component above 1 makes GetArgColor treat the colour as 0-255 unless
// bForceFloat is set.
void TagLine::AddTagColor(engine::Color value) {
    m_tags.push_back(
        Bracketed({FloatText(value.r), FloatText(value.g), FloatText(value.b), FloatText(value.a)}));
}

// Writes x y z w, the order that GetArgQuaternion expects, not the constructor's order.
void TagLine::AddTagQuaternion(engine::Quaternion value) {
    m_tags.push_back(
        Bracketed({FloatText(value.x), FloatText(value.y), FloatText(value.z), FloatText(value.w)}));
}

// Replaces text and adds no line break. Arguments go out exactly as stored.
void TagLine::ToString(std::string& text) const {
    text = m_name;
    for (const std::string& tag : m_tags) {
        text += ' ';
        text += tag;
    }
}
