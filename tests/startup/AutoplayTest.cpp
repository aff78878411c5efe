/*
 * Checks the autoplay bot in two ways: as the whole program, started headless with a data folder
 * of its own, and inside the test process, where the bot gets its turn before each engine frame.
 * The program runs are judged by exit status and by the printed lines that begin with "level ",
 * "page " or "autoplay: ". Where saved progress matters, prefs.db in the same folder is opened
 * before the run to plant it or after the run to read it. Fixed seeds let the tests expect
 * definite maps, tools and pages.
 */
#include "startup/Autoplay.h"

#include "data/UserData.h"
#include "scenes/GameInterface.h"
#include "scenes/GameScenes.h"
#include "startup/GameEvents.h"
#include "support/EngineFixture.h"
#include "support/FaultyVfs.h"
#include "support/RunProgram.h"

#include <engine/core/Engine.h>
#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::TempDir;

// The arguments travel as one string, so a caller has to pass the folder through ShellQuote, or a
// blank in its path would split it in two.
testsupport::ProgramRun RunSnubble(const std::string& args) {
    return testsupport::RunProgram(SNUBBLE_BINARY_PATH, args, false);
}

// Searching backwards from position 0 can match only at the start of a line, so "page UIHome" is
// dropped for the prefix "level " and a "level " in the middle of a line does not count. The kept
// lines have lost their newline.
std::vector<std::string> Lines(const std::string& text, const std::string& prefix = "") {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

// Opens the same prefs.db the program uses in that folder. Each caller asserts the result, because
// a failed open is seen only as a null store.
std::unique_ptr<engine::PreferenceStore> OpenStore(const TempDir& dir) {
    return engine::PreferenceStore::Open(dir.Path() / "prefs.db").store;
}

}  // namespace

TEST(AutoplayProgram, WinsThreeLevelsFromAnEmptyFolderAndBooksTheProgress) {
    TempDir dir;
    const testsupport::ProgramRun run = RunSnubble("--headless --autoplay 3 --seed 1 --data-dir " +
                                                   testsupport::ShellQuote(dir.Path().string()));
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = Lines(run.output, "level ");
    ASSERT_EQ(lines.size(), 3u) << run.output;
    // Only the beginnings are compared; they stop before the frame count, which may change without
    // making the level a different one.
    const char* starts[] = {"level 1 map 0 normal tools ThinSpin targets 2 frames ",
                            "level 2 map 0 normal tools ThinSpin targets 2 frames ",
                            "level 3 map 1 bonus tools ThinSpin targets 3 frames "};
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(lines[i].rfind(starts[i], 0), 0u);
        EXPECT_NE(lines[i].find(" haptics "), std::string::npos);
    }

    std::unique_ptr<engine::PreferenceStore> store = OpenStore(dir);
    ASSERT_TRUE(store);
    // Levels 1 and 2 belong to map 0 and level 3 is the first of map 1, so three wins leave last
    // level 3, map 1 and one level done in it. The default of -1 makes a key that was never
    // written fail.
    EXPECT_EQ(store->GetInt(UserData::LAST_LEVEL, -1), 3);
    EXPECT_EQ(store->GetInt(UserData::LAST_MAP, -1), 1);
    EXPECT_EQ(store->GetInt(UserData::LEVEL_INDEX, -1), 1);
}

