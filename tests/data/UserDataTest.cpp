/*
 * Checks how UserData keeps the player's progress as values in the preference store. Tests either
 * change something through UserData and look at the raw store, or plant a raw value and read it
 * through UserData, which shows writing and reading apart. Coins, keys, the TUT_SHOWN flag, stick
 * and hat are also held as copies in memory, so ResetCache or Reopen has to come between a raw
 * write and a read that should see it. UserDataTest owns the store while engine::Prefs only points
 * to it, and its Reopen serves both as set-up and as a restart of the app.
 */
#include "data/UserData.h"

#include "support/FaultyVfs.h"
#include "support/RunProgram.h"

#include <engine/device/Haptics.h>
#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>

namespace {

// A real preference store in a fresh folder, installed for the test, with UserData's copies forgotten.
class UserDataTest : public ::testing::Test {
protected:
    // The work is in Reopen because ASSERT_TRUE returns from its function and cannot be used in a
    // constructor. On this first call there is no old store to close.
    UserDataTest() { Reopen(); }
    // Prefs lets go before m_store is destroyed. The copies are static and would otherwise carry
    // this test's values into the next one.
    ~UserDataTest() override {
        engine::Prefs::Install(nullptr);
        UserData::ResetCache();
    }

    // Closes the store and opens the same file again, as a new run of the app would.
    void Reopen() {
        // Prefs must drop its pointer before the store goes. The old store is then closed on its
        // own line, since assigning the new one directly would open the file a second time before
        // closing the first.
        engine::Prefs::Install(nullptr);
        m_store.reset();
        m_store = engine::PreferenceStore::Open(m_folder.Path() / "prefs.db").store;
        ASSERT_TRUE(m_store);
        engine::Prefs::Install(m_store.get());
        // Comes last, once Prefs points to the new store.
        UserData::Init();
    }

    // Reads the store directly, past the copies and limits of UserData. The default of -999 makes
    // a missing key fail a comparison with 0; tests that accept a missing key pass 0 themselves.
    static int Stored(const char* key, int absent = -999) { return engine::Prefs::GetInt(key, absent); }

    // Outlives each store opened in it, so Reopen finds the same file, and it is destroyed after
    // m_store because it is declared first.
    testsupport::TempDir m_folder;
    std::unique_ptr<engine::PreferenceStore> m_store;
};

}  // namespace

TEST_F(UserDataTest, AFreshInstallReadsDefaultsAndReadingWritesNothing) {
    const std::pair<const char*, std::function<int()>> counters[] = {
        {"level index", UserData::GetLevelIndex},
        {"last map", UserData::GetLastMapID},
        {"last level", UserData::GetLastLevel},
        {"map normal", UserData::GetMapLevelIndex},
        {"map bonus", UserData::GetMapBonusIndex},
        {"map boss", UserData::GetMapBossIndex},
        {"coins", UserData::GetCoins},
        {"keys", UserData::GetKeys},
        {"unlock skin count", UserData::GetUnlockSkinCount},
        {"play games", UserData::GetPlayGamesTime},
        {"consecutive days", UserData::GetConsecutiveDays},
        {"best score", UserData::GetBestScore},
        {"boss index", UserData::GetBossIndex},
        {"opponent index", UserData::GetOppIndex},
        {"stick", UserData::GetCurrentStick},
        {"hat", UserData::GetCurrentHat},
    };
    for (const auto& [name, read] : counters) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read(), 0);
    }
    EXPECT_EQ(UserData::GetLastDay(), "");
    // Vibration is the one flag here that is on when nothing is stored.
    EXPECT_TRUE(UserData::IsVibrateOn());
    EXPECT_FALSE(UserData::IsTUTShown());
    EXPECT_FALSE(UserData::IsKeyGot());
    EXPECT_FALSE(UserData::IsNotifiShown());
    EXPECT_EQ(UserData::GetFlurryLevelID(), "Level 1");
    // Checked after all the getters have run: none of them may store the default it returned.
    EXPECT_TRUE(m_store->Entries().empty());
}

