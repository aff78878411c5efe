/*
 * Turns the small progress records into compact JSON text and back. Writing fills an ordered JSON
 * object, so members come out in the order they are assigned. Reading starts from a default record
 * and overwrites only the members that are present; unknown members are ignored, and one unfit
 * member rejects the whole text.
 */
#include "data/SaveData.h"

#include "data/RecordJson.h"

#include <climits>
#include <cstdint>

namespace {

using Json = RecordJson;

// The text as a JSON object; a discarded value when it is not one, or is nested deeper than a record can be.
Json ParseObject(std::string_view text) {
    RecordText parsed = ParseRecordText(text);
    // Valid JSON that is no object, such as an array, is folded into the discarded value too, so
    // callers need one test only.
    return parsed.json.is_object() ? std::move(parsed.json) : Json(Json::value_t::discarded);
}

// Reads an optional int member: an absent member keeps the default; any other type or a value outside int
// makes the record unfit.
bool ReadInt(const Json& object, const char* name, int& value) {
    const auto found = object.find(name);
    if (found == object.end()) return true;
    // Must come before the signed case: is_number_integer is true for unsigned numbers as well,
    // and one above the int64 range would wrap when read as signed. 3000000000 is refused here.
    if (found->is_number_unsigned()) {
        const uint64_t number = found->get<uint64_t>();
        if (number > static_cast<uint64_t>(INT_MAX)) return false;
        value = static_cast<int>(number);
        return true;
    }
    // A fraction is refused even when whole, so 3.0 does not fit.
    if (!found->is_number_integer()) return false;
    const int64_t number = found->get<int64_t>();
    if (number < INT_MIN || number > INT_MAX) return false;
    value = static_cast<int>(number);
    return true;
}

// Reads an optional Boolean member, with the same rules as ReadInt.
bool ReadBool(const Json& object, const char* name, bool& value) {
    const auto found = object.find(name);
    if (found == object.end()) return true;
    if (!found->is_boolean()) return false;
    value = found->get<bool>();
    return true;
}

}  // namespace

std::string LevelSaveData::ToJson() const {
    Json json;
    json["i"] = i;
    json["f"] = f;
    json["t"] = t;
    json["st"] = st;
    return json.dump();
}

std::optional<LevelSaveData> LevelSaveData::FromJson(std::string_view text) {
    const Json json = ParseObject(text);
    LevelSaveData record;
    // The discarded test is needed: find on such a value finds nothing, so every read would
    // succeed and unreadable text would pass as a default record.
    if (json.is_discarded() || !ReadInt(json, "i", record.i) || !ReadBool(json, "f", record.f) ||
        !ReadInt(json, "t", record.t) || !ReadInt(json, "st", record.st)) {
        return std::nullopt;
    }
    return record;
}

void SaveData::ResetMe() {
    m_lastLevelPlayed = 0;
    // The flag is static, so resetting one record clears it for the whole class.
    IsDirty = false;
}

int SaveData::LevelCompare(const LevelSaveData& l1, const LevelSaveData& l2) {
    // Comparing instead of subtracting the ids cannot overflow. Ids 2 and 5 give 0 - 1 = -1.
    return (l1.i > l2.i) - (l1.i < l2.i);
}

std::string SaveData::ToJson() const {
    Json json;
    json["m_lastLevelPlayed"] = m_lastLevelPlayed;
    return json.dump();
}

std::optional<SaveData> SaveData::FromJson(std::string_view text) {
    const Json json = ParseObject(text);
    SaveData record;
    if (json.is_discarded() || !ReadInt(json, "m_lastLevelPlayed", record.m_lastLevelPlayed))
        return std::nullopt;
    return record;
}

void LineLinksData::ResetMe() {
    m_saveLvl = -1;
    m_percentage = 0;
    m_timer = 0;
    m_cancelCount = 0;
    IsDirty = false;
}

std::string LineLinksData::ToJson() const {
    Json json;
    json["m_saveLvl"] = m_saveLvl;
    json["m_percentage"] = m_percentage;
    json["m_timer"] = m_timer;
    json["m_cancelCount"] = m_cancelCount;
    return json.dump();
}

std::optional<LineLinksData> LineLinksData::FromJson(std::string_view text) {
    const Json json = ParseObject(text);
    LineLinksData record;
    if (json.is_discarded() || !ReadInt(json, "m_saveLvl", record.m_saveLvl) ||
        !ReadInt(json, "m_percentage", record.m_percentage) || !ReadInt(json, "m_timer", record.m_timer) ||
        !ReadInt(json, "m_cancelCount", record.m_cancelCount)) {
        return std::nullopt;
    }
    return record;
}
