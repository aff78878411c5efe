/*
 * Loads two records when the object wakes, counts the run when it starts, and keeps the best
 * leaderboard scores of the session. Static dirty flags on the record types decide what Save
 * writes, so a change to a record reaches the store only if its flag is up when Save runs.
 */
#include "data/UserStorage.h"

#include "data/TavSaver.h"

#include <engine/core/Log.h>
#include <engine/storage/PreferenceStore.h>

#include <climits>
#include <optional>

namespace {

constexpr const char* LOG_TAG = "UserStorage";

bool IsLeaderboard(int nLeaderboard) { return nLeaderboard >= 0 && nLeaderboard < UserStorage::COUNT; }

}  // namespace

UserStorage::UserStorage() {
    // Distinct keys, so that the leaderboards never overwrite each other or any other stored value.
    m_leaderboardNames[TOP_STAR] = "LEADERBOARD_TOP_STAR";
    // Index 1 gives LEADERBOARD2 and index 9 gives LEADERBOARD10.
    for (int n = LEADERBOARD2; n < COUNT; ++n) m_leaderboardNames[n] = "LEADERBOARD" + std::to_string(n + 1);
}

SaveData* UserStorage::Data() {
    UserStorage* storage = Instance();
    return storage ? &storage->m_data : nullptr;
}

::LineLinksData* UserStorage::LineLinksData() {
    UserStorage* storage = Instance();
    return storage ? &storage->m_lineLinksdata : nullptr;
}

void UserStorage::Awake() {
    std::optional<SaveData> data = TavSaver::Load<SaveData>(SaveData::TAG);
    std::optional<::LineLinksData> lineLinks = TavSaver::Load<::LineLinksData>(::LineLinksData::TAG);
    SaveData::IsDirty = false;
    ::LineLinksData::IsDirty = false;
    m_data = data.value_or(SaveData{});
    m_lineLinksdata = lineLinks.value_or(::LineLinksData{});
    // A record that does not decipher or fit its type comes back empty just like an absent one. In
    // either case the new record is marked here and written by the Save below, while a loaded one
    // starts with its flag down.
    if (!data) SaveData::IsDirty = true;
    if (!lineLinks) ::LineLinksData::IsDirty = true;
    Save();
}

void UserStorage::Start() {
    const int stored = engine::Prefs::GetInt(RUN_APP, 0);
    // A stored count already at the top of int stays there instead of overflowing.
    m_nRunApp = stored < INT_MAX ? stored + 1 : INT_MAX;
    engine::Prefs::SetInt(RUN_APP, m_nRunApp);
}

void UserStorage::Save() {
    if (SaveData::IsDirty) TavSaver::Save(m_data, SaveData::TAG);
    if (::LineLinksData::IsDirty) TavSaver::Save(m_lineLinksdata, ::LineLinksData::TAG);
    SaveData::IsDirty = false;
    ::LineLinksData::IsDirty = false;
}

void UserStorage::ResetData() {
    m_data.ResetMe();
    // The wipe has to come before Save, or it would delete what Save had just written.
    engine::Prefs::DeleteAll();
    Save();
}

int UserStorage::GetLeaderboard(int nLeaderboard) const {
    return IsLeaderboard(nLeaderboard) ? m_leaderboards[nLeaderboard] : 0;
}

void UserStorage::SubmitLeaderboard(int nLeaderboard, int nScore) {
    if (!IsLeaderboard(nLeaderboard)) {
        engine::Log::Warning(LOG_TAG, "no leaderboard " + std::to_string(nLeaderboard) + "; score dropped");
        return;
    }
    // An equal score changes nothing, and 0 or less is never kept, because the boards start at 0.
    if (nScore <= m_leaderboards[nLeaderboard]) return;
    m_leaderboards[nLeaderboard] = nScore;
    engine::Prefs::SetInt(m_leaderboardNames[nLeaderboard], nScore);
}
