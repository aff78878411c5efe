/*
 * Keeps the player's progress in the preference store, writing changes through at once and reading
 * most counters back through a clamp. Coins, keys, the tutorial flag and the two skin choices also
 * have an in-memory copy, filled by ReadCached and updated by WriteCached, so code that changes
 * those keys directly must call ResetCache afterwards. The per-map counters take their key from
 * LAST_MAP, which makes the order of steps matter when the map changes. BookWin ties the level,
 * map and skin counters together in one batch.
 */
#include "data/UserData.h"

#include "framework/TavHelper.h"

#include <engine/device/Haptics.h>
#include <engine/storage/PreferenceStore.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

// a + b held within int: a counter at the limit stays there instead of wrapping to the other sign.
int Plus(int a, int b) {
    // The sum is formed in 64 bits, so it cannot overflow itself: INT_MAX + 1 becomes 2147483648
    // and is then cut back to 2147483647.
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int>(std::clamp<int64_t>(sum, INT_MIN, INT_MAX));
}

int Minus(int a, int b) {
    const int64_t difference = static_cast<int64_t>(a) - b;
    return static_cast<int>(std::clamp<int64_t>(difference, INT_MIN, INT_MAX));
}

int Get(const char* key, int absent = 0) { return engine::Prefs::GetInt(key, absent); }

void Set(const char* key, int value) { engine::Prefs::SetInt(key, value); }

// The number counted from 1 that follows a stored count, widened so that the largest count still has one.
int64_t NextNumber(int count) { return static_cast<int64_t>(count) + 1; }

}  // namespace

void UserData::Init() { ResetCache(); }

void UserData::ResetCache() {
    m_skinsData.reset();
    _coins = UNREAD;
    _keys = UNREAD;
    _tutShown = UNREAD;
    _currentStick = UNREAD;
    _currentHat = UNREAD;
}

// The record lives inside the optional, so a reference taken here dangles after ResetCache; fetch
// it again rather than keep it.
SkinsData& UserData::GetSkinsData() {
    if (!m_skinsData) m_skinsData = SkinsData::Load();
    return *m_skinsData;
}

// Only the returned value is held in range, the store keeps what it had: under the default limit a
// stored -7 reads 0 and 2000000 reads 1000000.
int UserData::ReadCounter(const char* key, int most) { return std::clamp(Get(key), 0, most); }

int UserData::ReadCached(int& copy, const char* key, int least, int most) {
    if (copy == UNREAD) copy = std::clamp(Get(key), least, most);
    return copy;
}

void UserData::WriteCached(int& copy, const char* key, int value) {
    copy = value;
    Set(key, value);
}

// Map id 0 with MAP_NORMAL gives MAP_NORMAL_1. The key follows LAST_MAP at the moment of the call,
// so after NextMapID the same pattern names the next map's counter.
std::string UserData::MapKey(const char* pattern) { return Tav::Format(pattern, NextNumber(GetLastMapID())); }

int UserData::GetLevelIndex() { return ReadCounter(LEVEL_INDEX, MAX_LEVEL_INDEX); }

void UserData::SetLevelIndex(int id) { Set(LEVEL_INDEX, id); }

int UserData::NextLevelIndex() {
    // The index just stored, not a new read: past the last level of the map it is what moves the player on.
    const int next = Plus(GetLevelIndex(), 1);
    Set(LEVEL_INDEX, next);
    NextLevel();
    return next;
}

int UserData::GetLastLevel() { return ReadCounter(LAST_LEVEL); }

void UserData::SetLastLevel(int lvl) { Set(LAST_LEVEL, lvl); }

void UserData::NextLevel() {
    Set(LAST_LEVEL, Plus(GetLastLevel(), 1));
    ResetKeyGot();
}

int UserData::GetLastMapID() { return ReadCounter(LAST_MAP); }

void UserData::SetLastMapID(int id) { Set(LAST_MAP, id); }

