/*
 * Checks how stored progress becomes a level: its counts of levels, targets and tasks, its kind,
 * its tools and the template the loader creates. Tests of plain arithmetic call Randomizer
 * directly, while tests that depend on progress write it through UserData into a temporary
 * preference store first. Tool tests fill a manager's unlock table, set the number of levels won,
 * seed the random source and only then ask for tasks. The loading tests run engine frames and
 * inspect the resulting scene. The installed store, UserData's cache and the loaded level outlive
 * a single test, so the fixtures clear them on the way out.
 */
#include "data/UserData.h"
#include "gameplay/LevelLoader.h"
#include "gameplay/Randomizer.h"
#include "gameplay/ResourcesManager.h"
#include "gameplay/ToolEntity.h"
#include "gameplay/ToolUnlockTable.h"
#include "support/EngineFixture.h"
#include "support/LoaderRig.h"
#include "support/RunProgram.h"

#include <engine/core/Engine.h>
#include <engine/core/Random.h>
#include <engine/core/Scene.h>
#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Tool = ToolEntity::Tool;
using ToolUnlock = ToolEntity::ToolUnlock;
using Kind = Randomizer::LevelKind;
using Tools = std::vector<Tool>;

// A real preference store in a fresh folder, installed for the test, with UserData's copies forgotten.
class StoreTest : public ::testing::Test {
protected:
    // Install gets a raw pointer, so ownership stays with m_store and the store has to outlive its
    // installation.
    StoreTest() {
        m_store = engine::PreferenceStore::Open(m_folder.Path() / "prefs.db").store;
        engine::Prefs::Install(m_store.get());
        UserData::Init();
    }
    // The body runs before the members are destroyed, so the store is uninstalled while it still
    // exists and no pointer to a dead store stays behind. Dropping the cache keeps one test's
    // progress out of the next, and Reseed ends the fixed seeds that the tool tests set.
    ~StoreTest() override {
        engine::Prefs::Install(nullptr);
        UserData::ResetCache();
        engine::Random::Reseed();
    }

    // Where the player stands: map id, level within the map, levels won.
    static void Progress(int map, int index, int levelsWon) {
        // The three values are independent: map and index choose the level's place and kind, while
        // levels won drives task counts and tool unlocks. Tests may therefore combine values that
        // ordinary play would not produce together.
        UserData::SetLastMapID(map);
        UserData::SetLevelIndex(index);
        UserData::SetLastLevel(levelsWon);
    }

    // Declared before m_store, so it is destroyed after it: the store is gone before the folder
    // that holds its file.
    testsupport::TempDir m_folder;
    std::unique_ptr<engine::PreferenceStore> m_store;
};

// The unlock table of ResourcesManager built from (tool, unlock level, weight) rows.
struct Row {
    Tool tool;
    int unlockLevel;
    // Rows that leave the weight out all weigh the same in a random draw.
    float weight = 1;
};
// Replaces the manager's whole table and keeps the order of the rows, which GetPrevTool and the
// progress calculation depend on. Growing the vector can move its elements, so pointers to rows
// may be taken only after this returns.
ResourcesManager& Table(ResourcesManager& manager, const std::vector<Row>& rows) {
    manager.m_toolUnlocks.clear();
    for (const Row& row : rows) {
        manager.m_toolUnlocks.push_back(
            {ToolEntity::ToolName(row.tool), row.tool, row.unlockLevel, "", "", row.weight});
    }
    return manager;
}

// Joins the names in list order, so thin pin followed by strips gives "[ThinSpin,Strips]" and an
// empty list gives "[]". Tests that compare these texts therefore check the order of the tools as
// well as the choice.
std::string Describe(const Tools& tools) {
    std::string text;
    for (Tool tool : tools) text += std::string(text.empty() ? "" : ",") + ToolEntity::ToolName(tool);
    return "[" + text + "]";
}

using Composition = StoreTest;
using ToolUnlocks = StoreTest;
using NextLevelTools = StoreTest;

}  // namespace

