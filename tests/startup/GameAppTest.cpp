#include "data/TavMusicSave.h"
#include "startup/CommandLine.h"
#include "support/RunProgram.h"

#include <engine/storage/EventOutbox.h>
#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testsupport::TempDir;

testsupport::ProgramRun RunSnubble(const std::string& args) {
    return testsupport::RunProgram(SNUBBLE_BINARY_PATH, args);
}

// Silent sound for the game in a window (the GL driver keeps blocks of its own that leak checks name).
#if defined(__SANITIZE_ADDRESS__)
const std::string WINDOW_ENVIRONMENT = "LSAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy ";
#else
const std::string WINDOW_ENVIRONMENT = "SDL_AUDIODRIVER=dummy ";
#endif

// The game with that environment, in an offscreen window where there is no display.
testsupport::ProgramRun RunSnubble(const std::string& environment, const std::string& args) {
    const std::string video = std::getenv("DISPLAY") ? "" : "SDL_VIDEODRIVER=offscreen ";
    return testsupport::RunProgram(environment + video + SNUBBLE_BINARY_PATH, args);
}

// What the bot's first level sent to the audio device: SDL's disk device writes the mixed 16-bit samples to
// a file. Empty when no window or no device could be opened here.
struct HeardLevel {
    bool played = false;
    std::vector<int16_t> samples;
    std::string output;
};

HeardLevel PlayOneLevelInAWindow(const fs::path& data) {
    HeardLevel heard;
    const fs::path sound = data / "device.raw";
    const testsupport::ProgramRun run =
        RunSnubble("--autoplay 1 --seed 1 --data-dir " + testsupport::ShellQuote(data.string()));
    heard.output = run.output;
    heard.played = run.status == 0 && run.output.find("no window") == std::string::npos;
    std::ifstream in(sound, std::ios::binary);
    for (int16_t sample = 0; in.read(reinterpret_cast<char*>(&sample), sizeof sample);)
        heard.samples.push_back(sample);
    return heard;
}

int LoudSamples(const std::vector<int16_t>& samples) {
    int loud = 0;
    for (const int16_t sample : samples) loud += std::abs(static_cast<int>(sample)) > 1000 ? 1 : 0;
    return loud;
}

// Samples at full scale: where the mix clipped.
int FullScaleSamples(const std::vector<int16_t>& samples) {
    return static_cast<int>(std::count_if(
        samples.begin(), samples.end(), [](int16_t sample) { return sample >= 32767 || sample <= -32767; }));
}

int PeakSample(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (const int16_t sample : samples) peak = std::max(peak, std::abs(static_cast<int>(sample)));
    return peak;
}

}  // namespace

TEST(CommandLine, ReadsEveryOptionAndRefusesNonsenseWithOneLine) {
    const ParseResult ok = ParseCommandLine({"--headless", "--frames", "12", "--seed=99", "--data-dir",
                                             "/tmp/x", "--lang", "zh", "--autoplay", "3"});
    ASSERT_TRUE(ok.ok) << ok.error;
    EXPECT_TRUE(ok.options.headless);
    EXPECT_EQ(ok.options.frames, 12);
    EXPECT_EQ(ok.options.seed, 99u);
    EXPECT_EQ(ok.options.dataDir, fs::path("/tmp/x"));
    EXPECT_EQ(ok.options.lang, "zh");
    EXPECT_EQ(ok.options.autoplay, 3);

    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    const Case bad[] = {{{"--frames"}, "--frames"},          {{"--frames", "-3"}, "--frames"},
                        {{"--frames", "12x"}, "--frames"},   {{"--seed", "abc"}, "--seed"},
                        {{"--lang", "fr"}, "--lang"},        {{"--data-dir", ""}, "--data-dir"},
                        {{"--autoplay", "0"}, "--autoplay"}, {{"--autoplay"}, "--autoplay"},
                        {{"--autoplay=2x"}, "--autoplay"},   {{"--fly"}, "--fly"}};
    for (const Case& c : bad) {
        SCOPED_TRACE(c.mentions);
        const ParseResult r = ParseCommandLine(c.args);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

TEST(SnubbleProgram, RunsHeadlessForSomeFramesAndLeavesItsPreferenceStoreBehind) {
    TempDir dir;
    const fs::path data = dir.Path() / "nested" / "data";
    const testsupport::ProgramRun run =
        RunSnubble("--headless --frames 30 --seed 1 --data-dir " + data.string());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::exists(data / "prefs.db"))
        << "the store is opened at start, so its file exists after any run";
}

TEST(SnubbleProgram, AnUnwritableDataFolderStopsTheGameWithOneLineNamingIt) {
    TempDir dir;
    const fs::path blocker = dir.Path() / "file";
    std::ofstream(blocker) << "not a folder";
    const fs::path data = blocker / "data";
    const testsupport::ProgramRun run = RunSnubble("--headless --frames 1 --data-dir " + data.string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(data.string()), std::string::npos) << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
}

TEST(SnubbleProgram, ABadOptionExitsWithStatusTwoAndHelpExitsCleanly) {
    EXPECT_EQ(RunSnubble("--frames nine").status, 2);
    const testsupport::ProgramRun help = RunSnubble("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--data-dir"), std::string::npos);
}

