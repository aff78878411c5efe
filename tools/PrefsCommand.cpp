// snubble-tool prefs: reads and edits the game's preference store in the data folder.
//   dump                 every key, sorted bytewise: "KEY" int N  or  "KEY" string "TEXT"
//   get KEY              the bare value, for scripts: an int as its decimal, a string as its bytes (escaped
//                        on a terminal); an absent key is bad input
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

std::string EntryLine(const engine::PreferenceStore::Entry& entry) {
    if (entry.kind == engine::PreferenceStore::Kind::Int) {
        return QuoteText(entry.key) + " int " + std::to_string(entry.intValue);
    }
    return QuoteText(entry.key) + " string " + QuoteText(entry.stringValue);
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
        return BadInput(context, "prefs: unknown action " + QuoteText(action) + "; " + std::string(EXPECTED));
    }
    if (operands != wanted) return BadInput(context, "prefs " + action + ": " + std::string(EXPECTED));

    std::optional<int> number;
    if (action == "set-int") {
        number = ParseInt(context.args[2]);
        if (!number) {
            return BadInput(context, "prefs set-int: " + QuoteText(context.args[2]) +
                                         " is not a whole number from -2147483648 to 2147483647");
        }
    }

    const bool looks = action == "dump" || action == "get";
    std::unique_ptr<engine::PreferenceStore> store =
        OpenDataStore(context, looks ? StoreAccess::Inspect : StoreAccess::Edit);
    if (!store) return TOOL_BAD_INPUT;

    if (action == "dump") {
        for (const engine::PreferenceStore::Entry& entry : store->Entries())
            context.out << EntryLine(entry) << '\n';
        return TOOL_OK;
    }
    const std::string& key = context.args[1];
    if (action == "get") {
        const std::optional<engine::PreferenceStore::Entry> entry = FindEntry(*store, key);
        if (!entry) return BadInput(context, "prefs get: no key " + QuoteText(key));
        if (entry->kind == engine::PreferenceStore::Kind::Int) {
            context.out << std::to_string(entry->intValue) << '\n';
        } else {
            WriteValue(context, entry->stringValue);
        }
        return TOOL_OK;
    }
    if (action == "delete") {
        if (!store->HasKey(key)) return BadInput(context, "prefs delete: no key " + QuoteText(key));
        store->DeleteKey(key);
        return store->HasKey(key) ? WriteFailed(context, "the deletion of " + QuoteText(key)) : TOOL_OK;
    }
    if (action == "set-int") {
        store->SetInt(key, *number);
        const std::optional<engine::PreferenceStore::Entry> entry = FindEntry(*store, key);
        const bool kept =
            entry && entry->kind == engine::PreferenceStore::Kind::Int && entry->intValue == *number;
        return kept ? TOOL_OK : WriteFailed(context, QuoteText(key));
    }
    const std::string& text = context.args[2];
    store->SetString(key, text);
    const bool kept = store->HasKey(key) && store->GetString(key, text + "x") == text;
    return kept ? TOOL_OK : WriteFailed(context, QuoteText(key));
}