// The first thirteen maps are compared value by value; beyond them only the range from two to five
// is required.
TEST(Randomizer, LevelsPerMapFollowTheTuningTableAndStayBetweenTwoAndFive) {
    const int expected[] = {2, 3, 5, 3, 5, 4, 4, 5, 3, 5, 4, 5, 5};
    for (int map = 0; map < 13; ++map) {
        SCOPED_TRACE(map);
        EXPECT_EQ(Randomizer::GetLevelNumber(map), expected[map]);
    }
    for (int map = 0; map <= 200000; ++map) {
        const int levels = Randomizer::GetLevelNumber(map);
        // FAIL leaves the test at once, so a broken rule reports its first bad map instead of up
        // to 200001 of them.
        if (levels < 2 || levels > 5) FAIL() << "map " << map << " has " << levels << " levels";
    }
}

// Both functions are given explicit arguments here, so no preference store is needed. Later tests
// rely on these values, for example two tasks at level counts 2 and 5, and one task at 6.
TEST(Randomizer, TasksPerLevelAndTargetsPerMapFollowTheTuningTables) {
    const int tasks[] = {1, 1, 2, 1, 1, 2, 1, 1, 2, 1, 2};
    for (int lvl = 0; lvl <= 10; ++lvl) {
        SCOPED_TRACE(lvl);
        EXPECT_EQ(Randomizer::GetTaskNumber(lvl), tasks[lvl]);
    }
    const int targets[] = {2, 3, 3, 4, 3, 5, 3, 5};
    for (int map = 0; map <= 7; ++map) {
        SCOPED_TRACE(map);
        EXPECT_EQ(Randomizer::GetAcneNumber(map), targets[map]);
    }
}

// The place of a level in the whole sequence, found without walking every map below it, is exactly what
// that walk gives, for every map id the progress store can be read as, and it costs nothing at the end of
// int.
TEST(Randomizer, TheLevelPlaceWithoutAWalkMatchesTheWalkOverEveryEarlierMap) {
    long long walked = 0;  // levels on the maps below `map`, added one map at a time
    // Runs one map past MAX_COUNTER so that the step after the largest stored id is compared too.
    for (int map = 0; map <= UserData::MAX_COUNTER + 1; ++map) {
        if (map <= 2000) {
            // Index 4 lies past the end of short maps, and the place is still plain addition: map
            // 0 has two levels, yet index 4 gives 0 + 4 + 1 = 5.
            for (int index : {0, 1, 4}) {
                if (Randomizer::GetLevelIndex(map, index) != walked + index + 1)
                    FAIL() << "map " << map << " index " << index;
            }
        }
        // Compared before this map's own levels are added, because walked must hold only the maps
        // below it. With 2, 3 and 5 levels on maps 0 to 2, it is 0, 2, 5 and then 10 for map 3.
        if (Randomizer::LevelsBeforeMap(map) != walked) FAIL() << "map " << map << ": " << walked;
        walked += Randomizer::GetLevelNumber(map);
    }
    // Far past the largest stored id every map still has five levels, and the place saturates at the top of
    // int instead of wrapping.
    for (int map = INT_MAX - 1000; map < INT_MAX; ++map) ASSERT_EQ(Randomizer::GetLevelNumber(map), 5) << map;
    // From MAX_COUNTER upward each map adds five levels, so the total is a straight line from
    // there. 5LL makes the product a long long, since in int it could overflow.
    EXPECT_EQ(Randomizer::LevelsBeforeMap(INT_MAX),
              Randomizer::LevelsBeforeMap(UserData::MAX_COUNTER) + 5LL * (INT_MAX - UserData::MAX_COUNTER));
    // LevelsBeforeMap returns the full wide total, while GetLevelIndex returns an int and
    // therefore has to clamp it.
    EXPECT_EQ(Randomizer::GetLevelIndex(INT_MAX, 0), INT_MAX);
    // The sum below a negative id is 0, which leaves 0 + 2 + 1 = 3.
    EXPECT_EQ(Randomizer::GetLevelIndex(-7, 2), 3);  // no maps below a negative id
}

TEST(Randomizer, DamagedNegativeIdsStillGiveAPlayableLevel) {
    // The last id is INT_MIN. It is written as a subtraction because 2147483648 does not fit an
    // int literal, and the list needs elements of one type.
    for (int id : {-2, -3, -1000, -2147483647 - 1}) {
        SCOPED_TRACE(id);
        EXPECT_GE(Randomizer::GetLevelNumber(id), 1);
        EXPECT_LE(Randomizer::GetLevelNumber(id), 5);
        EXPECT_EQ(Randomizer::GetAcneNumber(id), Randomizer::GetAcneNumber(0));
    }
}

