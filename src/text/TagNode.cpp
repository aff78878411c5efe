// The text routines shared by every tag-file node: character classes, line taking, cleaning and tokens.

#include "text/TagFile.h"

#include <algorithm>

namespace {

// Cuts raw text into lines and lines into tokens, and classifies single characters for the
// parsers. GetLine takes a line from a TagText, whose Consume moves the position and keeps the
// line number in step, while FindBeginBracket only looks ahead. CleanString strips comments and
// outer white space, and TokenizeLine yields the token list from which TagLine takes its name and
// arguments.
bool IsLineBreak(char c) { return c == '\n' || c == '\r' || c == '\0'; }

}  // namespace

void TagText::Consume(size_t count) {
    // Clamped, so the position cannot pass the end of the text.
    const size_t end = std::min(m_text.size(), m_pos + count);
    for (size_t i = m_pos; i < end; ++i) {
        const char c = m_text[i];
        // CR LF is one break; a lone CR, an LF or a NUL is one break each.
        if (c == '\n' || c == '\0' || (c == '\r' && (i + 1 >= m_text.size() || m_text[i + 1] != '\n')))
            ++m_lineNumber;
    }
    m_pos = end;
}

bool TagNode::IsWhiteSpace(char c) {
    // Without the cast, bytes from 128 up could be negative where char is signed, pass the first
    // test and make UTF-8 text count as white space.
    const auto code = static_cast<unsigned char>(c);
    return code <= 30 || code == 32;
}

// Judges single characters, not the form of a number: ParseVector uses it to find where a
// component ends, and ParseFloat then decides.
bool TagNode::IsFloatChar(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'E' || c == 'e' || c == 'f';
}

bool TagNode::IsIntChar(char) { return true; }

bool TagNode::EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Folds only A to Z, independent of the locale; other bytes must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// No rule for the first character: "7" and "-a" pass.
bool TagNode::IsValidTagName(std::string_view token) {
    if (token.empty()) return false;
    for (char c : token) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::string TagNode::CleanString(std::string_view line) {
    size_t end = line.size();
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            // A comment mark inside double quotes is text: NAME "a#b" // note becomes NAME "a#b".
            // Single quotes give no such protection.
            quoted = !quoted;
        } else if (!quoted && (c == '#' || (c == '/' && i + 1 < line.size() && line[i + 1] == '/'))) {
            end = i;
            break;
        }
    }
    size_t begin = 0;
    while (begin < end && IsWhiteSpace(line[begin])) ++begin;
    while (end > begin && IsWhiteSpace(line[end - 1])) --end;
    return std::string(line.substr(begin, end - begin));
}

std::string_view TagNode::GetLine(TagText& builder, std::string* usedAppend) {
    const std::string_view rest = builder.Remaining();
    size_t lineEnd = 0;
    while (lineEnd < rest.size() && !IsLineBreak(rest[lineEnd])) ++lineEnd;
    // Takes the whole run of breaks, so blank lines between two lines vanish: for "a\n\nb" the
    // result is "a" and three characters are consumed. An empty result can still come from a
    // leading break or from the end of the text.
    size_t used = lineEnd;
    while (used < rest.size() && IsLineBreak(rest[used])) ++used;
    if (usedAppend) usedAppend->append(rest.substr(0, used));
    builder.Consume(used);
    return rest.substr(0, lineEnd);
}

// Line breaks are white space here, so a brace on a later line is found too.
bool TagNode::FindBeginBracket(const TagText& builder) {
    for (char c : builder.Remaining()) {
        if (!IsWhiteSpace(c)) return c == '{';
    }
    return false;
}

bool TagNode::TokenizeLine(std::string_view line, std::vector<std::string>& tokens) {
    tokens.clear();
    size_t i = 0;
    const size_t n = line.size();
    while (true) {
        while (i < n && IsWhiteSpace(line[i])) ++i;
        if (i >= n) break;
        const char open = line[i];
        if (open == '"' || open == '\'') {
            const size_t close = line.find(open, i + 1);
            if (close == std::string_view::npos) {
                tokens.emplace_back(line.substr(i + 1));
                i = n;
            } else {
                // The quotes are dropped, and "" yields an empty token rather than none.
                tokens.emplace_back(line.substr(i + 1, close - i - 1));
                i = close + 1;
            }
        } else if (open == '(' || open == '[') {
            // The first matching closer ends the token; brackets do not nest.
            const size_t close = line.find(open == '(' ? ')' : ']', i + 1);
            if (close == std::string_view::npos) {
                tokens.emplace_back(line.substr(i));
                i = n;
            } else {
                // The brackets stay in the token because ParseVector checks for them.
                tokens.emplace_back(line.substr(i, close - i + 1));
                i = close + 1;
            }
        } else {
            // Only white space ends a plain token, so "POS(1 2)" splits into "POS(1" and "2)".
            size_t end = i;
            while (end < n && !IsWhiteSpace(line[end])) ++end;
            tokens.emplace_back(line.substr(i, end - i));
            i = end;
        }
    }
    return !tokens.empty();
}