TEST(AutoplayProgram, WinsTwentyFiveLevelsInWhichEveryToolKindIsPlayed) {
    TempDir dir;
    const testsupport::ProgramRun run = RunSnubble("--headless --autoplay 25 --seed 1 --data-dir " +
                                                   testsupport::ShellQuote(dir.Path().string()));
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = Lines(run.output, "level ");
    ASSERT_EQ(lines.size(), 25u) << run.output;
    std::set<std::string> played;
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(lines[i].rfind("level " + std::to_string(i + 1) + " map ", 0), 0u);
        EXPECT_EQ(lines[i].find(" lost"), std::string::npos);
        // " tools " is seven characters long, so + 7 lands on the first letter of the list, which
        // runs to the next blank.
        const size_t tools = lines[i].find(" tools ") + 7;
        std::string kinds = lines[i].substr(tools, lines[i].find(' ', tools) - tools);
        // Splits the list at its commas. "Strips,Vacuum" has 13 characters: the comma at 6 yields
        // "Strips" and start 7, then no comma is found, the end is taken as 13, "Vacuum" is added
        // and start 14 ends the loop. Without the min, npos + 1 would wrap to 0 and the loop would
        // never end.
        for (size_t start = 0; start <= kinds.size();) {
            const size_t comma = std::min(kinds.find(',', start), kinds.size());
            played.insert(kinds.substr(start, comma - start));
            start = comma + 1;
        }
    }
    // Equality works both ways: a kind that was never played fails, and so does a name outside
    // these five.
    EXPECT_EQ(played, (std::set<std::string>{"ThinSpin", "Strips", "Vacuum", "Shavers", "Tweezers"}));
    std::unique_ptr<engine::PreferenceStore> store = OpenStore(dir);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt(UserData::LAST_LEVEL, -1), 25);
}

TEST(AutoplayProgram, PlaysThroughTheHomeWinAndUnlockPagesAndNamesEachPage) {
    TempDir dir;
    const testsupport::ProgramRun run = RunSnubble("--headless --autoplay 6 --seed 1 --data-dir " +
                                                   testsupport::ShellQuote(dir.Path().string()));
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> lines = Lines(run.output);
    ASSERT_EQ(Lines(run.output, "level ").size(), 6u) << run.output;
    // Each level opens on the home page and ends on the win page; the fourth win completes the strips,
    // so the unlock page shows before the next home page.
    std::vector<std::string> pagesOfLevel;
    // A level line is printed before its win page, so a group holds what was shown since the
    // previous level line. The fifth group therefore starts after the fourth win and holds that
    // win page, the unlock page and the home page; pages after the sixth level line fall into no
    // group.
    std::vector<std::vector<std::string>> levels;
    for (const std::string& line : lines) {
        if (line.rfind("page ", 0) == 0) pagesOfLevel.push_back(line.substr(5));
        if (line.rfind("level ", 0) == 0) {
            levels.push_back(pagesOfLevel);
            pagesOfLevel.clear();
        }
    }
    ASSERT_EQ(levels.size(), 6u);
    for (size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(i + 1);
        ASSERT_FALSE(levels[i].empty()) << run.output;
        EXPECT_EQ(levels[i].back(), "UIHome");  // the level's own start
    }
    const std::string all = run.output;
    EXPECT_NE(all.find("page UIWinNew"), std::string::npos) << all;
    EXPECT_NE(all.find("page UIShowUnlockTool"), std::string::npos) << all;
    std::unique_ptr<engine::PreferenceStore> store = OpenStore(dir);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt(UserData::LAST_LEVEL, -1), 6);
}

TEST(AutoplayProgram, EndsOnTheLastLevelsWinPageOnceItOffersToGoOn) {
    struct Case {
        int levels;
        std::vector<std::string> pagesAfterLastLevel;
    };
    // The fourth win completes the strips: the unlock page opens over the win page and is closed first.
    const Case cases[] = {{1, {"page UIWinNew"}}, {4, {"page UIWinNew", "page UIShowUnlockTool"}}};
    // Each case gets a new folder, so that four wins are counted from the start and not on top of
    // the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        TempDir dir;
        const testsupport::ProgramRun run =
            RunSnubble("--headless --seed 1 --autoplay " + std::to_string(c.levels) + " --data-dir " +
                       testsupport::ShellQuote(dir.Path().string()));
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<std::string> lines = Lines(run.output);
        const auto last = std::find_if(lines.rbegin(), lines.rend(),
                                       [](const std::string& line) { return line.rfind("level ", 0) == 0; });
        ASSERT_NE(last, lines.rend()) << run.output;
        // The distance from rbegin is the number of lines printed after the last level line. With
        // two pages after it the distance is 2, and the range is the last two lines, which must
        // match in number and order.
        EXPECT_EQ(std::vector<std::string>(lines.end() - (last - lines.rbegin()), lines.end()),
                  c.pagesAfterLastLevel)
            << run.output;
    }
}