// Positions count from 1 across all maps. A multiple of six is a boss level and any other multiple
// of three is a bonus level, so position 6 is a boss and never also a bonus. Map 2 starts at
// position 6 after 2 + 3 levels, which makes its index 0 the boss and its index 3, at position 9,
// the bonus.
TEST_F(Composition, KindsFallOnEveryThirdAndSixthLevelOfTheWholeSequence) {
    struct Case {
        int map;
        std::vector<Kind> kinds;
        // One-based place of the map's first level in the whole sequence; index i on the map is at
        // firstPosition + i.
        int firstPosition;
    };
    const Case cases[] = {
        {0, {Kind::Normal, Kind::Normal}, 1},
        {1, {Kind::Bonus, Kind::Normal, Kind::Normal}, 3},
        {2, {Kind::Boss, Kind::Normal, Kind::Normal, Kind::Bonus, Kind::Normal}, 6},
        {3, {Kind::Normal, Kind::Boss, Kind::Normal}, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        // Fatal on purpose: with another level count the kinds listed below would no longer line
        // up with the indexes.
        ASSERT_EQ(Randomizer::GetLevelNumber(c.map), static_cast<int>(c.kinds.size()));
        for (int index = 0; index < static_cast<int>(c.kinds.size()); ++index) {
            SCOPED_TRACE(index);
            EXPECT_EQ(Randomizer::GetLevelIndex(c.map, index), c.firstPosition + index);
            EXPECT_EQ(Randomizer::GetLevelKind(c.map, index), c.kinds[static_cast<size_t>(index)]);
            EXPECT_EQ(Randomizer::IsBossLevel(c.map, index),
                      c.kinds[static_cast<size_t>(index)] == Kind::Boss);
            EXPECT_EQ(Randomizer::IsBonusLevel(c.map, index),
                      c.kinds[static_cast<size_t>(index)] == Kind::Bonus);
            // The current level, read from the store, answers the same.
            Progress(c.map, index, 0);
            EXPECT_EQ(Randomizer::GetLevelIndex(Randomizer::CURRENT, Randomizer::CURRENT),
                      c.firstPosition + index);
            EXPECT_EQ(Randomizer::GetLevelKind(Randomizer::CURRENT, Randomizer::CURRENT),
                      c.kinds[static_cast<size_t>(index)]);
        }
    }
}

// The stored map and level count differ each time, so reading the wrong one changes the answer.
// With map 5 and count 2, the targets are 5 by map but would be 3 by count.
TEST_F(Composition, CurrentMeansTheStoredMapForLevelsAndTargetsAndTheLevelCountForTasks) {
    Progress(5, 0, 2);  // map 5: 4 levels, 5 targets; level count 2: two tasks
    EXPECT_EQ(Randomizer::GetLevelNumber(Randomizer::CURRENT), 4);
    EXPECT_EQ(Randomizer::GetAcneNumber(Randomizer::CURRENT), 5) << "the map id, not the level count";
    EXPECT_EQ(Randomizer::GetTaskNumber(Randomizer::CURRENT), 2);
    Progress(2, 0, 5);  // map 2: 5 levels, 3 targets; level count 5: two tasks
    EXPECT_EQ(Randomizer::GetLevelNumber(Randomizer::CURRENT), 5);
    EXPECT_EQ(Randomizer::GetAcneNumber(Randomizer::CURRENT), 3);
    Progress(2, 0, 6);
    // Count 6 gives one task, whereas the map id 2 would give two, so this tells the two sources
    // apart.
    EXPECT_EQ(Randomizer::GetTaskNumber(Randomizer::CURRENT), 1);
}

// The draw r is reduced by each row's weight in turn, and the row that brings it to zero or below
// is taken. With weights 1 and 3, a draw of 1.0 still belongs to the first row, 1.01 passes to the
// second, and 4.0 is the last value that finds a row. A draw above the total weight gives nullptr.
TEST(Randomizer, TheWeightedWalkStopsAtTheFirstRowThatUsesUpTheDraw) {
    const ToolUnlock light{"a", Tool::ThinSpin, 0, "", "", 1};
    const ToolUnlock heavy{"b", Tool::Strips, 0, "", "", 3};
    const Randomizer::ToolUnlockList list = {&light, &heavy};
    struct Case {
        float r;
        const ToolUnlock* picked;
    };
    const Case cases[] = {{0.0f, &light}, {1.0f, &light}, {1.01f, &heavy},
                          {2.5f, &heavy}, {4.0f, &heavy}, {4.5f, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        EXPECT_EQ(Randomizer::PickByWeight(list, c.r), c.picked);
    }
}

TEST(Randomizer, RandomToolsComeInProportionToTheirWeights) {
    const ToolUnlock light{"a", Tool::ThinSpin, 0, "", "", 1};
    const ToolUnlock heavy{"b", Tool::Strips, 0, "", "", 3};
    // A fixed seed makes the 4000 draws the same in every run, so the tolerance cannot fail by
    // chance from one run to the next.
    engine::Random::Seed(11);
    int heavyPicks = 0;
    const int draws = 4000;
    // The returned pointer is compared by address: the picker hands back the row it was given, not
    // a copy. Each comparison adds 0 or 1.
    for (int i = 0; i < draws; ++i) heavyPicks += Randomizer::GetRandomTool({&light, &heavy}) == &heavy;
    // This test does not use StoreTest, whose destructor would reseed, so it has to end the fixed
    // seed itself.
    engine::Random::Reseed();
    // Weight 3 out of a total of 4 predicts 3000 heavy picks, and 200 either way is accepted.
    EXPECT_NEAR(heavyPicks, draws * 3 / 4, draws / 20);
    EXPECT_EQ(Randomizer::GetRandomTool({}), nullptr);
    EXPECT_EQ(Randomizer::GetRandomTool({&light}), &light);
}

// Each of the three excluded pairs appears in both directions, because the tool being added and
// the tools already there are separate arguments. The case with thin pin and strips shows that the
// whole current list counts, not just its first entry.
TEST(ToolUnlockRules, StripsVacuumAndShaversNeverShareALevelAndNoKindComesTwice) {
    struct Case {
        Tool task;
        Tools current;
        bool accepted;
    };
    const Case cases[] = {
        {Tool::Strips, {Tool::ThinSpin}, true},
        {Tool::Shavers, {Tool::ThinSpin, Tool::Strips}, false},
        {Tool::ThinSpin, {Tool::ThinSpin}, false},
        {Tool::Tweezers, {Tool::Tweezers}, false},
        {Tool::Strips, {Tool::Vacuum}, false},
        {Tool::Strips, {Tool::Shavers}, false},
        {Tool::Vacuum, {Tool::Strips}, false},
        {Tool::Vacuum, {Tool::Shavers}, false},
        {Tool::Shavers, {Tool::Vacuum}, false},
        {Tool::Vacuum, {Tool::Tweezers}, true},
        {Tool::Shavers, {}, true},
        {Tool::ThinSpin, {Tool::Strips, Tool::Tweezers}, true},
        {Tool::Tweezers, {Tool::ThinSpin, Tool::Vacuum}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ToolEntity::ToolName(c.task)) + " to " + Describe(c.current));
        EXPECT_EQ(ToolUnlock::CanAddToLevel(c.task, c.current), c.accepted);
    }
}

// Progress toward a tool runs from the previous row's unlock level to its own. With rows at 0, 4
// and 10 and seven levels won, strips are complete and the vacuum stands at (7 - 4) / (10 - 4) =
// 0.5. Before the previous row is reached the result stays at 0, and after the tool's own level it
// stays at 1.
TEST_F(ToolUnlocks, TheNextToolAndTheProgressTowardItFollowTheLevelCount) {
    ResourcesManager manager;
    Table(manager, {{Tool::ThinSpin, 0}, {Tool::Strips, 4}, {Tool::Vacuum, 10}});
    // These point into the manager's vector, so the table must not change for the rest of the
    // test.
    const ToolUnlock* strips = &manager.m_toolUnlocks[1];
    const ToolUnlock* vacuum = &manager.m_toolUnlocks[2];
    struct Case {
        int levelsWon;
        size_t unlocked;
        // The first row still locked, or nullptr once the whole table is unlocked.
        const ToolUnlock* next;
        float stripsProgress;
        float vacuumProgress;
    };
    const Case cases[] = {
        {0, 1, strips, 0.0f, 0.0f},   {1, 1, strips, 0.25f, 0.0f}, {3, 1, strips, 0.75f, 0.0f},
        {4, 2, vacuum, 1.0f, 0.0f},   {7, 2, vacuum, 1.0f, 0.5f},  {9, 2, vacuum, 1.0f, 5.0f / 6.0f},
        {10, 3, nullptr, 1.0f, 1.0f}, {-3, 1, strips, 0.0f, 0.0f},  // a damaged negative count is read as no
                                                                    // level won
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levelsWon);
        UserData::SetLastLevel(c.levelsWon);
        EXPECT_EQ(manager.GetUnlockedList().size(), c.unlocked);
        EXPECT_EQ(manager.GetCurrUnlockTool(), c.next);
        EXPECT_FLOAT_EQ(manager.GetPercentage(strips), c.stripsProgress);
        EXPECT_FLOAT_EQ(manager.GetPercentage(vacuum), c.vacuumProgress);
        EXPECT_EQ(manager.IsToolUnlocked(Tool::Vacuum), c.levelsWon >= 10);
        // True only when the count equals the unlock level exactly; the row reads the count from
        // UserData itself.
        EXPECT_EQ(vacuum->IsJustUnlocked(), c.levelsWon == 10);
    }
    EXPECT_FALSE(manager.IsToolUnlocked(Tool::Shavers)) << "a kind without a row is never unlocked";
    EXPECT_EQ(manager.GetToolData(Tool::Shavers), nullptr);
    EXPECT_EQ(manager.GetToolData(Tool::Strips), strips);
}