void UserData::NextMapID() {
    Set(LAST_MAP, Plus(GetLastMapID(), 1));
    Set(LEVEL_INDEX, 0);
}

int UserData::GetMapLevelIndex() { return ReadCounter(MapKey(MAP_NORMAL).c_str()); }

void UserData::IncreaseMapLevelIndex() {
    const std::string key = MapKey(MAP_NORMAL);
    // A plain + 1 cannot overflow, as ReadCounter gives at most 1000000. The key is built once, so
    // the read and the write meet on the same counter.
    Set(key.c_str(), ReadCounter(key.c_str()) + 1);
}

int UserData::GetMapBonusIndex() { return ReadCounter(MapKey(MAP_BONUS).c_str()); }

void UserData::IncreaseBonusLevelIndex() {
    const std::string key = MapKey(MAP_BONUS);
    Set(key.c_str(), ReadCounter(key.c_str()) + 1);
}

int UserData::GetMapBossIndex() { return ReadCounter(MapKey(MAP_BOSS).c_str()); }

void UserData::IncreaseBossLevelIndex() {
    const std::string key = MapKey(MAP_BOSS);
    Set(key.c_str(), ReadCounter(key.c_str()) + 1);
}

// Each attempt opens its own batch, and no step touches the cached copies, so a failed commit
// leaves no value in memory ahead of the store. The map wins must be raised before NextMapID
// changes the key they are stored under. levelId is filled in even when saved stays false.
UserData::WinBooking UserData::BookWin(int levelsOnMap) {
    constexpr int ATTEMPTS = 2;
    WinBooking booking;
    for (int attempt = 0; attempt < ATTEMPTS && !booking.saved; ++attempt) {
        engine::PrefsBatch batch;
        IncreaseUnlockSkinCount();
        IncreaseMapLevelIndex();                // the map the level was played on, whatever its kind
        booking.levelId = GetFlurryLevelID();  // read before the counters move, so it names this level
        // On a five-level map the last index 4 gives 5, which reaches levelsOnMap. Reading it back
        // through GetLevelIndex would give 4 again, and the map would never change.
        if (NextLevelIndex() >= levelsOnMap) NextMapID();
        booking.saved = batch.Commit();  // a failed batch left every key as it was: the retry starts over
    }
    return booking;
}

std::string UserData::GetFlurryLevelID() { return Tav::Format(LEVEL_PREFIX2, NextNumber(GetLastLevel())); }

std::string UserData::GetGALevelID() {
    const int64_t number = NextNumber(GetLastLevel());
    std::string digits = std::to_string(std::llabs(number));
    // With 11 levels won the number is 12, so one zero goes in front and the id ends in 012; 1000
    // and above keep all their digits.
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return Tav::Format(LEVEL_PREFIX, (number < 0 ? "-" : "") + digits);
}

std::string UserData::GetFBLevelID() { return std::to_string(GetLastLevel()); }

int UserData::GetCoins() { return ReadCached(_coins, COIN_NUMBER, 0); }

void UserData::SetCoins(int coins) { WriteCached(_coins, COIN_NUMBER, std::max(coins, 0)); }

void UserData::AddCoins(int add) { SetCoins(Plus(GetCoins(), add)); }

// Removing 50 from 30 gives -20, which SetCoins stores as 0 without telling the caller, so a price
// has to be compared with GetCoins first.
void UserData::RemoveCoins(int remove) { SetCoins(Minus(GetCoins(), remove)); }

int UserData::GetKeys() { return ReadCached(_keys, KEYS_NUMBER, 0, MAX_KEYS); }

void UserData::SetKeys(int keys) { WriteCached(_keys, KEYS_NUMBER, std::min(std::max(keys, 0), MAX_KEYS)); }

void UserData::AddKeys(int add) { SetKeys(Plus(GetKeys(), add)); }

void UserData::RemoveKeys(int remove) { SetKeys(Minus(GetKeys(), remove)); }

void UserData::SetKeyGot() { Set(KEY_GOT, 1); }

