/*
 * Checks that saved records, the run count, leaderboard scores and the sound switches reach the
 * preference store and come back from it. A temporary folder holds the database; a run opens it,
 * installs it behind the static engine::Prefs calls and starts an engine. UserStorage::Instance()
 * then loads or creates the records, while the run is counted once frames pass. The tests read
 * results back through engine::Prefs, deciphering the records where their content matters. The
 * installed store, the dirty flags and the sound switches are static state, so a store has to be
 * installed before they are used and removed before it is closed.
 */
#include "data/UserStorage.h"

#include "data/SaveData.h"
#include "data/SaveSettings.h"
#include "data/TavMusicSave.h"
#include "data/TavSaver.h"
#include "support/RunProgram.h"

#include <engine/core/Engine.h>
#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr float FRAME = 1.0f / 60.0f;

// One run of the game against the data folder: the store opened and installed, an engine running.
struct GameRun {
    // The store is installed before the engine is built, so whatever the engine creates can
    // already read its preferences. Opening the same folder a second time continues from what the
    // earlier run stored.
    explicit GameRun(const std::filesystem::path& folder) {
        store = engine::PreferenceStore::Open(folder / "prefs.db").store;
        engine::Prefs::Install(store.get());
        gameEngine = std::make_unique<engine::Engine>();
    }
    // Order matters here: the engine goes first, while the store is still installed for anything
    // its objects do as they are torn down. Prefs then lets go of the raw pointer before the store
    // member itself is freed.
    ~GameRun() {
        gameEngine.reset();
        engine::Prefs::Install(nullptr);
    }

    std::unique_ptr<engine::PreferenceStore> store;
    std::unique_ptr<engine::Engine> gameEngine;
};

// The JSON of the record stored under the extension, or "" when there is none that deciphers.
std::string StoredJson(const std::string& extension) {
    std::string json;
    TavSaver::TryDecrypt(engine::Prefs::GetString(TavSaver::StoreKey(extension)), TavSaver::Password(), json);
    return json;
}

class UserStorageTest : public ::testing::Test {
protected:
    // A value inherited from the shell that starts the tests would otherwise take part in them. It
    // is removed before the test body creates its first run.
    UserStorageTest() { unsetenv(SaveSettings::PASSWORD_VARIABLE); }

    // As a fixture member the folder outlives the runs created inside a test body, so two runs in
    // one test share the same database, while another test starts with a new folder.
    testsupport::TempDir folder;
};

// Creating the storage and counting the run are two steps. Both records are in the store as soon
// as Instance() returns, but the count appears only after the engine has run a frame.
TEST_F(UserStorageTest, AFirstRunStoresBothNewRecordsAndCountsRunOne) {
    GameRun run(folder.Path());
    UserStorage* storage = UserStorage::Instance();
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(StoredJson("SaveData"), R"({"m_lastLevelPlayed":0})");
    EXPECT_EQ(StoredJson("LineLinksData"),
              R"({"m_saveLvl":-1,"m_percentage":0,"m_timer":0,"m_cancelCount":0})");
    EXPECT_FALSE(SaveData::IsDirty);
    EXPECT_FALSE(LineLinksData::IsDirty);
    EXPECT_EQ(engine::Prefs::HasKey(UserStorage::RUN_APP), false);

    // Two frames still give a count of 1: the count goes up once in a run, not once in a frame.
    run.gameEngine->RunFrames(2, FRAME);
    EXPECT_EQ(storage->m_nRunApp, 1);
    EXPECT_EQ(engine::Prefs::GetInt("RunApp"), 1);
    // Data() hands out the address of the storage's own member, so an edit made through it is an
    // edit of the record that Save() writes.
    EXPECT_EQ(UserStorage::Data(), &storage->m_data);
    EXPECT_EQ(UserStorage::LineLinksData()->m_saveLvl, -1);
}

