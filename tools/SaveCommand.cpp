// snubble-tool save: reads and writes the game's enciphered records in a data folder.

#include "ToolCommon.h"
#include "data/SaveData.h"
#include "data/SkinsData.h"
#include "data/TavSaver.h"

#include <engine/core/Log.h>
#include <engine/storage/PreferenceStore.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace {

// For the records the game knows, whether the JSON would load back; none for any other extension.
std::optional<bool> FitsKnownRecord(const std::string& extension, const std::string& json) {
    if (extension == SaveData::TAG) return SaveData::FromJson(json).has_value();
    if (extension == LineLinksData::TAG) return LineLinksData::FromJson(json).has_value();
    if (extension == SkinsData::SKINS_DATA) return SkinsData::FromJson(json).has_value();
    return std::nullopt;
}

int Decode(ToolContext& context, const std::string& extension) {
    std::unique_ptr<engine::PreferenceStore> store = OpenDataStore(context);
    if (!store) return TOOL_BAD_INPUT;
    const std::string key = TavSaver::StoreKey(extension);
    const std::string stored = store->GetString(key);
    if (stored.empty()) return BadInput(context, "save decode: no record is stored under '" + key + "'");
    std::string json;
    QuietLog quiet;
    if (!TavSaver::TryDecrypt(stored, TavSaver::Password(), json)) {
        return BadInput(context, "save decode: the record under '" + key + "' cannot be deciphered");
    }
    context.out << json << "\n";
    return TOOL_OK;
}

int Encode(ToolContext& context, const std::string& extension, const std::string& text) {
    const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return BadInput(context, "save encode: the text is not valid JSON");
    const std::string json = parsed.dump();
    if (FitsKnownRecord(extension, json) == false) {
        return BadInput(context, "save encode: the JSON does not fit the game's '" + extension + "' record");
    }
    std::unique_ptr<engine::PreferenceStore> store = OpenDataStore(context);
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
    const std::vector<std::string>& args = context.args;
    if (args.size() == 2 && args[0] == "decode") return Decode(context, args[1]);
    if (args.size() == 3 && args[0] == "encode") return Encode(context, args[1], args[2]);
    return BadInput(context, "usage: save decode EXT | save encode EXT JSON");
}
