// snubble-tool prefs: reads and edits the game's preference store in the data folder.
//   dump                 every key, sorted bytewise: "KEY" int N  or  "KEY" string "TEXT"
//   get KEY              the same line for one key; an absent key is bad input
//   set-int KEY N        N a whole number that fits 32 bits
//   set-string KEY TEXT  TEXT stored byte for byte
//   delete KEY           an absent key is bad input

#include "ToolCommon.h"

#include <engine/storage/PreferenceStore.h>

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace {

constexpr std::string_view EXPECTED =
    "expected dump, get KEY, set-int KEY N, set-string KEY TEXT or delete KEY";

// Length of the well-formed UTF-8 sequence starting at text[at], or 0 when the bytes there are not one.
size_t Utf8SequenceLength(std::string_view text, size_t at) {
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    }
    return length;
}

// The bytes in double quotes, readable and unambiguous: quotes and backslashes escaped, control characters
// and bytes that are not well-formed UTF-8 written as \n, \r, \t or \xHH, well-formed UTF-8 as it is.
std::string Quoted(std::string_view text) {
    static const char* const HEX = "0123456789abcdef";
    std::string quoted = "\"";
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        const auto code = static_cast<unsigned char>(c);
        if (code >= 0x80) {
            if (const size_t length = Utf8SequenceLength(text, at)) {
                quoted.append(text.substr(at, length));
                at += length;
                continue;
            }
        }
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\r') {
            quoted += "\\r";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (code < 0x20 || code >= 0x7f) {
            quoted += "\\x";
            quoted += HEX[code >> 4];
            quoted += HEX[code & 15];
        } else {
            quoted += c;
        }
        ++at;
    }
    return quoted + "\"";
}

std::string EntryLine(const engine::PreferenceStore::Entry& entry) {
    if (entry.kind == engine::PreferenceStore::Kind::Int) {
        return Quoted(entry.key) + " int " + std::to_string(entry.intValue);
    }
    return Quoted(entry.key) + " string " + Quoted(entry.stringValue);
}

// The whole text as a 32-bit decimal integer with an optional minus sign; nothing else is accepted.
std::optional<int> ParseInt(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    return value;
}

// The stored entry under key, if any.
std::optional<engine::PreferenceStore::Entry> FindEntry(const engine::PreferenceStore& store,
                                                        std::string_view key) {
    if (!store.HasKey(key)) return std::nullopt;
    for (engine::PreferenceStore::Entry& entry : store.Entries()) {
        if (entry.key == key) return std::move(entry);
    }
    return std::nullopt;
}

// One line on standard error for a write the store did not keep.
int WriteFailed(ToolContext& context, const std::string& what) {
    context.err << "snubble-tool: " << what << " was not stored\n";
    return TOOL_FAILED;
}

}  // namespace

int RunPrefsCommand(ToolContext& context) {
    if (context.args.empty()) return BadInput(context, "prefs: " + std::string(EXPECTED));
    const std::string action = context.args[0];
    const size_t operands = context.args.size() - 1;
    size_t wanted = 0;
    if (action == "dump") {
        wanted = 0;
    } else if (action == "get" || action == "delete") {
        wanted = 1;
    } else if (action == "set-int" || action == "set-string") {
        wanted = 2;
    } else {
        return BadInput(context, "prefs: unknown action " + Quoted(action) + "; " + std::string(EXPECTED));
    }
    if (operands != wanted) return BadInput(context, "prefs " + action + ": " + std::string(EXPECTED));

    std::optional<int> number;
    if (action == "set-int") {
        number = ParseInt(context.args[2]);
        if (!number) {
            return BadInput(context, "prefs set-int: " + Quoted(context.args[2]) +
                                         " is not a whole number from -2147483648 to 2147483647");
        }
    }

    std::unique_ptr<engine::PreferenceStore> store = OpenDataStore(context);
    if (!store) return TOOL_BAD_INPUT;

    if (action == "dump") {
        for (const engine::PreferenceStore::Entry& entry : store->Entries())
            context.out << EntryLine(entry) << '\n';
        return TOOL_OK;
    }
    const std::string& key = context.args[1];
    if (action == "get") {
        const std::optional<engine::PreferenceStore::Entry> entry = FindEntry(*store, key);
        if (!entry) return BadInput(context, "prefs get: no key " + Quoted(key));
        context.out << EntryLine(*entry) << '\n';
        return TOOL_OK;
    }
    if (action == "delete") {
        if (!store->HasKey(key)) return BadInput(context, "prefs delete: no key " + Quoted(key));
        store->DeleteKey(key);
        return store->HasKey(key) ? WriteFailed(context, "the deletion of " + Quoted(key)) : TOOL_OK;
    }
    if (action == "set-int") {
        store->SetInt(key, *number);
        const std::optional<engine::PreferenceStore::Entry> entry = FindEntry(*store, key);
        const bool kept =
            entry && entry->kind == engine::PreferenceStore::Kind::Int && entry->intValue == *number;
        return kept ? TOOL_OK : WriteFailed(context, Quoted(key));
    }
    const std::string& text = context.args[2];
    store->SetString(key, text);
    const bool kept = store->HasKey(key) && store->GetString(key, text + "x") == text;
    return kept ? TOOL_OK : WriteFailed(context, Quoted(key));
}