TEST_F(UserStorageTest, TheNextRunCountsTwoAndKeepsTheStoredRecords) {
    std::string savedText;
    {
        // The inner scope ends the first run completely, closing its store, so the second run has
        // to get its values from the database and not from memory.
        GameRun first(folder.Path());
        UserStorage* storage = UserStorage::Instance();
        first.gameEngine->RunFrames(1, FRAME);
        storage->m_data.m_lastLevelPlayed = 12;
        // Save() goes by this flag and does not compare values, so without it the 12 would stay in
        // memory and the next run would load 0.
        SaveData::IsDirty = true;
        storage->Save();
        savedText = engine::Prefs::GetString("tav_savedataSaveData");
    }
    GameRun second(folder.Path());
    UserStorage* storage = UserStorage::Instance();
    second.gameEngine->RunFrames(1, FRAME);
    EXPECT_EQ(storage->m_nRunApp, 2);
    EXPECT_EQ(engine::Prefs::GetInt("RunApp"), 2);
    EXPECT_EQ(storage->GetData()->GetLastLevelPlayed(), 12);
    EXPECT_EQ(engine::Prefs::GetString("tav_savedataSaveData"),
              savedText);  // loaded fine, so not stored again
}

// Adding one to INT_MAX would overflow a signed int, which is undefined behaviour in C++, so the
// count has to stay there. INT_MAX - 1 is the last stored value that still grows.
TEST_F(UserStorageTest, TheRunCountAddsOneToTheStoredCountAndStopsAtTheLargestInt) {
    struct Case {
        int stored;
        int counted;
    };
    const Case cases[] = {{0, 1}, {41, 42}, {INT_MAX - 1, INT_MAX}, {INT_MAX, INT_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        GameRun run(folder.Path());
        // The cases share one folder, so this replaces the count the case before left behind. It
        // has to come before the frame in which the stored count is read and raised.
        engine::Prefs::SetInt(UserStorage::RUN_APP, c.stored);
        UserStorage* storage = UserStorage::Instance();
        run.gameEngine->RunFrames(1, FRAME);
        EXPECT_EQ(storage->m_nRunApp, c.counted);
        EXPECT_EQ(engine::Prefs::GetInt(UserStorage::RUN_APP), c.counted);
    }
}

TEST_F(UserStorageTest, AnUnreadableRecordIsReplacedByANewOneWhileTheGoodOneStays) {
    std::string lineLinksText;
    {
        // This run never asks for UserStorage, so the store holds just the two entries written
        // here: one good record and one text that cannot be deciphered.
        GameRun setUp(folder.Path());
        LineLinksData record;
        record.m_percentage = 40;
        TavSaver::Save(record, LineLinksData::TAG);
        lineLinksText = engine::Prefs::GetString("tav_savedataLineLinksData");
        engine::Prefs::SetString("tav_savedataSaveData", "garbage that is no record");
    }
    GameRun run(folder.Path());
    UserStorage* storage = UserStorage::Instance();
    EXPECT_EQ(storage->m_data.m_lastLevelPlayed, 0);
    EXPECT_EQ(storage->m_lineLinksdata.m_percentage, 40);
    EXPECT_EQ(StoredJson("SaveData"), R"({"m_lastLevelPlayed":0})");
    // The stored text itself is compared, not the deciphered JSON, to show that the good record
    // was left as it was while its neighbour was replaced.
    EXPECT_EQ(engine::Prefs::GetString("tav_savedataLineLinksData"), lineLinksText);
}

// The two records are written independently. Creating the storage leaves both flags false, so
// marking one record is enough to tell them apart: the 5 stays in memory while the 3 reaches the
// store.
TEST_F(UserStorageTest, SaveStoresOnlyTheDirtyRecords) {
    GameRun run(folder.Path());
    UserStorage* storage = UserStorage::Instance();
    const std::string saveDataText = engine::Prefs::GetString("tav_savedataSaveData");
    storage->m_data.m_lastLevelPlayed = 5;  // changed but not marked
    storage->m_lineLinksdata.m_cancelCount = 3;
    // The flag belongs to the type and not to the record object, so it has to be set by hand after
    // a field is changed. Save() clears it once the record is stored.
    LineLinksData::IsDirty = true;
    storage->Save();
    EXPECT_EQ(engine::Prefs::GetString("tav_savedataSaveData"), saveDataText);
    EXPECT_EQ(StoredJson("LineLinksData"),
              R"({"m_saveLvl":-1,"m_percentage":0,"m_timer":0,"m_cancelCount":3})");
    EXPECT_FALSE(LineLinksData::IsDirty);
}

TEST_F(UserStorageTest, ResetDataForgetsEveryStoredKey) {
    GameRun run(folder.Path());
    UserStorage* storage = UserStorage::Instance();
    run.gameEngine->RunFrames(1, FRAME);
    // A key that UserStorage does not write itself, to show that the reset empties the whole store
    // and not just the storage's own entries.
    engine::Prefs::SetInt("COIN_NUMBER", 300);
    storage->m_data.m_lastLevelPlayed = 8;
    SaveData::IsDirty = true;

    // The reset happens with a change still pending. Afterwards the record in memory is back at 0,
    // and no new record has been written in place of the deleted ones.
    storage->ResetData();
    EXPECT_EQ(storage->m_data.m_lastLevelPlayed, 0);
    EXPECT_FALSE(engine::Prefs::HasKey("COIN_NUMBER"));
    EXPECT_FALSE(engine::Prefs::HasKey("RunApp"));
    EXPECT_FALSE(engine::Prefs::HasKey("tav_savedataSaveData"));
    EXPECT_FALSE(engine::Prefs::HasKey("tav_savedataLineLinksData"));
}

TEST_F(UserStorageTest, ALeaderboardKeepsAndStoresOnlyANewBest) {
    GameRun run(folder.Path());
    UserStorage* storage = UserStorage::Instance();
    struct Step {
        int board;
        int score;
        int best;  // GetLeaderboard(board) afterwards
    };
    // The steps build on each other, so their order counts: 10 is kept against 4 and against an
    // equal 10, then gives way to 11. The 3 on another board shows that the boards don't share a
    // best. COUNT and -1 lie just outside the valid range, and there the submission is dropped and
    // the score reads 0.
    const Step steps[] = {{UserStorage::TOP_STAR, 10, 10},
                          {UserStorage::TOP_STAR, 4, 10},
                          {UserStorage::TOP_STAR, 10, 10},
                          {UserStorage::LEADERBOARD10, 3, 3},
                          {UserStorage::TOP_STAR, 11, 11},
                          {UserStorage::COUNT, 50, 0},
                          {-1, 50, 0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.board) + " <- " + std::to_string(step.score));
        storage->SubmitLeaderboard(step.board, step.score);
        EXPECT_EQ(storage->GetLeaderboard(step.board), step.best);
    }
    EXPECT_EQ(engine::Prefs::GetInt(storage->m_leaderboardNames[UserStorage::TOP_STAR]), 11);
    EXPECT_EQ(engine::Prefs::GetInt(storage->m_leaderboardNames[UserStorage::LEADERBOARD10]), 3);
    // The names double as preference keys, so two boards with the same name would overwrite each
    // other's best score.
    EXPECT_NE(storage->m_leaderboardNames[UserStorage::TOP_STAR],
              storage->m_leaderboardNames[UserStorage::LEADERBOARD10]);
}