// GetPrevTool compares addresses, so an equal copy of a row is not found. It returns nullptr both
// for the first row and for a stranger, and the progress calculation then starts from level 0.
TEST_F(ToolUnlocks, ThePreviousToolIsFoundByIdentityInTableOrder) {
    ResourcesManager manager;
    Table(manager, {{Tool::ThinSpin, 0}, {Tool::Strips, 4}, {Tool::Vacuum, 10}});
    const ToolUnlock copyOfStrips = manager.m_toolUnlocks[1];
    EXPECT_EQ(manager.GetPrevTool(&manager.m_toolUnlocks[2]), &manager.m_toolUnlocks[1]);
    EXPECT_EQ(manager.GetPrevTool(&manager.m_toolUnlocks[1]), &manager.m_toolUnlocks[0]);
    EXPECT_EQ(manager.GetPrevTool(&manager.m_toolUnlocks[0]), nullptr);
    EXPECT_EQ(manager.GetPrevTool(&copyOfStrips), nullptr);
    // A row that is not in the table counts from level 0.
    UserData::SetLastLevel(2);
    // The copy keeps its unlock level of 4, so two levels won give 2 / 4 = 0.5.
    EXPECT_FLOAT_EQ(manager.GetPercentage(&copyOfStrips), 0.5f);
}