TEST_F(UserDataTest, WinsAreBookedInTheFixedOrderAcrossTheEndOfAMap) {
    struct Row {
        const char* moment;
        int lastMap, levelIndex, lastLevel, mapNormal1, mapNormal2;
        const char* levelId;
    };
    // BookWin(2) says that a map has two levels. The first win moves the level index from 0 to 1.
    // The second would reach 2, so the map goes from 0 to 1 and the index back to 0, while the win
    // is still counted in MAP_NORMAL_1, the map it was won on. The third is the first to count in
    // MAP_NORMAL_2. The returned id names the level just won.
    const Row rows[] = {
        {"after 1st win", 0, 1, 1, 1, 0, "Level 1"},
        {"after 2nd win", 1, 0, 2, 2, 0, "Level 2"},
        {"after 3rd win", 1, 1, 3, 2, 1, "Level 3"},
    };
    int wins = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.moment);
        // Set before each win so that the check of KEY_GOT below sees the booking clear it.
        UserData::SetKeyGot();
        const UserData::WinBooking booking = UserData::BookWin(2);
        EXPECT_EQ(booking.levelId, row.levelId);
        EXPECT_TRUE(booking.saved);
        ++wins;
        // A missing key is accepted here, as for the per-map counters, since a map's keys need not
        // exist before something is counted in them.
        EXPECT_EQ(Stored("LAST_MAP", 0), row.lastMap);
        EXPECT_EQ(Stored("LEVEL_INDEX"), row.levelIndex);
        EXPECT_EQ(Stored("LAST_LEVEL"), row.lastLevel);
        EXPECT_EQ(Stored("MAP_NORMAL_1", 0), row.mapNormal1);
        EXPECT_EQ(Stored("MAP_NORMAL_2", 0), row.mapNormal2);
        EXPECT_EQ(Stored("UNLOCK_SKIN_UI_COUNT"), wins);
        EXPECT_EQ(Stored("KEY_GOT"), 0);
    }
    // The key suffix is the map id plus one, so map 0 counts in MAP_NORMAL_1 and no key ends in 0.
    EXPECT_FALSE(engine::Prefs::HasKey("MAP_NORMAL_0"));
}

// Wherever the disk gives out during a booking, the stored progress is the win entirely or not at all,
// and the booking says which; the counters always agree with each other.
TEST_F(UserDataTest, AWinIsNeverHalfBookedWhereverTheDiskGivesOut) {
    testsupport::FaultyVfsScope disk;
    engine::PreferenceStore::OpenOptions faulty;
    faulty.vfs = testsupport::FaultyVfs::NAME;
    bool sawUnsaved = false;
    bool sawSaved = false;
    // Lets one more write through on each round, so the failure moves step by step through the
    // booking until one succeeds. The 60 only keeps the loop from running on if none does.
    for (int64_t allowed = 0; allowed < 60 && !sawSaved; ++allowed) {
        SCOPED_TRACE("writes allowed " + std::to_string(allowed));
        // The assignment below destroys the store of the previous round, so Prefs must not point
        // to it any more.
        engine::Prefs::Install(nullptr);
        m_store = engine::PreferenceStore::Open(m_folder.Path() / "prefs.db", faulty).store;
        ASSERT_TRUE(m_store);
        engine::Prefs::Install(m_store.get());
        // The last level of the first map of two: the booking also moves to the next map.
        UserData::SetLastMapID(0);
        // Index 1 is the second and last level of the map, so a win changes all six values checked
        // below. Each round writes them again, because the one before may have changed them.
        UserData::SetLevelIndex(1);
        UserData::SetLastLevel(1);
        engine::Prefs::SetInt("MAP_NORMAL_1", 1);
        engine::Prefs::SetInt("UNLOCK_SKIN_UI_COUNT", 1);
        UserData::SetKeyGot();

        // Starts counting only now, so that the set-up above is stored in full, and is lifted
        // again before Reopen so that the check itself cannot fail on the disk.
        testsupport::FaultyVfs::FailWritesAfter(allowed);
        const UserData::WinBooking booking = UserData::BookWin(2);
        testsupport::FaultyVfs::Reset();
        (booking.saved ? sawSaved : sawUnsaved) = true;
        // Opens the file anew without the faulty layer, so the checks see what reached the disk
        // and not what the failed store had in memory.
        Reopen();
        // Added to the starting values: with 0 all must be as before, with 1 all must have moved.
        // A mixture fails at least one line.
        const int won = booking.saved ? 1 : 0;
        EXPECT_EQ(Stored("LAST_LEVEL"), 1 + won);
        EXPECT_EQ(Stored("MAP_NORMAL_1"), 1 + won);
        EXPECT_EQ(Stored("UNLOCK_SKIN_UI_COUNT"), 1 + won);
        EXPECT_EQ(Stored("LAST_MAP"), won);
        EXPECT_EQ(Stored("LEVEL_INDEX"), booking.saved ? 0 : 1);
        EXPECT_EQ(Stored("KEY_GOT"), booking.saved ? 0 : 1);
    }
    // Without both outcomes the sweep would not have covered the step from failure to success.
    EXPECT_TRUE(sawUnsaved);
    EXPECT_TRUE(sawSaved);
}

