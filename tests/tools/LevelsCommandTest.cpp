/*
 * Runs the snubble-tool program on a temporary data folder and checks the level composition it
 * prints for ranges of numbers, and the next level it draws from stored progress. Expected lines
 * are partly fixed text and partly computed here with Randomizer. Tests that need progress write
 * it to prefs.db and close the store before they start the tool, so it reaches the tool through
 * that file alone. Refused arguments must give status 2 and a single line of error.
 */
#include "data/UserData.h"
#include "gameplay/Randomizer.h"
#include "support/RunProgram.h"

#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::ProgramRun;
using testsupport::ShellQuote;

// snubble-tool with a fresh data folder.
class LevelsCommand : public ::testing::Test {
protected:
    // Tests that compare output exactly pass false for mergeErrors, so that text on standard error
    // cannot mix into the lines they check.
    ProgramRun Tool(const std::string& args, bool mergeErrors = true) {
        return testsupport::RunProgram(SNUBBLE_TOOL_PATH,
                                       "--data-dir " + ShellQuote(m_folder.Path().string()) + " " + args,
                                       mergeErrors, m_folder.Path().string() + "/stderr.txt");
    }

    // Writes progress into the folder's store the way the game books it.
    void StoreProgress(int map, int index, int levelsWon) {
        // The store is closed when this method returns, so the tool started afterwards finds the
        // file written and not held open by the test.
        std::unique_ptr<engine::PreferenceStore> store =
            engine::PreferenceStore::Open(m_folder.Path() / "prefs.db").store;
        ASSERT_TRUE(store);
        store->SetInt(UserData::LAST_MAP, map);
        store->SetInt(UserData::LEVEL_INDEX, index);
        // LAST_LEVEL takes the number of levels won over all maps, not a position within the map.
        store->SetInt(UserData::LAST_LEVEL, levelsWon);
    }

    testsupport::TempDir m_folder;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST_F(LevelsCommand, LevelsListEachMapsLevelKindsInSequenceOrder) {
    const ProgramRun run = Tool("levels 0-3", false);
    EXPECT_EQ(run.status, 0);
    // Each line is the map, its number of levels, then one kind per level: map 2 has 5 levels, and
    // its first is the boss.
    EXPECT_EQ(run.output, "0 2 normal normal\n"
                          "1 3 bonus normal normal\n"
                          "2 5 boss normal normal bonus normal\n"
                          "3 3 normal boss normal\n");
}

TEST_F(LevelsCommand, LevelsFromALaterMapAgreeWithTheGamesOwnKindRules) {
    const ProgramRun run = Tool("levels 40-45", false);
    ASSERT_EQ(run.status, 0);
    const std::vector<std::string> lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 6u);
    for (int map = 40; map <= 45; ++map) {
        std::string expected = std::to_string(map) + " " + std::to_string(Randomizer::GetLevelNumber(map));
        for (int index = 0; index < Randomizer::GetLevelNumber(map); ++index) {
            // Boss is asked before bonus, so a level to which both rules applied would be expected
            // as a boss.
            expected += Randomizer::IsBossLevel(map, index)    ? " boss"
                        : Randomizer::IsBonusLevel(map, index) ? " bonus"
                                                               : " normal";
        }
        EXPECT_EQ(lines[static_cast<size_t>(map - 40)], expected);
    }
}

TEST_F(LevelsCommand, TasksAndTargetsPrintOneLinePerValueOfTheRange) {
    EXPECT_EQ(Tool("tasks 0-10", false).output, "0 1\n1 1\n2 2\n3 1\n4 1\n5 2\n6 1\n7 1\n8 2\n9 1\n10 2\n");
    EXPECT_EQ(Tool("targets 0-7", false).output, "0 2\n1 3\n2 3\n3 4\n4 3\n5 5\n6 3\n7 5\n");
    // A range includes both ends, so equal ends are valid and give one line.
    EXPECT_EQ(Tool("targets 5-5", false).output, "5 5\n");
}

TEST_F(LevelsCommand, BadRangesExitWithTwoAndOneLineOnStandardError) {
    // The bounds must be plain decimal numbers joined by a dash in a single argument. Backwards,
    // open, negative, hexadecimal and too large ranges are refused, as is a negative seed.
    const char* cases[] = {"levels 9-3",      "tasks x",    "targets",           "levels 1-2 3-4",
                           "tasks -1-3",      "levels 3",   "targets 1-",        "tasks 0-1000001",
                           "levels 0x1-2",    "tasks 1- 2", "next-level --seed", "next-level --seed -4",
                           "next-level extra"};
    for (const char* args : cases) {
        SCOPED_TRACE(args);
        const ProgramRun run = Tool(args, false);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, "") << "nothing on standard output";
        // The second run merges both streams. As the first showed standard output to be empty, the
        // one line counted here comes from standard error.
        const ProgramRun merged = Tool(args);
        EXPECT_EQ(Lines(merged.output).size(), 1u) << merged.output;
    }
}

TEST_F(LevelsCommand, NextLevelFromAnEmptyStoreIsTheThinPinWithTheFirstMapsTargets) {
    // Nothing is stored first, so the tool starts from its defaults. The 2 agrees with `targets
    // 0`, and the single line with `tasks 0`, which gives 1.
    const ProgramRun run = Tool("next-level --seed 7", false);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "ThinSpin 2\n");
}

TEST_F(LevelsCommand, NextLevelReadsTheStoredProgress) {
    struct Case {
        int map;
        int index;
        int levelsWon;
        std::set<std::string> possible;  // every output the composition allows there
    };
    // The map sets the targets and the levels won set the tasks. In the third case map 2 gives 3
    // targets and 5 levels won give 2 tasks; with two tools unlocked both are drawn, in one fixed
    // order, so a single output is possible. Tools without a target count print a dash.
    const Case cases[] = {
        {1, 1, 3, {"ThinSpin 3\n"}},            // map 1: 3 targets, one task
        {2, 0, 4, {"Strips -\n"}},              // the pore strips unlock here
        {2, 3, 5, {"ThinSpin 3\nStrips -\n"}},  // two tasks, two tools unlocked
        {5, 2, 20, {"ThinSpin 5\n", "Strips -\n", "Vacuum -\n", "Shavers -\n", "Tweezers 5\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levelsWon);
        StoreProgress(c.map, c.index, c.levelsWon);
        std::set<std::string> seen;
        for (int seed = 0; seed < 12; ++seed) {
            const ProgramRun run = Tool("next-level --seed " + std::to_string(seed), false);
            ASSERT_EQ(run.status, 0);
            EXPECT_TRUE(c.possible.contains(run.output)) << run.output;
            seen.insert(run.output);
            // The repeat uses the `--seed=N` spelling, so this also checks that both spellings are
            // read alike.
            EXPECT_EQ(Tool("next-level --seed=" + std::to_string(seed), false).output, run.output)
                << "the same seed gives the same level";
        }
        // Where just one output is possible, the seeds cannot differ, so variety is asked only of
        // the larger sets.
        if (c.possible.size() > 1) {
            EXPECT_GT(seen.size(), 1u) << "different seeds give different tools";
        }
    }
}
