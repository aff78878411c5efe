#pragma once
// The player's long-lived progress: map and level position, coins, keys, flags, counters, the vibration
// switch and the skins record. Every operation reads or writes the installed preference store at once;
// the only state kept here is an in-memory copy of five values and the skins record.

#include "data/SkinsData.h"

#include <climits>
#include <optional>
#include <string>

class UserData {
public:
    static constexpr const char* LEVEL_INDEX = "LEVEL_INDEX";      // level within the current map, from 0
    static constexpr const char* LAST_MAP = "LAST_MAP";            // current map id, from 0
    static constexpr const char* LAST_LEVEL = "LAST_LEVEL";        // levels won in total
    static constexpr const char* MAP_NORMAL = "MAP_NORMAL_{0}";    // per map (id + 1): wins booked there
    static constexpr const char* MAP_BONUS = "MAP_BONUS_{0}";      // per map: next bonus template index
    static constexpr const char* MAP_BOSS = "MAP_BOSS_{0}";        // per map: next boss template index
    static constexpr const char* COIN_NUMBER = "COIN_NUMBER";      // coin balance, never below 0
    static constexpr const char* KEYS_NUMBER = "KEYS_NUMBER";      // key balance, 0 to 3
    static constexpr const char* KEY_GOT = "KEY_GOT";              // the current level's key was collected
    static constexpr const char* TUT_SHOWN = "TUT_SHOWN";          // the tutorial has been shown
    static constexpr const char* STICK_CURRENT = "STICK_CURRENT";  // stick skin in use
    static constexpr const char* HAT_CURRENT = "HAT_CURRENT";      // hat skin in use
    static constexpr const char* UNLOCK_SKIN_UI_COUNT = "UNLOCK_SKIN_UI_COUNT";  // raised on every win
    static constexpr const char* NOTI_SHOWN = "NOTI_SHOWN";              // the one-time notice was shown
    static constexpr const char* PLAY_GAMES = "PLAY_GAMES";              // games played
    static constexpr const char* CONSECUTIVE_DAYS = "CONSECUTIVE_DAYS";  // day of the 9-day return cycle
    static constexpr const char* LAST_DAY = "LAST_DAY";                  // caller's text for the last day
    static constexpr const char* BEST_SCORE = "BEST_SCORE";              // best score reached
    static constexpr const char* BOSS_INDEX = "BOSS_INDEX";              // boss counter
    static constexpr const char* OPP_INDEX = "OPP_INDEX";                // opponent counter
    static constexpr const char* TAV_VIBRATE = "TAV_VIBRATE";            // 1 when vibration is on
    static constexpr const char* LEVEL_PREFIX = "Level-{0}";             // level id of one analytics service
    static constexpr const char* LEVEL_PREFIX2 = "Level {0}";            // level id of the other one

    static constexpr int MAX_KEYS = 3;             // the key balance never goes above this
    static constexpr int CONSECUTIVE_DAY_MAX = 9;  // the daily cycle runs 1 … 9 and starts again

    // Stored values are input: the store may hold any int (a damaged file, an old build, a player's own
    // edit), and the game counts up from what it reads. So every counter is read into 0 … MAX_COUNTER before
    // it is used: the map id, the levels won, the per-map counters, the vacuum count and the other counters
    // below. A million is far beyond any player's progress, and a million maps of at most five levels (the
    // place of a level in the whole sequence) plus every "+ 1" done on them still fit an int with room to
    // spare. The level index within a map is read into 0 … MAX_LEVEL_INDEX, the largest map's last level.
    static constexpr int MAX_COUNTER = 1'000'000;
    static constexpr int MAX_LEVEL_INDEX = 4;

    // A stored counter read into 0 … most; absent reads 0. For the counters other parts of the game keep.
    static int ReadCounter(const char* key, int most = MAX_COUNTER);

    UserData() = delete;

    static void Init();        // called once at boot: the in-memory copies start unread
    static void ResetCache();  // forgets the copies and the skins record; the next reads load from the store

    static SkinsData& GetSkinsData();  // the skins record, loaded on first use and kept

