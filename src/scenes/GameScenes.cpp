/*
 * Ties each scene name to the function that fills that scene: the boot builder takes no events,
 * the loading builder gets the whole set and the in-game one just events.level.
 */
#include "scenes/GameScenes.h"

#include "gameplay/LevelLoader.h"
#include "scenes/BootScene.h"
#include "scenes/IngameScene.h"
#include "startup/GameEvents.h"

#include <engine/core/Engine.h>

void RegisterGameScenes(GameEvents& events) {
    engine::SceneManager::Register(FIRST_SCENE, BuildBootScene);
    engine::SceneManager::Register(LOADING_SCENE_NAME,
                                   [&events](engine::Scene& scene) { BuildLoadingScene(scene, events); });
    engine::SceneManager::Register(LevelLoader::INGAME_SCENE, [&events](engine::Scene& scene) {
        BuildIngameScene(scene, events.level);
    });
}