TEST(SnubbleProgram, ACorruptPreferenceFileIsMovedAsideAndTheGameGoesOn) {
    TempDir dir;
    std::ofstream(dir.Path() / "prefs.db", std::ios::binary)
        << "this is not a database at all, just junk bytes";
    const testsupport::ProgramRun run = RunSnubble("--headless --frames 5 --data-dir " + dir.Path().string());
    EXPECT_EQ(run.status, 0) << run.output;
    int asides = 0;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        if (entry.path().filename().string().rfind("prefs.db.corrupt-", 0) == 0) ++asides;
    }
    EXPECT_EQ(asides, 1);
    EXPECT_NE(run.output.find("Prefs"), std::string::npos) << "one clear line says what happened";
}

TEST(SnubbleProgram, ADamagedEventOutboxIsMovedAsideAndTheGameGoesOn) {
    TempDir dir;
    std::ofstream(dir.Path() / "events.db", std::ios::binary) << "no database, only junk bytes of a broken disk";
    const testsupport::ProgramRun run = RunSnubble("--headless --frames 5 --data-dir " + dir.Path().string());
    EXPECT_EQ(run.status, 0) << run.output;
    int asides = 0;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        if (entry.path().filename().string().rfind("events.db.corrupt-", 0) == 0) ++asides;
    }
    EXPECT_EQ(asides, 1);
    EXPECT_NE(run.output.find("Outbox"), std::string::npos) << "one clear line says what happened";
    EXPECT_GT(fs::file_size(dir.Path() / "events.db"), 0u) << "a fresh outbox took its place";
}

// The deployment settings a maker overrides with SNUBBLE_<SETTING> reach the running game: the attribution
// service's start event names the package id the environment gave.
TEST(SnubbleProgram, TheEnvironmentOverridesTheDeploymentSettings) {
    TempDir dir;
    const testsupport::ProgramRun run =
        testsupport::RunProgram("env SNUBBLE_GAME_PACKAGE_ID=org.example.renamed " SNUBBLE_BINARY_PATH,
                                "--headless --frames 60 --data-dir " + dir.Path().string());
    ASSERT_EQ(run.status, 0) << run.output;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir.Path() / "events.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT group_concat(params, ' ') FROM events", -1, &query, nullptr),
              SQLITE_OK);
    std::string params;
    if (sqlite3_step(query) == SQLITE_ROW && sqlite3_column_text(query, 0))
        params = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
    sqlite3_finalize(query);
    sqlite3_close(db);
    EXPECT_NE(params.find("org.example.renamed"), std::string::npos) << params;
    EXPECT_EQ(params.find("com.velmora.snubble"), std::string::npos) << params;
}

// Another program holding the store is not damage: the game waits for it, then stops with one line naming
// the folder and the cause, and leaves the progress exactly where it was. In a window too, where the store
// opens on a worker while the window opens: the outbox is then not opened either, and no line about the
// window is added.
TEST(SnubbleProgram, AStoreHeldByAnotherProgramStopsTheGameAndIsNeverMovedAside) {
    for (const std::string headless : {"--headless ", ""}) {
        SCOPED_TRACE(headless.empty() ? "in a window" : "headless");
        TempDir dir;
        {
            auto store = engine::PreferenceStore::Open(dir.Path() / "prefs.db").store;
            ASSERT_TRUE(store);
            store->SetInt("LAST_LEVEL", 29);
        }
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open((dir.Path() / "prefs.db").c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM prefs;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        const testsupport::ProgramRun run =
            RunSnubble(WINDOW_ENVIRONMENT, headless + "--frames 5 --data-dir " + dir.Path().string());
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);

        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        EXPECT_NE(run.output.find(dir.Path().string()), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("held by another program"), std::string::npos) << run.output;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos) << entry.path();
        EXPECT_FALSE(fs::exists(dir.Path() / "events.db")) << "the outbox opens only after the store";
        auto store = engine::PreferenceStore::Open(dir.Path() / "prefs.db").store;
        ASSERT_TRUE(store);
        EXPECT_EQ(store->GetInt("LAST_LEVEL"), 29);
    }
}