// A map id stored at the end of int is read as the last map the game counts to: the run starts at once and
// plays on from there (the coreutils timeout ends a run that hangs instead).
TEST(AutoplayProgram, AMapIdStoredAtTheEndOfIntIsPlayedAsTheLastMapWithoutDelay) {
    TempDir dir;
    {
        // The inner block closes the store before the program opens the same file.
        std::unique_ptr<engine::PreferenceStore> store = OpenStore(dir);
        ASSERT_TRUE(store);
        store->SetInt(UserData::LAST_MAP, INT_MAX);
    }
    // Goes past RunSnubble because timeout has to stand in front of the binary. A killed run ends
    // with a failing status, which the next check reports together with the output.
    const testsupport::ProgramRun run = testsupport::RunProgram(
        "timeout -s KILL 60 " + testsupport::ShellQuote(SNUBBLE_BINARY_PATH),
        "--headless --autoplay 3 --seed 1 --data-dir " + testsupport::ShellQuote(dir.Path().string()), false);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = Lines(run.output, "level ");
    ASSERT_EQ(lines.size(), 3u) << run.output;
    // The closing blank belongs to the comparison: without it a longer number that starts with the
    // same digits would pass too.
    const std::string map = " map " + std::to_string(UserData::MAX_COUNTER) + " ";
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(lines[i].rfind("level " + std::to_string(i + 1) + map, 0), 0u);
    }
    std::unique_ptr<engine::PreferenceStore> store = OpenStore(dir);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt(UserData::LAST_LEVEL, -1), 3);
    EXPECT_EQ(store->GetInt(UserData::LEVEL_INDEX, -1), 3);  // the last map has five levels
}

TEST(AutoplayProgram, TheSameSeedPlaysTheSameLevelsFrameForFrame) {
    // Two folders, since a second run in the first folder would go on from the saved progress and
    // play other levels.
    TempDir first, second;
    const auto run = [](const TempDir& dir) {
        return RunSnubble("--headless --autoplay 2 --seed 7 --data-dir " +
                          testsupport::ShellQuote(dir.Path().string()));
    };
    const testsupport::ProgramRun a = run(first);
    const testsupport::ProgramRun b = run(second);
    EXPECT_EQ(a.status, 0) << a.output;
    // The whole output is compared, frame counts included, so nothing the program prints may
    // depend on the folder or on the clock.
    EXPECT_EQ(a.output, b.output);
}

// Each case plants its progress, runs the program and looks at the last line only: it must come
// from the bot and name the reason. A lastLevel of 0 plants nothing and leaves the folder empty.
TEST(AutoplayProgram, StopsWithOneLineAndAFailingStatusWhenItCannotGoOn) {
    struct Case {
        const char* name;
        int lastLevel;  // progress stored before the run
        std::string args;
        int status;
        const char* lastLineMentions;
    };
    const Case cases[] = {
        {"the frame budget", 0, "--autoplay 3 --frames 100", Autoplay::STATUS_FAILED, "--frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.lastLevel > 0) {
            std::unique_ptr<engine::PreferenceStore> store = OpenStore(dir);
            ASSERT_TRUE(store);
            store->SetInt(UserData::LAST_LEVEL, c.lastLevel);
        }
        const testsupport::ProgramRun run = RunSnubble("--headless --seed 3 " + c.args + " --data-dir " +
                                                       testsupport::ShellQuote(dir.Path().string()));
        EXPECT_EQ(run.status, c.status) << run.output;
        const std::vector<std::string> lines = Lines(run.output);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("autoplay: ", 0), 0u) << lines.back();
        EXPECT_NE(lines.back().find(c.lastLineMentions), std::string::npos) << lines.back();
    }
}

