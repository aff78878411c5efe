// Shared plumbing of snubble-tool's subcommands.

#include "ToolCommon.h"

#include <engine/storage/DataFolder.h>

#include <filesystem>
#include <system_error>

namespace {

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

// Writes text with its control characters, bad bytes and backslashes escaped; quotes too when asked.
std::string Escape(std::string_view text, bool escapeQuotes) {
    static const char* const HEX = "0123456789abcdef";
    std::string escaped;
    const auto hexByte = [&escaped](unsigned char code) {
        escaped += "\\x";
        escaped += HEX[code >> 4];
        escaped += HEX[code & 15];
    };
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        const auto code = static_cast<unsigned char>(c);
        if (code >= 0x80) {
            if (const size_t length = Utf8SequenceLength(text, at)) {
                // U+0080 to U+009F are the C1 controls (a terminal may take U+009B as the start of a
                // command): their two bytes are written escaped like any other control character.
                const bool c1 = code == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
                if (c1) {
                    hexByte(code);
                    hexByte(static_cast<unsigned char>(text[at + 1]));
                } else {
                    escaped.append(text.substr(at, length));
                }
                at += length;
                continue;
            }
        }
        if ((c == '"' && escapeQuotes) || c == '\\') {
            escaped += '\\';
            escaped += c;
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (c == '\t') {
            escaped += "\\t";
        } else if (code < 0x20 || code >= 0x7f) {
            hexByte(code);
        } else {
            escaped += c;
        }
        ++at;
    }
    return escaped;
}

}  // namespace

std::string QuoteText(std::string_view text) {
    std::string quoted = "\"";
    quoted += Escape(text, true);
    quoted += '"';
    return quoted;
}

std::string EscapeControls(std::string_view text) { return Escape(text, false); }

void WriteValue(ToolContext& context, std::string_view value) {
    if (context.outIsTerminal) {
        context.out << EscapeControls(value) << '\n';
    } else {
        context.out << value << '\n';
    }
}

int BadInput(ToolContext& context, const std::string& message) {
    context.err << "snubble-tool: " << message << "\n";
    return TOOL_BAD_INPUT;
}

std::unique_ptr<engine::PreferenceStore> OpenDataStore(ToolContext& context, StoreAccess access) {
    const std::filesystem::path folder = engine::ResolveDataFolder(context.dataDir, "snubble");
    std::error_code error;
    const bool present = std::filesystem::exists(folder, error);
    if (error) {
        BadInput(context,
                 "cannot look for data folder " + QuoteText(folder.string()) + ": " + error.message());
        return nullptr;
    }
    if (!present) {
        // A mistyped --data-dir must not leave a new, empty folder behind it.
        BadInput(context, "there is no data folder " + QuoteText(folder.string()) +
                              " (the game makes it when it first runs); nothing was created");
        return nullptr;
    }
    std::filesystem::path path = folder;
    if (access == StoreAccess::Edit) {
        // Only a change needs the folder to be writable; its check leaves a probe file behind for a moment.
        const engine::DataFolderResult prepared = engine::PrepareDataFolder(folder);
        if (!prepared.ok) {
            BadInput(context, EscapeControls(prepared.error));
            return nullptr;
        }
        path = prepared.path;
    }
    engine::DataFolder::Set(path);
    const std::filesystem::path file = path / "prefs.db";
    engine::PreferenceStore::OpenOptions options;
    options.moveAsideDamaged = false;
    options.readOnly = access == StoreAccess::Inspect;
    engine::PreferenceStore::OpenResult opened = engine::PreferenceStore::Open(file, options);
    if (opened.status == engine::PreferenceStore::OpenStatus::Missing) {
        // Nothing stored yet reads as the defaults the game would read; an in-memory store keeps the disk as is.
        opened = engine::PreferenceStore::Open(":memory:");
    }
    if (!opened.store) {
        std::string line = opened.error;
        if (opened.status == engine::PreferenceStore::OpenStatus::Damaged)
            line += "; it was left as it is (the game moves it aside when it next starts)";
        BadInput(context, EscapeControls(line));
        return nullptr;
    }
    engine::Prefs::Install(opened.store.get());
    return std::move(opened.store);
}