TEST_F(UserStorageTest, TheRecordsAreGoneOnceTheStorageWasDestroyed) {
    GameRun run(folder.Path());
    UserStorage* storage = UserStorage::Instance();
    engine::Destroy(&storage->Object());
    // The frame gives the engine the chance to carry out the destruction. From then on the static
    // accessors must answer null, because the records were members of the destroyed object.
    run.gameEngine->RunFrames(1, FRAME);
    EXPECT_EQ(UserStorage::Data(), nullptr);
    EXPECT_EQ(UserStorage::LineLinksData(), nullptr);
}

// Tests the sound switches with a store but no engine. Pause requests are recorded in a vector in
// place of reaching real audio, so a test can check their number and order as well as the final
// state.
class SoundSwitchTest : public ::testing::Test {
protected:
    SoundSwitchTest() {
        store = engine::PreferenceStore::Open(folder.Path() / "prefs.db").store;
        engine::Prefs::Install(store.get());
        TavMusicSave::SetListenerPause([this](bool paused) { pauses.push_back(paused); });
    }
    // The callback holds this fixture's address and TavMusicSave keeps it in static state, so it
    // must be taken out before the fixture is gone.
    ~SoundSwitchTest() override {
        TavMusicSave::SetListenerPause(nullptr);
        engine::Prefs::Install(nullptr);
    }

