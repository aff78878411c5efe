/*
 * Picks a level template by the current level's kind, builds it and then reloads the in-game
 * scene. The boss test comes before the bonus test, so a level matching both counts as boss. A
 * failed pick is logged and leaves _LoadedLevel empty, but the scene loads all the same.
 */
#include "gameplay/LevelLoader.h"

#include "data/UserData.h"
#include "gameplay/Randomizer.h"

#include <engine/core/Engine.h>
#include <engine/core/Log.h>
#include <engine/core/Scene.h>

bool LevelLoader::Load() {
    return engine::SceneManager::LoadScene(INGAME_SCENE, engine::LoadSceneMode::Single);
}

void LevelLoader::Awake() {
    const std::vector<Tav::PoolTemplate>* templates = &m_lvlPrefabs;
    int index = 0;
    const char* kind = "normal";
    if (Randomizer::IsBossLevel(Randomizer::CURRENT, Randomizer::CURRENT)) {
        templates = &m_lvlBossPrefabs;
        index = UserData::GetMapBossIndex();
        kind = "boss";
    } else if (Randomizer::IsBonusLevel(Randomizer::CURRENT, Randomizer::CURRENT)) {
        templates = &m_lvlBonusPrefabs;
        index = UserData::GetMapBonusIndex();
        kind = "bonus";
    } else {
        index = UserData::GetMapLevelIndex();
    }
    _LoadedLevel.Reset();
    if (templates->empty()) {
        engine::Log::Error("LevelLoader", std::string("no ") + kind + " level template; loading without one");
    } else {
        const int count = static_cast<int>(templates->size());
        // With 3 templates index 7 picks 1, and -1 becomes (-1 + 3) % 3 = 2. The empty list is
        // ruled out above, as it would divide by zero.
        const int pick = ((index % count) + count) % count;  // a damaged negative index still picks one
        const Tav::PoolTemplate& chosen = (*templates)[static_cast<size_t>(pick)];
        engine::SceneObject* level = chosen.IsValid() ? chosen.build() : nullptr;
        if (level) {
            // Must precede Load(), whose Single mode would otherwise remove the new object with
            // the old scene.
            engine::DontDestroyOnLoad(level);
            _LoadedLevel = level->SelfRef();
        } else {
            engine::Log::Error("LevelLoader", "level template '" + chosen.name + "' made nothing");
        }
    }
    Load();
}