// With a window, the store and the outbox open on a worker while the window opens; the game takes them as it
// did when they opened before it: the player's analytics switch, read from the store, empties the outbox
// left from earlier runs and keeps the run's own events out of it, or leaves the old events and adds the run's.
TEST(SnubbleProgram, InAWindowTheGameReadsTheStoreAndTheOutboxAsTheyWereLeft) {
    struct Case {
        const char* what;
        int analyticsSwitch;
        bool oldEventKept;
        bool runLogs;
    };
    const Case cases[] = {{"analytics on", 1, true, true}, {"analytics off", 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        {
            auto store = engine::PreferenceStore::Open(dir.Path() / "prefs.db").store;
            ASSERT_TRUE(store);
            store->SetInt("ANALYTICS_ON", c.analyticsSwitch);
            engine::EventOutbox::Options options;
            auto outbox = engine::EventOutbox::Open(dir.Path() / "events.db", options).outbox;
            ASSERT_TRUE(outbox);
            ASSERT_TRUE(outbox->Log("analytics", "left-by-an-earlier-run"));
        }
        const testsupport::ProgramRun run =
            RunSnubble(WINDOW_ENVIRONMENT, "--frames 60 --seed 1 --data-dir " + dir.Path().string());
        if (run.output.find("no window") != std::string::npos) GTEST_SKIP() << "no GL context can be made here";
        ASSERT_EQ(run.status, 0) << run.output;
        engine::EventOutbox::Options options;
        auto outbox = engine::EventOutbox::Open(dir.Path() / "events.db", options).outbox;
        ASSERT_TRUE(outbox);
        bool oldEvent = false, runEvent = false;
        for (const engine::OutboxEvent& event : outbox->Oldest(100)) {
            if (event.name == "left-by-an-earlier-run")
                oldEvent = true;
            else
                runEvent = true;
        }
        EXPECT_EQ(oldEvent, c.oldEventKept);
        EXPECT_EQ(runEvent, c.runLogs);
    }
}

// The game's sounds reach a real audio device: a level played in a window is heard on SDL's disk device,
// loud but never clipped where its sounds overlap (the last pops over the win), and the same level with the
// sound switch off sends only silence.
TEST(SnubbleProgram, APlayedLevelIsHeardOnTheAudioDeviceAndSilentWithTheSoundSwitchOff) {
    TempDir on, off;
    {
        auto store = engine::PreferenceStore::Open(off.Path() / "prefs.db").store;
        ASSERT_NE(store, nullptr);
        store->SetInt(TavMusicSave::SOUND_ON, 0);
    }
    const auto play = [](const fs::path& data) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (data / "device.raw").c_str(), 1);
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
#if defined(__SANITIZE_ADDRESS__)
        setenv("LSAN_OPTIONS", "detect_leaks=0", 1);  // the GL driver keeps blocks of its own in the game
#endif
        HeardLevel heard = PlayOneLevelInAWindow(data);
        unsetenv("SDL_DISKAUDIOFILE");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        return heard;
    };
    const HeardLevel withSound = play(on.Path());
    if (!withSound.played || withSound.samples.empty())
        GTEST_SKIP() << "no window or no audio device here: " << withSound.output;
    EXPECT_GT(LoudSamples(withSound.samples), 10000) << "squeezes, pops and the win are heard";
    EXPECT_EQ(FullScaleSamples(withSound.samples), 0) << "the mix is limited, never clipped";
    EXPECT_GT(PeakSample(withSound.samples), 20000) << "and still played at its level";
    {
        // The run ended its process right after the win page: the win was booked and outlived it.
        auto store = engine::PreferenceStore::Open(on.Path() / "prefs.db").store;
        ASSERT_TRUE(store);
        EXPECT_EQ(store->GetInt("LAST_LEVEL", -1), 1);
    }

    const HeardLevel silent = play(off.Path());
    ASSERT_TRUE(silent.played) << silent.output;
    ASSERT_FALSE(silent.samples.empty());
    EXPECT_EQ(LoudSamples(silent.samples), 0);
}