void UserData::ResetKeyGot() { Set(KEY_GOT, 0); }

bool UserData::IsKeyGot() { return Get(KEY_GOT) != 0; }

bool UserData::IsTUTShown() { return ReadCached(_tutShown, TUT_SHOWN) != 0; }

void UserData::SetTUTShown() { WriteCached(_tutShown, TUT_SHOWN, 1); }

void UserData::ResetTUTShown() { WriteCached(_tutShown, TUT_SHOWN, 0); }

bool UserData::IsNotifiShown() { return Get(NOTI_SHOWN) == 1; }

void UserData::SetNotifiShown() { Set(NOTI_SHOWN, 1); }

int UserData::GetUnlockSkinCount() { return ReadCounter(UNLOCK_SKIN_UI_COUNT); }

void UserData::SetUnlockSkinCount(int n) { Set(UNLOCK_SKIN_UI_COUNT, n); }

void UserData::ResetUnlockSkinCount() { Set(UNLOCK_SKIN_UI_COUNT, 0); }

void UserData::IncreaseUnlockSkinCount() { Set(UNLOCK_SKIN_UI_COUNT, Plus(GetUnlockSkinCount(), 1)); }

int UserData::GetPlayGamesTime() { return ReadCounter(PLAY_GAMES); }

void UserData::IncreasePlayGame() { Set(PLAY_GAMES, Plus(GetPlayGamesTime(), 1)); }

int UserData::GetConsecutiveDays() { return ReadCounter(CONSECUTIVE_DAYS, CONSECUTIVE_DAY_MAX); }

void UserData::IncreaseConsecutiveDays() {
    const int days = GetConsecutiveDays();
    // A stored 9 or more reads as 9 and starts again at 1; an absent or negative value reads 0 and
    // also becomes 1.
    Set(CONSECUTIVE_DAYS, days == CONSECUTIVE_DAY_MAX ? 1 : Plus(days, 1));
}

std::string UserData::GetLastDay() { return engine::Prefs::GetString(LAST_DAY, ""); }

void UserData::SetLastDay(const std::string& lastDay) { engine::Prefs::SetString(LAST_DAY, lastDay); }

int UserData::GetBestScore() { return Get(BEST_SCORE); }

bool UserData::SetBestScore(int score) {
    // An equal score is no new best. With nothing stored the best reads 0, so a first score of 0
    // or below is not kept.
    if (GetBestScore() >= score) return false;
    Set(BEST_SCORE, score);
    return true;
}

int UserData::GetBossIndex() { return ReadCounter(BOSS_INDEX); }

void UserData::SetBossIndex(int index) { Set(BOSS_INDEX, index); }

void UserData::NextBossIndex() { Set(BOSS_INDEX, Plus(GetBossIndex(), 1)); }

int UserData::GetOppIndex() { return ReadCounter(OPP_INDEX); }

void UserData::SetOppIndex(int index) { Set(OPP_INDEX, index); }

void UserData::AddOppIndex(int number) { Set(OPP_INDEX, Plus(GetOppIndex(), number)); }

int UserData::GetCurrentStick() { return ReadCached(_currentStick, STICK_CURRENT); }

void UserData::SetCurrentStick(int current) { WriteCached(_currentStick, STICK_CURRENT, current); }

int UserData::GetCurrentHat() { return ReadCached(_currentHat, HAT_CURRENT); }

void UserData::SetCurrentHat(int current) { WriteCached(_currentHat, HAT_CURRENT, current); }

bool UserData::IsVibrateOn() { return Get(TAV_VIBRATE, 1) == 1; }

void UserData::SwitchVibrate() {
    Set(TAV_VIBRATE, IsVibrateOn() ? 0 : 1);
    // The buzz has to follow the write, since Vibrate reads the switch again: switching off stays
    // silent.
    Vibrate();
}

void UserData::Vibrate() {
    if (IsVibrateOn()) engine::Haptics::Vibrate();
}