    // Declared before the store because members are destroyed in reverse order: the database is
    // closed before its folder is removed.
    testsupport::TempDir folder;
    std::unique_ptr<engine::PreferenceStore> store;
    std::vector<bool> pauses;
};

TEST_F(SoundSwitchTest, InitReadsTheStoredSwitchesAndPausesAudioWhenSoundIsOff) {
    struct Case {
        const char* name;
        // An empty optional means the key is absent, which is a different case from a stored 0:
        // absent counts as on, while 0 and any other value tested except 1 count as off.
        std::optional<int> sound;
        std::optional<int> music;
        bool soundOn;
        bool musicOn;
    };
    const Case cases[] = {
        {"fresh install", std::nullopt, std::nullopt, true, true},
        {"both stored on", 1, 1, true, true},
        {"sound off", 0, 1, false, true},
        {"music off", 1, 0, true, false},
        {"a value other than 1 is off", 2, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store, so without this a key from the case before would still be
        // there when a case wants it absent.
        engine::Prefs::DeleteAll();
        if (c.sound) engine::Prefs::SetInt("SOUND_ON", *c.sound);
        if (c.music) engine::Prefs::SetInt("MUSIC_ON", *c.music);
        pauses.clear();
        TavMusicSave::Init();
        EXPECT_EQ(TavMusicSave::SoundIsOn, c.soundOn);
        EXPECT_EQ(TavMusicSave::MusicIsOn, c.musicOn);
        // The expected vector has exactly one element, so Init() must report the pause state once,
        // even when sound is on and the value is false.
        EXPECT_EQ(pauses, std::vector<bool>{!c.soundOn});
        EXPECT_EQ(TavMusicSave::ListenerPaused(), !c.soundOn);
    }
}

TEST_F(SoundSwitchTest, TogglingSoundTwiceOnAFreshInstallStoresZeroThenOneAndEndsPlaying) {
    TavMusicSave::Init();
    pauses.clear();
    TavMusicSave::ToggleSound();
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(engine::Prefs::GetInt("SOUND_ON", -1), 0);
    TavMusicSave::ToggleSound();
    EXPECT_EQ(engine::Prefs::GetInt("SOUND_ON", -1), 1);
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    EXPECT_TRUE(TavMusicSave::SoundIsOn);
    EXPECT_FALSE(TavMusicSave::ListenerPaused());
}

TEST_F(SoundSwitchTest, TogglingMusicStoresItAndPausesNothing) {
    TavMusicSave::Init();
    pauses.clear();
    TavMusicSave::ToggleMusic();
    EXPECT_FALSE(TavMusicSave::MusicIsOn);
    EXPECT_EQ(engine::Prefs::GetInt("MUSIC_ON", -1), 0);
    EXPECT_TRUE(pauses.empty());
    // A second Init() reads the switches again, so music staying off shows that the value came
    // from the store.
    TavMusicSave::Init();
    EXPECT_FALSE(TavMusicSave::MusicIsOn);
}

}  // namespace