TEST_F(UserDataTest, LevelIdsNameTheLevelAfterTheLevelsWon) {
    struct Case {
        int lastLevel;
        const char* flurry;
        const char* ga;
        const char* fb;
    };
    // The first two ids count from one, so 11 levels won gives level 12, while the third is the
    // number won itself. The three digits are a minimum, so 1234 stays whole. INT_MAX is cut to
    // 1000000 when read, which also keeps the added one from overflowing.
    const Case cases[] = {
        {0, "Level 1", "Level-001", "0"},
        {11, "Level 12", "Level-012", "11"},
        {98, "Level 99", "Level-099", "98"},
        {1233, "Level 1234", "Level-1234", "1233"},
        {INT_MAX, "Level 1000001", "Level-1000001", "1000000"},  // a stored count is read up to the cap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastLevel);
        UserData::SetLastLevel(c.lastLevel);
        EXPECT_EQ(UserData::GetFlurryLevelID(), c.flurry);
        EXPECT_EQ(UserData::GetGALevelID(), c.ga);
        EXPECT_EQ(UserData::GetFBLevelID(), c.fb);
    }
}

TEST_F(UserDataTest, CoinAndKeyBalancesStayWithinTheirBounds) {
    struct Case {
        const char* label;
        const char* key;
        int start;
        std::function<void()> change;
        int expected;
    };
    // Coins run from 0 to INT_MAX and keys from 0 to 3; a result outside stops at the nearer end.
    // Adding -40 to 30 would be -10 and gives 0. INT_MIN has no positive counterpart in an int, so
    // removing it must not be done by negating it in that type; the balance ends at INT_MAX.
    const Case cases[] = {
        {"removing more coins than held", "COIN_NUMBER", 30, [] { UserData::RemoveCoins(50); }, 0},
        {"a negative coin balance", "COIN_NUMBER", 30, [] { UserData::SetCoins(-5); }, 0},
        {"adding coins", "COIN_NUMBER", 30, [] { UserData::AddCoins(12); }, 42},
        {"adding a negative amount", "COIN_NUMBER", 30, [] { UserData::AddCoins(-40); }, 0},
        {"coins past the largest int", "COIN_NUMBER", 5, [] { UserData::AddCoins(INT_MAX); }, INT_MAX},
        {"removing the smallest int", "COIN_NUMBER", 0, [] { UserData::RemoveCoins(INT_MIN); }, INT_MAX},
        {"too many keys", "KEYS_NUMBER", 0, [] { UserData::SetKeys(7); }, 3},
        {"adding keys past three", "KEYS_NUMBER", 2, [] { UserData::AddKeys(2); }, 3},
        {"removing more keys than held", "KEYS_NUMBER", 1, [] { UserData::RemoveKeys(5); }, 0},
        {"a negative key balance", "KEYS_NUMBER", 2, [] { UserData::SetKeys(-1); }, 0},
        {"keys past the largest int", "KEYS_NUMBER", 1, [] { UserData::AddKeys(INT_MAX); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Compared as strings, since == on two char pointers would compare addresses.
        if (std::string(c.key) == "COIN_NUMBER") {
            UserData::SetCoins(c.start);
        } else {
            UserData::SetKeys(c.start);
        }
        c.change();
        EXPECT_EQ(Stored(c.key), c.expected);
        // The line above showed that the limited value was stored. Dropping the copy makes the
        // getter show that it reads the same value back.
        UserData::ResetCache();
        EXPECT_EQ(std::string(c.key) == "COIN_NUMBER" ? UserData::GetCoins() : UserData::GetKeys(),
                  c.expected);
    }
}

TEST_F(UserDataTest, CachedValuesAreReadOnceAndEveryWriteGoesThroughToTheStore) {
    struct Case {
        const char* key;
        std::function<int()> read;
        std::function<void()> write;  // leaves 1 in the store
    };
    const Case cases[] = {
        {"COIN_NUMBER", UserData::GetCoins, [] { UserData::SetCoins(1); }},
        {"KEYS_NUMBER", UserData::GetKeys, [] { UserData::SetKeys(1); }},
        {"TUT_SHOWN", [] { return UserData::IsTUTShown() ? 1 : 0; }, UserData::SetTUTShown},
        {"STICK_CURRENT", UserData::GetCurrentStick, [] { UserData::SetCurrentStick(1); }},
        {"HAT_CURRENT", UserData::GetCurrentHat, [] { UserData::SetCurrentHat(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Takes away the stored value so that the following read fills the copy with the default
        // 0.
        engine::Prefs::DeleteKey(c.key);
        EXPECT_EQ(c.read(), 0);
        // Changed behind the copy's back: the copy keeps the value it read until the next start.
        engine::Prefs::SetInt(c.key, 2);
        EXPECT_EQ(c.read(), 0);
        c.write();
        EXPECT_EQ(Stored(c.key), 1);
        // The setter has refreshed the copy as well as the store, so this raw 2 stays unseen and
        // the next read gives the 1 just written.
        engine::Prefs::SetInt(c.key, 2);
        EXPECT_EQ(c.read(), 1);
        UserData::ResetCache();
        // Only now does the 2 come through. The flag's reader turns any true into 1, so it cannot
        // give 2.
        EXPECT_EQ(c.read(), c.key == std::string("TUT_SHOWN") ? 1 : 2);
    }
}

TEST_F(UserDataTest, TheHatAndTheStickAreSelectedIndependently) {
    // Two different values, so that a shared key or a shared copy would show in one of the four
    // checks.
    UserData::SetCurrentStick(2);
    UserData::SetCurrentHat(4);
    EXPECT_EQ(UserData::GetCurrentHat(), 4);
    EXPECT_EQ(UserData::GetCurrentStick(), 2);
    EXPECT_EQ(Stored("HAT_CURRENT"), 4);
    EXPECT_EQ(Stored("STICK_CURRENT"), 2);
}

TEST_F(UserDataTest, CountersFlagsAndTheBestScoreFollowTheirRules) {
    struct DayCase {
        int before, after;
    };
    // The count runs from 1 to 9 and starts again: 9 goes to 1, not to 10 or 0, and a fresh 0 also
    // goes to 1.
    for (const DayCase& c : {DayCase{9, 1}, DayCase{0, 1}, DayCase{4, 5}, DayCase{8, 9}}) {
        SCOPED_TRACE(c.before);
        engine::Prefs::SetInt("CONSECUTIVE_DAYS", c.before);
        UserData::IncreaseConsecutiveDays();
        EXPECT_EQ(Stored("CONSECUTIVE_DAYS"), c.after);
    }

    engine::Prefs::SetInt("BEST_SCORE", 100);
    // Only a strictly higher score counts as a new best, so an equal one gives false and writes
    // nothing new.
    EXPECT_FALSE(UserData::SetBestScore(100));
    EXPECT_FALSE(UserData::SetBestScore(40));
    EXPECT_EQ(Stored("BEST_SCORE"), 100);
    engine::Prefs::SetInt("BEST_SCORE", 99);
    EXPECT_TRUE(UserData::SetBestScore(100));
    EXPECT_EQ(Stored("BEST_SCORE"), 100);

    // The key flag counts any non-zero value; the notice flag only an exact 1.
    engine::Prefs::SetInt("KEY_GOT", 2);
    engine::Prefs::SetInt("NOTI_SHOWN", 2);
    EXPECT_TRUE(UserData::IsKeyGot());
    EXPECT_FALSE(UserData::IsNotifiShown());
    // Writes the exact 1 that the reader asks for, replacing the 2.
    UserData::SetNotifiShown();
    EXPECT_TRUE(UserData::IsNotifiShown());

    UserData::IncreasePlayGame();
    UserData::IncreasePlayGame();
    UserData::NextBossIndex();
    UserData::AddOppIndex(3);
    // A negative step is allowed: 0 + 3 - 1 leaves 2.
    UserData::AddOppIndex(-1);
    EXPECT_EQ(Stored("PLAY_GAMES"), 2);
    EXPECT_EQ(Stored("BOSS_INDEX"), 1);
    EXPECT_EQ(Stored("OPP_INDEX"), 2);
    UserData::SetUnlockSkinCount(5);
    UserData::ResetUnlockSkinCount();
    // The reset stores a 0 and keeps the key; had it been deleted, Stored would give -999.
    EXPECT_EQ(Stored("UNLOCK_SKIN_UI_COUNT"), 0);
}

TEST_F(UserDataTest, MapPositionMovesWithoutTouchingTheLevelsWon) {
    UserData::SetLastLevel(7);
    UserData::SetLevelIndex(3);
    // Map id 2 makes the per-map keys end in 3.
    UserData::SetLastMapID(2);
    UserData::IncreaseMapLevelIndex();
    UserData::IncreaseBonusLevelIndex();
    UserData::IncreaseBonusLevelIndex();
    UserData::IncreaseBossLevelIndex();
    EXPECT_EQ(Stored("MAP_NORMAL_3"), 1);
    EXPECT_EQ(Stored("MAP_BONUS_3"), 2);
    EXPECT_EQ(Stored("MAP_BOSS_3"), 1);

    // Moves to map 3 and its first level. The count of levels won is separate and stays at 7.
    UserData::NextMapID();
    EXPECT_EQ(Stored("LAST_MAP"), 3);
    EXPECT_EQ(Stored("LEVEL_INDEX"), 0);
    EXPECT_EQ(Stored("LAST_LEVEL"), 7);
    EXPECT_EQ(UserData::GetMapBonusIndex(), 0);  // the new map has counters of its own
    UserData::IncreaseBonusLevelIndex();
    EXPECT_EQ(Stored("MAP_BONUS_4"), 1);
    EXPECT_EQ(Stored("MAP_BONUS_3"), 2);

    UserData::SetKeyGot();
    // Returns the new index, and in the same call counts the level as won, 7 to 8, and clears the
    // key flag.
    EXPECT_EQ(UserData::NextLevelIndex(), 1);
    EXPECT_EQ(Stored("LAST_LEVEL"), 8);
    EXPECT_FALSE(UserData::IsKeyGot());
}

TEST_F(UserDataTest, SwitchingVibrationOnIsConfirmedByOneBuzz) {
    engine::RecordingHapticBackend device;
    // Haptics is shared by the whole program and keeps a pointer to this local object.
    engine::Haptics::SetBackend(&device);
    engine::Haptics::ResetCounts();

    // Vibration is on by default, so the first switch turns it off, and that gives no buzz.
    UserData::SwitchVibrate();
    EXPECT_EQ(Stored("TAV_VIBRATE"), 0);
    EXPECT_FALSE(UserData::IsVibrateOn());
    EXPECT_EQ(device.VibrationCount(), 0);
    UserData::Vibrate();
    EXPECT_EQ(device.VibrationCount(), 0);

    // The count goes from 0 to 1 through the switch itself; no call to Vibrate is needed.
    UserData::SwitchVibrate();
    EXPECT_EQ(Stored("TAV_VIBRATE"), 1);
    EXPECT_EQ(device.VibrationCount(), 1);

    // Any value other than 1 counts as off, and switching from it turns vibration on.
    engine::Prefs::SetInt("TAV_VIBRATE", 2);
    UserData::Vibrate();
    EXPECT_EQ(device.VibrationCount(), 1);
    UserData::SwitchVibrate();
    EXPECT_EQ(Stored("TAV_VIBRATE"), 1);
    EXPECT_EQ(device.VibrationCount(), 2);

    // Must happen before device goes out of scope. The counts are cleared so that later tests
    // start from zero.
    engine::Haptics::SetBackend(nullptr);
    engine::Haptics::ResetCounts();
}

TEST_F(UserDataTest, ProgressSurvivesReopeningTheStore) {
    UserData::SetCoins(120);
    UserData::SetKeys(2);
    UserData::SetTUTShown();
    UserData::SetCurrentHat(4);
    // Bytes outside ASCII and a line break have to come back unchanged.
    UserData::SetLastDay("2024-03-01 \xE6\x97\xA5\n");
    // With five levels to a map the first win stays on map 0, so the level index, the count of
    // levels won and the map's own count all become 1.
    UserData::BookWin(5);
    UserData::SwitchVibrate();

    // Drops the store, so the reads below have to come from the file.
    Reopen();
    EXPECT_EQ(UserData::GetCoins(), 120);
    EXPECT_EQ(UserData::GetKeys(), 2);
    EXPECT_TRUE(UserData::IsTUTShown());
    EXPECT_EQ(UserData::GetCurrentHat(), 4);
    EXPECT_EQ(UserData::GetLastDay(), "2024-03-01 \xE6\x97\xA5\n");
    EXPECT_EQ(UserData::GetLastLevel(), 1);
    EXPECT_EQ(UserData::GetLevelIndex(), 1);
    EXPECT_EQ(UserData::GetMapLevelIndex(), 1);
    EXPECT_FALSE(UserData::IsVibrateOn());
}

TEST_F(UserDataTest, TheSkinsRecordIsLoadedOnceAndKept) {
    SkinsData& skins = UserData::GetSkinsData();
    EXPECT_EQ(&UserData::GetSkinsData(), &skins);
    EXPECT_EQ(skins.GetCurrSkin(Skin::TYPE::STICK), 0);
    // Nothing is saved by hand after this call, so the check after Reopen shows that it stores the
    // record itself and that the hat given also becomes the current one.
    skins.SetSkinOwned(3, Skin::TYPE::HAT, true);

    Reopen();
    // Asks for the record again instead of using the reference taken before Reopen.
    EXPECT_TRUE(UserData::GetSkinsData().IsCurrSkin(3, Skin::TYPE::HAT));
}

// A stored counter is input: whatever int the store holds, it is read within the range the game counts in,
// and counting on from there neither wraps nor leaves the range on the next read.
TEST_F(UserDataTest, StoredCountersAreReadWithinTheirRangeAndCountOnWithoutWrapping) {
    constexpr int MOST = UserData::MAX_COUNTER;
    struct Counter {
        const char* key;  // on map 4 (LAST_MAP 3) for the per-map counters
        std::function<int()> read;
        std::function<void()> countOn;  // nullptr: read only
        int most;
    };
    // The limits differ: nine for the days, the key limit for keys, the whole int range for coins,
    // and MAX_COUNTER for most others. Steps of INT_MAX are used where a function takes an amount,
    // to press hardest against overflow.
    const Counter counters[] = {
        {"LAST_LEVEL", UserData::GetLastLevel, UserData::NextLevel, MOST},
        {"LAST_MAP", UserData::GetLastMapID, UserData::NextMapID, MOST},
        {"LEVEL_INDEX", UserData::GetLevelIndex, [] { UserData::NextLevelIndex(); },
         UserData::MAX_LEVEL_INDEX},
        {"MAP_NORMAL_4", UserData::GetMapLevelIndex, UserData::IncreaseMapLevelIndex, MOST},
        {"MAP_BONUS_4", UserData::GetMapBonusIndex, UserData::IncreaseBonusLevelIndex, MOST},
        {"MAP_BOSS_4", UserData::GetMapBossIndex, UserData::IncreaseBossLevelIndex, MOST},
        {"UNLOCK_SKIN_UI_COUNT", UserData::GetUnlockSkinCount, UserData::IncreaseUnlockSkinCount, MOST},
        {"PLAY_GAMES", UserData::GetPlayGamesTime, UserData::IncreasePlayGame, MOST},
        {"BOSS_INDEX", UserData::GetBossIndex, UserData::NextBossIndex, MOST},
        {"OPP_INDEX", UserData::GetOppIndex, [] { UserData::AddOppIndex(INT_MAX); }, MOST},
        {"CONSECUTIVE_DAYS", UserData::GetConsecutiveDays, UserData::IncreaseConsecutiveDays, 9},
        {"VACUUM_INDEX", [] { return UserData::ReadCounter("VACUUM_INDEX"); }, nullptr, MOST},
        {"COIN_NUMBER", UserData::GetCoins, [] { UserData::AddCoins(INT_MAX); }, INT_MAX},
        {"KEYS_NUMBER", UserData::GetKeys, [] { UserData::AddKeys(INT_MAX); }, UserData::MAX_KEYS},
    };
    for (const Counter& c : counters) {
        // Takes values on both sides of 0 and of MAX_COUNTER, plus the two ends of int.
        for (const int stored : {INT_MIN, -1, 0, 3, MOST, MOST + 1, INT_MAX}) {
            SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(stored));
            // Must come before the raw write: it fixes the map for the per-map keys, and in the
            // LAST_MAP row the planted value then replaces it.
            UserData::SetLastMapID(3);
            engine::Prefs::SetInt(c.key, stored);
            UserData::ResetCache();
            // For PLAY_GAMES a stored MOST + 1 is read as MOST, while COIN_NUMBER keeps it because
            // its limit is INT_MAX.
            const int expected = stored < 0 ? 0 : (stored > c.most ? c.most : stored);
            EXPECT_EQ(c.read(), expected);
            if (!c.countOn) continue;
            c.countOn();
            // Taken from the store before the next read, since the stored number itself may lie
            // above the limit.
            const int after = Stored(c.key);
            EXPECT_GE(after, 0);
            UserData::ResetCache();
            EXPECT_GE(c.read(), 0);
            EXPECT_LE(c.read(), c.most);
            // Counting on starts from the value as read, so after INT_MAX the store holds MOST +
            // 1, not a wrapped negative; the next read brings that down to MOST. OPP_INDEX is left
            // out because its step here is not one.
            if (c.most == MOST && c.key != std::string("OPP_INDEX")) {
                EXPECT_EQ(after, expected + 1);
            }
        }
    }
    // The level numbers named for the analytics follow the count as read.
    engine::Prefs::SetInt("LAST_LEVEL", INT_MIN);
    EXPECT_EQ(UserData::GetGALevelID(), "Level-001");
    EXPECT_EQ(UserData::GetFBLevelID(), "0");
}