// The span between the two rows is 5 - 5 = 0, so a plain quotient would divide by zero. The result
// has to jump from 0 to 1 when level 5 is reached.
TEST_F(ToolUnlocks, TwoToolsUnlockingTogetherGiveNoProgressToTheSecondUntilThen) {
    ResourcesManager manager;
    Table(manager, {{Tool::ThinSpin, 0}, {Tool::Strips, 5}, {Tool::Vacuum, 5}});
    UserData::SetLastLevel(3);
    EXPECT_FLOAT_EQ(manager.GetPercentage(&manager.m_toolUnlocks[2]), 0.0f);
    UserData::SetLastLevel(5);
    EXPECT_FLOAT_EQ(manager.GetPercentage(&manager.m_toolUnlocks[2]), 1.0f);
}

// Checks the table that the game's own function makes, as opposed to the small hand-written tables
// of the other tests. Anyone retuning the unlock levels has to stay within these limits.
TEST(ToolUnlockTable, EveryToolArrivesOnceInOrderWithTheFirstThreeLevelsForTheThinPin) {
    const std::vector<ToolUnlock> table = MakeToolUnlockTable();
    // Together with the check that the kinds are all different, this size means that each kind
    // below Tool::Count has exactly one row. It is fatal because the lines below read the first,
    // second and last rows.
    ASSERT_EQ(table.size(), static_cast<size_t>(Tool::Count));
    EXPECT_EQ(table.front().m_tool, Tool::ThinSpin);
    EXPECT_EQ(table.front().m_unlockLevel, 0);
    // With level counts 0, 1 and 2 nothing but the first row can be unlocked.
    EXPECT_GE(table[1].m_unlockLevel, 3);
    EXPECT_LE(table.back().m_unlockLevel, 20);
    std::set<Tool> kinds;
    std::set<std::string> pictures;
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].m_name);
        kinds.insert(table[i].m_tool);
        pictures.insert(table[i].m_icon);
        pictures.insert(table[i].m_outLineSprite);
        EXPECT_GT(table[i].m_probability, 0.0f);
        EXPECT_FALSE(table[i].m_name.empty());
        if (i > 0) {
            // Strictly rising levels mean that no two tools are introduced by the same level.
            EXPECT_GT(table[i].m_unlockLevel, table[i - 1].m_unlockLevel);
            EXPECT_LE(table[i].m_unlockLevel - table[i - 1].m_unlockLevel, 6)
                << "a new tool every few levels";
        }
    }
    EXPECT_EQ(kinds.size(), table.size());
    // Icons and outlines go into one set, so a picture shared between rows, or used as both icon
    // and outline, makes the set too small.
    EXPECT_EQ(pictures.size(), 2 * table.size()) << "every icon and outline is its own picture";
}

