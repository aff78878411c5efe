// Stored progress is input: a preference store holding the ends of int (or just past the counters' cap) in
// any counter still boots, plays a level to a win through the real flow, shows the win page and the level
// map with values in range and starts the next level. Under the sanitizer build an overflow anywhere on
// the way aborts the test.

#include "data/UserData.h"
#include "gameplay/LevelLoader.h"
#include "gameplay/LevelManager.h"
#include "scenes/GameInterface.h"
#include "scenes/GameScenes.h"
#include "startup/Autoplay.h"
#include "startup/GameEvents.h"
#include "support/LoaderRig.h"
#include "support/RunProgram.h"
#include "tasks/VacuumTask.h"
#include "ui/UITournamentProgressNew.h"
#include "ui/UIWinNew.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>
#include <engine/core/Random.h>
#include <engine/core/Scene.h>
#include <engine/core/SceneObject.h>
#include <engine/storage/PreferenceStore.h>
#include <engine/storage/Resources.h>
#include <engine/ui/RichLabel.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float FRAME = 1.0f / 60.0f;
constexpr int MOST = UserData::MAX_COUNTER;
constexpr int MAX_FRAMES = 60 * 120;  // far more than one level and its pages take

struct Stored {
    std::string key;
    int value;
};

// What one run showed: the bot's lines, and what the pages and the level showed on the way.
struct FlowRun {
    bool won = false;                  // the first level was won and the next one started
    std::string log;                   // the bot's lines
    std::vector<long long> winDays;    // the level numbers the win page showed
    std::vector<long long> levelDays;  // the level number the next level showed
    std::vector<int> mapNodes;         // the node count of every level map set up
    std::vector<int> currentNodes;     // how many nodes were marked current on it
    std::string loadedTemplate;        // the template a level loader created afterwards picked
};

// The number in a label such as "天 12", or -1 when there is none.
long long NumberIn(const std::string& text) {
    long long number = -1;
    for (const char c : text) {
        if (c < '0' || c > '9') continue;
        number = (number < 0 ? 0 : number * 10) + (c - '0');
        if (number > INT_MAX) return LLONG_MAX;
    }
    return number;
}

void Record(std::vector<long long>& days, const engine::RichLabel* label) {
    if (!label || label->GetText().empty()) return;
    const long long day = NumberIn(label->GetText());
    if (days.empty() || days.back() != day) days.push_back(day);
}

void RecordMaps(FlowRun& run) {
    for (const UITournamentProgressNew* map : engine::FindObjectsOfType<UITournamentProgressNew>(true)) {
        int current = 0;
        for (const auto& node : map->m_nodes) {
            if (node && node->m_currHolder && node->m_currHolder->ActiveSelf()) ++current;
        }
        run.mapNodes.push_back(static_cast<int>(map->m_nodes.size()));
        run.currentNodes.push_back(current);
    }
}


// Stores the values, then runs the game from its first scene with the bot until the first level is won and
// the next one is in play; then creates a level loader, as a scene holding one would.
FlowRun PlayAWin(const std::vector<Stored>& stored) {
    FlowRun run;
    testsupport::TempDir folder;
    std::unique_ptr<engine::PreferenceStore> store =
        engine::PreferenceStore::Open(folder.Path() / "prefs.db").store;
    std::FILE* log = std::tmpfile();  // the bot's lines
    if (!store || !log) {
        if (log) std::fclose(log);
        return run;
    }
    engine::Prefs::Install(store.get());
    for (const Stored& s : stored) engine::Prefs::SetInt(s.key, s.value);
    UserData::Init();
    engine::Random::Seed(1);
    engine::Screen::SetSize(540, 960);
    const std::filesystem::path resources = engine::Resources::Root();
    engine::Resources::SetRoot(SNUBBLE_RESOURCE_DIR);  // the game's own texts on the pages
    {
        engine::ScriptedInput pointer;
        GameEvents events;  // outlives the engine
        engine::Engine engine;
        engine.SetInputSource(&pointer);
        RegisterGameScenes(events);
        engine::SceneManager::LoadScene(FIRST_SCENE);
        Autoplay bot(pointer, 2, log);
        engine::Ref<LevelManager> first;  // a handle: the next level may take its memory
        bool firstSeen = false;
        for (int frame = 0; frame < MAX_FRAMES && !bot.Finished(); ++frame) {
            bot.BeforeFrame();
            engine.RunFrame(FRAME);
            const LevelManager* level = LevelManager::I;
            const bool inPlay = level && level->m_isGameStarted && !level->m_isGameFinished;
            if (inPlay && !firstSeen) {
                first = level->RefAs<LevelManager>();
                firstSeen = true;
                RecordMaps(run);  // the home page's map of the level about to be played
            }
            if (UIWinNew* win = UIWinNew::I; win && win->Object().ActiveInHierarchy())
                Record(run.winDays, win->m_dayText.Get());
            if (inPlay && level != first.Get()) {
                run.won = bot.LevelsWon() == 1;
                Record(run.levelDays, level->m_dayText.Get());
                break;
            }
        }
        RecordMaps(run);
        if (run.won) {
            testsupport::CreateLoaderNextFrame();
            engine.RunFrames(2, FRAME);
            if (engine::SceneObject* made = LevelLoader::_LoadedLevel.Get()) {
                run.loadedTemplate = made->Name();
                engine::Destroy(made);
            }
            LevelLoader::_LoadedLevel.Reset();
        }
        if (!bot.Finished()) bot.Stop("the test has seen enough");
    }
    std::rewind(log);
    for (int c; (c = std::fgetc(log)) != EOF;) run.log += static_cast<char>(c);
    std::fclose(log);
    engine::Prefs::Install(nullptr);
    engine::Resources::SetRoot(resources);
    UserData::ResetCache();
    engine::Random::Reseed();
    return run;
}