// No scene is registered or loaded, so the bot waits for a level that cannot come.
TEST(Autoplay, GivesUpWhenNoLevelEverStarts) {
    engine::Engine engine;
    engine::ScriptedInput pointer;
    engine.SetInputSource(&pointer);
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    Autoplay bot(pointer, 1, log);
    // The bound is inclusive: the bot gets MAX_WAIT_FRAMES + 1 turns, one more than the limit,
    // before the test calls it stuck.
    for (int frame = 0; frame <= Autoplay::MAX_WAIT_FRAMES && !bot.Finished(); ++frame) {
        bot.BeforeFrame();
        engine.RunFrame(testsupport::FRAME);
    }
    std::fclose(log);
    EXPECT_TRUE(bot.Finished());
    EXPECT_EQ(bot.ExitStatus(), Autoplay::STATUS_FAILED);
    EXPECT_EQ(bot.LevelsWon(), 0);
}

// The disk fills up while a level is played: the win is not kept, and the bot says so and stops with its
// own status instead of printing wins nobody has.
TEST(Autoplay, AWinTheStoreRefusesEndsTheRunAsNotSaved) {
    // Declared first and so destroyed last, after the folder and the stores that are opened while
    // it stands.
    testsupport::FaultyVfsScope disk;
    TempDir dir;
    engine::PreferenceStore::OpenOptions faulty;
    faulty.vfs = testsupport::FaultyVfs::NAME;
    std::unique_ptr<engine::PreferenceStore> store =
        engine::PreferenceStore::Open(dir.Path() / "prefs.db", faulty).store;
    ASSERT_TRUE(store);
    engine::Prefs::Install(store.get());
    UserData::Init();
    {
        GameEvents events;  // outlives the engine
        engine::Engine engine;
        engine::ScriptedInput pointer;
        engine.SetInputSource(&pointer);
        std::FILE* log = std::tmpfile();
        ASSERT_NE(log, nullptr);
        Autoplay bot(pointer, 3, log);
        RegisterGameScenes(events);
        engine::SceneManager::LoadScene(FIRST_SCENE);
        // Makes the switch happen once, on the first check after win one is counted. That win is
        // already booked by then, and the second level is the one that ends on a full disk.
        bool filled = false;
        for (int frame = 0; frame < 60 * 120 && !bot.Finished(); ++frame) {
            if (!filled && bot.LevelsWon() == 1) {
                testsupport::FaultyVfs::SetMode(testsupport::FaultyVfs::Mode::DiskFull);
                filled = true;
            }
            bot.BeforeFrame();
            engine.RunFrame(testsupport::FRAME);
        }
        // The disk works again before the engine and the store close. The check at the end still
        // finds level 1, so the refused win is not written later either.
        testsupport::FaultyVfs::Reset();
        // A stream that was written to has to be repositioned before it is read, and the reading
        // must begin at the first line.
        std::rewind(log);
        std::string output;
        // c is an int so that EOF stays distinct from a byte of 255.
        for (int c; (c = std::fgetc(log)) != EOF;) output += static_cast<char>(c);
        std::fclose(log);
        EXPECT_TRUE(bot.Finished());
        EXPECT_EQ(bot.ExitStatus(), Autoplay::STATUS_NOT_SAVED) << output;
        EXPECT_EQ(bot.LevelsWon(), 1) << output;
        const std::vector<std::string> levels = Lines(output, "level ");
        // Both levels are reported, but only the first counts as won: the second line carries the
        // note that it was not saved.
        ASSERT_EQ(levels.size(), 2u) << output;
        EXPECT_EQ(levels[0].find("not saved"), std::string::npos);
        EXPECT_NE(levels[1].find(" not saved"), std::string::npos);
    }
    EXPECT_GT(store->FailedWrites(), 0u);
    // The global pointer is cleared before the store it points to is destroyed.
    engine::Prefs::Install(nullptr);
    UserData::ResetCache();
    store.reset();
    // Opened afresh without the faulty VFS, so the value comes from the file and not from anything
    // the first store held in memory.
    std::unique_ptr<engine::PreferenceStore> kept = OpenStore(dir);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->GetInt(UserData::LAST_LEVEL, -1), 1);
}