// The introduction has priority over both the task count and the random draw, which is why the
// same single tool must come back for all twenty seeds.
TEST_F(NextLevelTools, ALevelThatUnlocksAToolIsPlayedWithThatToolAlone) {
    ResourcesManager manager;
    manager.m_toolUnlocks = MakeToolUnlockTable();
    for (const ToolUnlock& row : manager.m_toolUnlocks) {
        SCOPED_TRACE(row.m_name);
        for (uint64_t seed = 0; seed < 20; ++seed) {
            engine::Random::Seed(seed);
            UserData::SetLastLevel(row.m_unlockLevel);
            EXPECT_EQ(Randomizer::GetTasks(&manager), Tools{row.m_tool});
        }
    }
}

TEST_F(NextLevelTools, TheFirstThreeLevelsAreThinPinLevels) {
    ResourcesManager manager;
    manager.m_toolUnlocks = MakeToolUnlockTable();
    // Level count 2 would be due two tasks, but with a single tool unlocked the level shrinks to
    // one.
    for (int levelsWon = 0; levelsWon < 3; ++levelsWon) {
        SCOPED_TRACE(levelsWon);
        UserData::SetLastLevel(levelsWon);
        engine::Random::Seed(static_cast<uint64_t>(levelsWon));
        EXPECT_EQ(Randomizer::GetTasks(&manager), Tools{Tool::ThinSpin});
    }
    EXPECT_EQ(Randomizer::GetTasks(nullptr), Tools{Tool::ThinSpin}) << "without a manager";
}

// Walks level counts well past the last unlock, which is at 20 or earlier, and tries thirty seeds
// on each. The rules checked are the right number of tasks, unlocked tools only, at most one of
// the exclusive kinds, and an opener that is the thin pin or the tweezers.
TEST_F(NextLevelTools, EveryComposedLevelIsPlayableWithUnlockedToolsThatMayMeet) {
    ResourcesManager manager;
    manager.m_toolUnlocks = MakeToolUnlockTable();
    const std::set<Tool> exclusive = {Tool::Strips, Tool::Vacuum, Tool::Shavers};
    for (int levelsWon = 0; levelsWon <= 40; ++levelsWon) {
        UserData::SetLastLevel(levelsWon);
        const bool introduces = std::any_of(manager.m_toolUnlocks.begin(), manager.m_toolUnlocks.end(),
                                            [](const ToolUnlock& row) { return row.IsJustUnlocked(); });
        // One task when a tool is being introduced or when only one is unlocked, otherwise the
        // number from the tuning table.
        const size_t expectedTasks =
            introduces || manager.GetUnlockedList().size() == 1 ? 1 : Randomizer::GetTaskNumber(levelsWon);
        for (uint64_t seed = 0; seed < 30; ++seed) {
            engine::Random::Seed(seed);
            const Tools tools = Randomizer::GetTasks(&manager);
            SCOPED_TRACE("level count " + std::to_string(levelsWon) + ": " + Describe(tools));
            // Fatal so that the checks on the first and second tool below never index a list of
            // another size.
            ASSERT_EQ(tools.size(), expectedTasks);
            int exclusiveCount = 0;
            for (Tool tool : tools) {
                EXPECT_TRUE(manager.IsToolUnlocked(tool));
                exclusiveCount += exclusive.contains(tool);
            }
            EXPECT_LE(exclusiveCount, 1);
            if (tools.size() == 2) {
                EXPECT_NE(tools[0], tools[1]);
                EXPECT_TRUE(tools[0] == Tool::ThinSpin || tools[0] == Tool::Tweezers);
            }
        }
    }
}

