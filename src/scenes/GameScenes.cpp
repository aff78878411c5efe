#include "scenes/GameScenes.h"

#include "gameplay/LevelLoader.h"
#include "scenes/BootScene.h"
#include "scenes/IngameScene.h"

#include <engine/core/Engine.h>

void RegisterGameScenes() {
    engine::SceneManager::Register(FIRST_SCENE, BuildBootScene);
    engine::SceneManager::Register(LOADING_SCENE_NAME, BuildLoadingScene);
    engine::SceneManager::Register(LevelLoader::INGAME_SCENE, BuildIngameScene);
}
