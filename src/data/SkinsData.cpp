/*
 * Keeps the owned ids and the current id of each kind of skin and moves them to and from the save
 * store as one JSON record. Calls that take a kind go through GetSkinData, which picks the
 * matching Skin or gives nullptr, and the Skin then applies the ownership rules. The setters of
 * SkinsData store the whole record afterwards, while changes made directly on a Skin stay in
 * memory until Save is called. Loading falls back to a default record.
 */
#include "data/SkinsData.h"

#include "data/RecordJson.h"
#include "data/TavSaver.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_set>

namespace {

using Json = RecordJson;

// The JSON number as an int; false for any other value or one outside int.
bool ToInt(const Json& value, int& out) {
    // Unsigned numbers are taken first because is_number_integer accepts them too, and a huge one
    // read as int64 could turn negative and pass for a valid id.
    if (value.is_number_unsigned()) {
        const uint64_t number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(INT_MAX)) return false;
        out = static_cast<int>(number);
        return true;
    }
    if (!value.is_number_integer()) return false;
    const int64_t number = value.get<int64_t>();
    if (number < INT_MIN || number > INT_MAX) return false;
    out = static_cast<int>(number);
    return true;
}

Json SkinToJson(const Skin& skin) {
    Json json;
    json["current"] = skin.current;
    json["list"] = skin.list;
    return json;
}

// Reads one kind; an absent member keeps the new record's value. A stored list naming an id twice keeps
// the first, so that the record still holds each owned id once; a set of the ids seen keeps a long stored
// list linear to read.
bool ReadSkin(const Json& object, const char* name, Skin& skin) {
    const auto found = object.find(name);
    if (found == object.end()) return true;
    if (!found->is_object()) return false;
    if (const auto current = found->find("current"); current != found->end()) {
        // The current id is not compared with the list here; IsCurrent asks for both when it is
        // queried.
        if (!ToInt(*current, skin.current)) return false;
    }
    if (const auto list = found->find("list"); list != found->end()) {
        if (!list->is_array()) return false;
        std::vector<int> ids;
        std::unordered_set<int> seen;
        ids.reserve(list->size());
        seen.reserve(list->size());
        for (const Json& item : *list) {
            int id = 0;
            if (!ToInt(item, id)) return false;
            // insert reports whether the id was new, so [3, 5, 3] becomes [3, 5] with the order of
            // acquisition kept.
            if (seen.insert(id).second) ids.push_back(id);
        }
        // Replaces the default ids rather than adding to them, so a stored empty list leaves the
        // kind with none owned.
        skin.list = std::move(ids);
    }
    return true;
}

}  // namespace

bool Skin::IsOwned(int id) const { return std::find(list.begin(), list.end(), id) != list.end(); }

void Skin::SetOwned(int id, bool setCurrent) {
    // Returns before setCurrent is looked at, so this call never switches to an id that was
    // already owned.
    if (IsOwned(id)) return;
    list.push_back(id);
    if (setCurrent) current = id;
}

bool Skin::IsCurrent(int id) const { return IsOwned(id) && current == id; }

bool Skin::SetCurrent(int id) {
    if (!IsOwned(id)) return false;
    current = id;
    return true;
}

Skin* SkinsData::GetSkinData(Skin::TYPE skinType) {
    // Shares the const lookup. Casting const away is sound because this object is itself not const
    // here.
    return const_cast<Skin*>(static_cast<const SkinsData&>(*this).GetSkinData(skinType));
}

const Skin* SkinsData::GetSkinData(Skin::TYPE skinType) const {
    switch (skinType) {
    case Skin::TYPE::CHARACTER: return &m_characterSkin;
    case Skin::TYPE::STICK: return &m_stickSkin;
    case Skin::TYPE::HAT: return &m_hatSkin;
    case Skin::TYPE::GLASSESS: return &m_glassesSkin;
    // Naming these instead of writing a default lets the compiler warn when a new kind has no
    // case.
    case Skin::TYPE::INVALID:
    case Skin::TYPE::COUNT: break;
    }
    return nullptr;
}

int SkinsData::GetCurrSkin(Skin::TYPE skinType) const {
    const Skin* skin = GetSkinData(skinType);
    return skin ? skin->current : -1;
}

bool SkinsData::IsCurrSkin(int id, Skin::TYPE skinType) const {
    const Skin* skin = GetSkinData(skinType);
    return skin && skin->IsCurrent(id);
}

bool SkinsData::IsSkinOwned(int id, Skin::TYPE skinType) const {
    const Skin* skin = GetSkinData(skinType);
    return skin && skin->IsOwned(id);
}

bool SkinsData::SetCurrSkin(int id, Skin::TYPE skinType) {
    Skin* skin = GetSkinData(skinType);
    // A refused id returns before Save, so the store is written only after an accepted choice.
    if (!skin || !skin->SetCurrent(id)) return false;
    Save();
    return true;
}

void SkinsData::SetSkinOwned(int id, Skin::TYPE skinType, bool setCurrent) {
    if (Skin* skin = GetSkinData(skinType)) {
        skin->SetOwned(id, setCurrent);
        // Covers an id owned before, for which SetOwned does nothing: character 1 is owned from
        // the start and still becomes current here.
        if (setCurrent) skin->SetCurrent(id);
    }
    Save();
}

void SkinsData::Save() const { Save(*this); }

void SkinsData::Save(const SkinsData& data) { TavSaver::Save(data, SKINS_DATA); }

SkinsData SkinsData::Load() { return TavSaver::Load<SkinsData>(SKINS_DATA).value_or(SkinsData{}); }

std::string SkinsData::ToJson() const {
    Json json;
    json["m_characterSkin"] = SkinToJson(m_characterSkin);
    json["m_stickSkin"] = SkinToJson(m_stickSkin);
    json["m_hatSkin"] = SkinToJson(m_hatSkin);
    json["m_glassesSkin"] = SkinToJson(m_glassesSkin);
    return json.dump();
}

std::optional<SkinsData> SkinsData::FromJson(std::string_view text) {
    const Json json = ParseRecordText(text).json;  // discarded when not JSON or nested too deep
    // Rejects the discarded value as well as valid JSON of another type.
    if (!json.is_object()) return std::nullopt;
    SkinsData record;
    if (!ReadSkin(json, "m_characterSkin", record.m_characterSkin) ||
        !ReadSkin(json, "m_stickSkin", record.m_stickSkin) ||
        !ReadSkin(json, "m_hatSkin", record.m_hatSkin) ||
        !ReadSkin(json, "m_glassesSkin", record.m_glassesSkin)) {
        return std::nullopt;
    }
    return record;
}