// Two tools of the exclusive group are unlocked along with one opener. The thin pin has to come
// first, and the second tool may be strips or vacuum but never both.
TEST_F(NextLevelTools, TwoTasksWithThinPinStripsAndVacuumNeverPairStripsWithVacuum) {
    ResourcesManager manager;
    Table(manager, {{Tool::ThinSpin, 0},
                    {Tool::Strips, 1},
                    {Tool::Vacuum, 2},
                    {Tool::Tweezers, 100},
                    {Tool::Shavers, 100}});
    UserData::SetLastLevel(5);  // two tasks due, nothing unlocks here
    std::map<std::string, int> seen;
    for (uint64_t seed = 0; seed < 200; ++seed) {
        engine::Random::Seed(seed);
        ++seen[Describe(Randomizer::GetTasks(&manager))];
    }
    // Only the keys matter here. Since the texts keep the order, a pair led by strips or vacuum
    // would be rejected too.
    const std::map<std::string, int> allowed = {{"[ThinSpin,Strips]", 0}, {"[ThinSpin,Vacuum]", 0}};
    for (const auto& [tools, count] : seen) EXPECT_TRUE(allowed.contains(tools)) << tools;
    EXPECT_EQ(seen.size(), 2u) << "both pairs come up";
}

// The thin pin is still locked until level 50, yet it can open a two-task level. When the toss
// gives the opening to the tweezers, the shavers are the only partner left, because no kind may
// come twice.
TEST_F(NextLevelTools, WithOnlyTweezersAndShaversUnlockedTheThinPinStillOpensUnlessTheTossPicksTweezers) {
    ResourcesManager manager;
    Table(manager, {{Tool::Tweezers, 0},
                    {Tool::Shavers, 1},
                    {Tool::ThinSpin, 50},
                    {Tool::Strips, 60},
                    {Tool::Vacuum, 70}});
    UserData::SetLastLevel(5);
    std::set<std::string> seen;
    for (uint64_t seed = 0; seed < 200; ++seed) {
        engine::Random::Seed(seed);
        seen.insert(Describe(Randomizer::GetTasks(&manager)));
    }
    EXPECT_EQ(seen,
              (std::set<std::string>{"[ThinSpin,Tweezers]", "[ThinSpin,Shavers]", "[Tweezers,Shavers]"}));
}

TEST_F(NextLevelTools, AOneTaskLevelDrawsItsToolByWeight) {
    ResourcesManager manager;
    Table(manager, {{Tool::ThinSpin, 0, 1}, {Tool::Strips, 1, 3}});
    // No row unlocks at 6, so the introduction rule stays out of the way and the weights decide.
    UserData::SetLastLevel(6);  // one task due
    int strips = 0;
    const int levels = 2000;
    // Seeded once before the loop: seeding inside it would repeat the same draw 2000 times.
    engine::Random::Seed(5);
    for (int i = 0; i < levels; ++i) strips += Randomizer::GetTasks(&manager) == Tools{Tool::Strips};
    // Strips weigh 3 of 4, so about 1500 levels are expected, with 100 either way accepted.
    EXPECT_NEAR(strips, levels * 3 / 4, levels / 20);
}

// The first row unlocks at 3, so the unlocked list is empty for both counts. The fallback is the
// thin pin alone, even at count 2, where two tasks are due.
TEST_F(NextLevelTools, ATableWithNothingUnlockedStillGivesAPlayableThinPinLevel) {
    ResourcesManager manager;
    Table(manager, {{Tool::ThinSpin, 3}, {Tool::Strips, 6}});
    for (int levelsWon : {0, 2}) {  // one task due, then two
        SCOPED_TRACE(levelsWon);
        UserData::SetLastLevel(levelsWon);
        EXPECT_EQ(Randomizer::GetTasks(&manager), Tools{Tool::ThinSpin});
    }
}