// "level N map M" of the bot's first level line, or -1s.
std::pair<long long, long long> LevelAndMap(const std::string& log) {
    const size_t at =
        log.find("\nlevel ") != std::string::npos ? log.find("\nlevel ") + 1 : log.find("level ");
    long long level = -1, map = -1;
    if (at == std::string::npos || std::sscanf(log.c_str() + at, "level %lld map %lld", &level, &map) != 2)
        return {-1, -1};
    return {level, map};
}

}  // namespace

TEST(StoredExtremes, EveryCounterAtTheEndsOfIntStillPlaysAWinWithEveryShownValueInRange) {
    const int extremes[] = {INT_MIN, -1, INT_MAX, MOST, MOST + 1};
    // Keys read when the level starts, at the win, on the pages and by the loader. The per-map counters are
    // those of the map of the level after the win, stored with the progress that makes that level of the
    // counter's kind, so that the loader made afterwards reads them.
    struct Key {
        const char* name;
        std::vector<Stored> around;  // the other progress the row is stored with
        const char* loaded;          // the kind of template the loader picks, or "" for any
    };
    const Key keys[] = {
        {UserData::LAST_LEVEL, {}, ""},
        {UserData::LAST_MAP, {}, ""},
        {UserData::LEVEL_INDEX, {{UserData::LAST_MAP, 2}}, ""},
        {"MAP_NORMAL_1", {}, "normal"},  // map 0, then its 2nd
        {"MAP_BONUS_2",
         {{UserData::LAST_MAP, 0}, {UserData::LEVEL_INDEX, 1}},
         "bonus"},  // then the 3rd overall
        {"MAP_BOSS_3", {{UserData::LAST_MAP, 1}, {UserData::LEVEL_INDEX, 2}}, "boss"},  // then the 6th
        {VacuumTask::VACUUM_INDEX_KEY, {{UserData::LAST_LEVEL, 8}}, ""},  // the level that brings the vacuum
        {UserData::UNLOCK_SKIN_UI_COUNT, {}, ""},
        {UserData::COIN_NUMBER, {}, ""},
        {UserData::KEYS_NUMBER, {}, ""},
    };
    for (const Key& key : keys) {
        for (const int value : extremes) {
            const std::string label = std::string(key.name) + " = " + std::to_string(value);
            SCOPED_TRACE(label);
            std::vector<Stored> stored = key.around;
            stored.push_back({key.name, value});
            const FlowRun run = PlayAWin(stored);
            ASSERT_TRUE(run.won) << run.log;

            const auto [level, map] = LevelAndMap(run.log);
            EXPECT_GE(level, 1) << run.log;
            EXPECT_LE(level, MOST + 1LL) << run.log;
            EXPECT_GE(map, 0) << run.log;
            EXPECT_LE(map, MOST) << run.log;
            ASSERT_FALSE(run.winDays.empty());
            ASSERT_FALSE(run.levelDays.empty());
            for (const std::vector<long long>* days : {&run.winDays, &run.levelDays}) {
                for (const long long day : *days) {
                    EXPECT_GE(day, 1);
                    EXPECT_LE(day, MOST + 1LL);
                }
            }
            if (std::string(key.name) == UserData::LAST_LEVEL) {
                // The bot and the win page name the level won, counted from the count as read.
                const long long read = value < 0 ? 0 : (value > MOST ? MOST : value);
                EXPECT_EQ(level, read + 1);
                EXPECT_EQ(run.winDays.back(), read + 1);
            }
            ASSERT_FALSE(run.mapNodes.empty());
            for (size_t i = 0; i < run.mapNodes.size(); ++i) {
                EXPECT_GE(run.mapNodes[i], 2);
                EXPECT_LE(run.mapNodes[i], 5);
                EXPECT_LE(run.currentNodes[i], 1);
            }
            const std::string kind = run.loadedTemplate.substr(0, run.loadedTemplate.size() - 1);
            const char index = run.loadedTemplate.empty() ? '?' : run.loadedTemplate.back();
            EXPECT_TRUE((kind == "normal" && index >= '0' && index <= '2') ||
                        ((kind == "bonus" || kind == "boss") && index >= '0' && index <= '1'))
                << run.loadedTemplate;
            if (*key.loaded) {
                EXPECT_EQ(kind, key.loaded);
            }
            if (std::string(key.name) == VacuumTask::VACUUM_INDEX_KEY) {
                EXPECT_NE(run.log.find(" tools Vacuum "), std::string::npos) << run.log;
            }
        }
    }
}
