// snubble-tool save: reads and writes the game's enciphered records in a data folder.
//   decode [--raw] EXT  the record's JSON as the game reads it; a record the game would refuse is bad input,
//                       unless --raw asks for the deciphered text as it is (support needs to see it)
//   encode EXT JSON     JSON that the game's record would refuse (or no record could be) is bad input

#include "ToolCommon.h"
#include "data/RecordJson.h"
#include "data/SaveData.h"
#include "data/SkinsData.h"
#include "data/TavSaver.h"

#include <engine/core/Log.h>
#include <engine/storage/PreferenceStore.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace {

// For the records the game knows, whether the JSON would load back; none for any other extension.
std::optional<bool> FitsKnownRecord(const std::string& extension, const std::string& json) {
    if (extension == SaveData::TAG) return SaveData::FromJson(json).has_value();
    if (extension == LineLinksData::TAG) return LineLinksData::FromJson(json).has_value();
    if (extension == SkinsData::SKINS_DATA) return SkinsData::FromJson(json).has_value();
    return std::nullopt;
}

// Why the game would refuse the deciphered text of the record under extension; empty when it would read it.
// Any record must at least be JSON within the records' depth; the records the game knows must fit too.
std::string Refusal(const std::string& extension, const RecordText& parsed, std::string_view text) {
    if (parsed.fault == RecordTextFault::NotJson) return "it is not JSON";
    if (parsed.fault == RecordTextFault::TooDeep) {
        return "it is nested deeper than " + std::to_string(MAX_RECORD_DEPTH) +
               " levels, deeper than any record";
    }
    const std::optional<bool> fits = FitsKnownRecord(extension, std::string(text));
    if (!fits || *fits) return "";
    if (!parsed.json.is_object()) return "it is not a JSON object";
    return "a member has the wrong type or range for the game's " + QuoteText(extension) + " record";
}

// The compact JSON of the value with DEL and the C1 controls (U+0080 to U+009F) inside its strings written
// as \u escapes: the same JSON, with nothing in it a terminal would act on (the writer escapes the others).
std::string SafeJson(const RecordJson& json) {
    static const char* const HEX = "0123456789abcdef";
    const std::string dumped = json.dump();
    std::string safe;
    safe.reserve(dumped.size());
    for (size_t at = 0; at < dumped.size(); ++at) {
        const auto code = static_cast<unsigned char>(dumped[at]);
        unsigned point = 0x100;  // none
        if (code == 0x7F) {
            point = code;
        } else if (code == 0xC2 && at + 1 < dumped.size() &&
                   static_cast<unsigned char>(dumped[at + 1]) < 0xA0) {
            point = static_cast<unsigned char>(dumped[++at]);
        }
        if (point == 0x100) {
            safe += dumped[at];
        } else {
            safe += "\\u00";
            safe += HEX[point >> 4];
            safe += HEX[point & 15];
        }
    }
    return safe;
}

int Decode(ToolContext& context, const std::string& extension, bool raw) {
    std::unique_ptr<engine::PreferenceStore> store = OpenDataStore(context, StoreAccess::Inspect);
    if (!store) return TOOL_BAD_INPUT;
    const std::string key = TavSaver::StoreKey(extension);
    const std::string stored = store->GetString(key);
    if (stored.empty()) return BadInput(context, "save decode: no record is stored under " + QuoteText(key));
    std::string text;
    QuietLog quiet;
    if (!TavSaver::TryDecrypt(stored, TavSaver::Password(), text)) {
        return BadInput(context, "save decode: the record under " + QuoteText(key) + " cannot be deciphered");
    }
    const RecordText parsed = ParseRecordText(text);
    const std::string refusal = Refusal(extension, parsed, text);
    if (raw) {
        WriteValue(context, text);
        if (!refusal.empty()) {
            context.err << "snubble-tool: save decode: the game would refuse the record under "
                        << QuoteText(key) << ": " << refusal << "\n";
        }
        return TOOL_OK;
    }
    if (!refusal.empty()) {
        return BadInput(context, "save decode: the game refuses the record under " + QuoteText(key) + ": " +
                                     refusal + " (--raw prints it)");
    }
    context.out << SafeJson(parsed.json) << "\n";
    return TOOL_OK;
}

int Encode(ToolContext& context, const std::string& extension, const std::string& text) {
    const RecordText parsed = ParseRecordText(text);
    if (parsed.fault == RecordTextFault::NotJson)
        return BadInput(context, "save encode: the text is not valid JSON");
    if (parsed.fault == RecordTextFault::TooDeep) {
        return BadInput(context, "save encode: the JSON is nested deeper than " +
                                     std::to_string(MAX_RECORD_DEPTH) + " levels; no record is that deep");
    }
    const std::string json = parsed.json.dump();
    if (FitsKnownRecord(extension, json) == false) {
        return BadInput(context,
                        "save encode: the JSON does not fit the game's " + QuoteText(extension) + " record");
    }
    std::unique_ptr<engine::PreferenceStore> store = OpenDataStore(context, StoreAccess::Edit);
    if (!store) return TOOL_BAD_INPUT;
    QuietLog quiet;
    if (!TavSaver::SaveText(json, extension)) {
        context.err << "snubble-tool: save encode: the record could not be enciphered\n";
        return TOOL_FAILED;
    }
    return TOOL_OK;
}

}  // namespace

int RunSaveCommand(ToolContext& context) {
    std::vector<std::string> args = context.args;
    if (!args.empty() && args[0] == "decode") {
        const auto flag = std::find(args.begin() + 1, args.end(), "--raw");
        const bool raw = flag != args.end();
        if (raw) args.erase(flag);
        if (args.size() == 2) return Decode(context, args[1], raw);
    }
    if (args.size() == 3 && args[0] == "encode") return Encode(context, args[1], args[2]);
    return BadInput(context, "usage: save decode [--raw] EXT | save encode EXT JSON");
}