namespace {

using testsupport::RunOnce;

// Runs the loader inside an engine with two registered scenes: a start scene to be replaced and an
// in-game scene that counts how often it is built. The builder captures this fixture, so it may
// only run while the fixture is alive.
class LevelLoading : public testsupport::EngineTest {
protected:
    LevelLoading() {
        m_store = engine::PreferenceStore::Open(m_folder.Path() / "prefs.db").store;
        engine::Prefs::Install(m_store.get());
        UserData::Init();
        engine::SceneManager::Register(LevelLoader::INGAME_SCENE, [this](engine::Scene&) {
            ++m_ingameBuilds;
            engine::CreateObject("nose");
        });
        engine::SceneManager::Register("Start", [](engine::Scene&) { engine::CreateObject("start"); });
        engine::SceneManager::LoadScene("Start");
    }
    ~LevelLoading() override {
        // _LoadedLevel is static and would carry a reference into the next test.
        LevelLoader::_LoadedLevel.Reset();
        engine::Prefs::Install(nullptr);
        UserData::ResetCache();
    }

    // Creates a loader with three normal, two bonus and two boss templates during the next frame.
    void CreateLoaderDuringAFrame() {
        // The second frame lets the requested scene change take effect before the test looks at
        // the result.
        testsupport::CreateLoaderNextFrame();
        Frames(2);
    }

    testsupport::TempDir m_folder;
    std::unique_ptr<engine::PreferenceStore> m_store;
    int m_ingameBuilds = 0;
};

}  // namespace

TEST_F(LevelLoading, LoadReplacesTheCurrentScenesWithTheInGameScene) {
    Frames(1);
    EXPECT_TRUE(LevelLoader::Load());
    Frames(1);
    EXPECT_EQ(m_ingameBuilds, 1);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->Name(), "IngameScene");
    EXPECT_EQ(engine.FindObject("start"), nullptr);
}

// The loader works out the kind from the stored place, reads the counter kept for that map and
// kind, and takes it modulo the number of templates. The key ends in the map id plus one. On map
// 1, counter 3 with two bonus templates gives 3 mod 2 = 1, so "bonus1" is made.
TEST_F(LevelLoading, ACreatedLoaderPicksATemplateByLevelKindAndStoredIndexThatSurvivesTheLoad) {
    struct Case {
        int map;
        int index;
        const char* counterKey;  // per-map key of the current map
        int counter;
        const char* made;
    };
    const Case cases[] = {
        {0, 1, "MAP_NORMAL_1", 4, "normal1"},  // position 2: normal, 4 mod 3
        {1, 0, "MAP_BONUS_2", 3, "bonus1"},    // position 3: bonus
        {2, 0, "MAP_BOSS_3", 2, "boss0"},      // position 6: boss
        {3, 1, "MAP_BOSS_4", -1, "boss0"},     // position 12: boss, a damaged index is read as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.made);
        UserData::SetLastMapID(c.map);
        UserData::SetLevelIndex(c.index);
        engine::Prefs::SetInt(c.counterKey, c.counter);
        // The builds add up over all cases, so each case compares with the count from before its
        // own load.
        const int buildsBefore = m_ingameBuilds;
        CreateLoaderDuringAFrame();
        EXPECT_EQ(m_ingameBuilds, buildsBefore + 1);
        ASSERT_TRUE(LevelLoader::_LoadedLevel);
        EXPECT_EQ(LevelLoader::_LoadedLevel->Name(), c.made);
        EXPECT_EQ(engine.FindObject("loader"), nullptr) << "the loader went with its scene";
        // The created level outlives the scene change, so it must be removed by hand before the
        // next case makes its own.
        engine::Destroy(LevelLoader::_LoadedLevel.Get());
        Frames(1);
    }
}

// Loading the scene must not depend on a template being found: the in-game scene is still built
// once, and _LoadedLevel simply stays empty.
TEST_F(LevelLoading, ALoaderWithoutTemplatesOfTheKindStillLoadsTheLevel) {
    UserData::SetLastMapID(2);  // a boss level
    engine::CreateObject("runner")->AddComponent<RunOnce>()->m_step = [] {
        engine::CreateObject("loader")->AddComponent<LevelLoader>();
    };
    Frames(2);
    EXPECT_EQ(m_ingameBuilds, 1);
    EXPECT_FALSE(LevelLoader::_LoadedLevel);
}