    // Map and level position.
    static int GetLevelIndex();
    static void SetLevelIndex(int id);
    static int NextLevelIndex();  // LEVEL_INDEX + 1, then NextLevel(); gives the new LEVEL_INDEX
    static int GetLastLevel();
    static void SetLastLevel(int lvl);
    static void NextLevel();  // LAST_LEVEL + 1, then KEY_GOT cleared
    static int GetLastMapID();
    static void SetLastMapID(int id);
    static void NextMapID();                // LAST_MAP + 1 and LEVEL_INDEX back to 0; LAST_LEVEL untouched
    static int GetMapLevelIndex();          // MAP_NORMAL of the current map
    static void IncreaseMapLevelIndex();    // MAP_NORMAL of the current map + 1
    static int GetMapBonusIndex();          // MAP_BONUS of the current map
    static void IncreaseBonusLevelIndex();  // MAP_BONUS of the current map + 1
    static int GetMapBossIndex();           // MAP_BOSS of the current map
    static void IncreaseBossLevelIndex();   // MAP_BOSS of the current map + 1

    struct WinBooking {
        std::string levelId;  // the id of the level just won
        bool saved = false;   // every key of the booking is in the store; otherwise none of them is
    };
    // Books a won level in the fixed order: skin counter, map wins, level id read, level + 1, and the next
    // map once levelsOnMap levels of the current one are done. The keys are committed together, so a
    // crash or a failing disk never leaves a half-booked win; a failed commit is tried once more.
    static WinBooking BookWin(int levelsOnMap);

    // Level ids for analytics and the social network, from LAST_LEVEL at the moment of the call.
    static std::string GetFlurryLevelID();  // "Level 12" for 11 levels won
    static std::string GetGALevelID();      // "Level-012" for 11 levels won; at least three digits
    static std::string GetFBLevelID();      // "11" for 11 levels won

    // Currencies.
    static int GetCoins();                // cached
    static void SetCoins(int coins);      // a negative balance is stored as 0
    static void AddCoins(int add);        // through SetCoins
    static void RemoveCoins(int remove);  // through SetCoins, so never below 0
    static int GetKeys();                 // cached
    static void SetKeys(int keys);        // clamped into 0 … MAX_KEYS
    static void AddKeys(int add);         // through SetKeys
    static void RemoveKeys(int remove);   // through SetKeys
    static void SetKeyGot();              // KEY_GOT = 1
    static void ResetKeyGot();            // KEY_GOT = 0
    static bool IsKeyGot();               // any non-zero KEY_GOT

    // Flags and counters.
    static bool IsTUTShown();  // cached; any non-zero value
    static void SetTUTShown();
    static void ResetTUTShown();
    static bool IsNotifiShown();  // only a stored 1 counts
    static void SetNotifiShown();
    static int GetUnlockSkinCount();
    static void SetUnlockSkinCount(int n);
    static void ResetUnlockSkinCount();
    static void IncreaseUnlockSkinCount();
    static int GetPlayGamesTime();
    static void IncreasePlayGame();
    static int GetConsecutiveDays();
    static void IncreaseConsecutiveDays();  // 9 is followed by 1
    static std::string GetLastDay();
    static void SetLastDay(const std::string& lastDay);  // stored unchanged
    static int GetBestScore();
    static bool SetBestScore(int score);  // stores and gives true only when score beats the stored best
    static int GetBossIndex();
    static void SetBossIndex(int index);
    static void NextBossIndex();
    static int GetOppIndex();
    static void SetOppIndex(int index);
    static void AddOppIndex(int number);

    // Skin selection, both cached.
    static int GetCurrentStick();
    static void SetCurrentStick(int current);
    static int GetCurrentHat();
    static void SetCurrentHat(int current);

    // Vibration.
    static bool IsVibrateOn();    // absent counts as on
    static void SwitchVibrate();  // flips the switch, then Vibrate(): turning it on is confirmed by a buzz
    static void Vibrate();        // one standard device vibration while the switch is on

private:
    static constexpr int UNREAD = -1;  // an in-memory copy that has not been loaded yet

    // Loads the copy on first use, held within least … most.
    static int ReadCached(int& copy, const char* key, int least = INT_MIN, int most = INT_MAX);
    static void WriteCached(int& copy, const char* key, int value);  // the copy and the key together
    static std::string MapKey(const char* pattern);                  // the per-map key of the current map

    static inline std::optional<SkinsData> m_skinsData;
    static inline int _coins = UNREAD;
    static inline int _keys = UNREAD;
    static inline int _tutShown = UNREAD;
    static inline int _currentStick = UNREAD;
    static inline int _currentHat = UNREAD;
};
