#include "scenes/BootScene.h"

#include "art/InterfaceArt.h"
#include "gameplay/LevelLoader.h"
#include "scenes/GameInterface.h"
#include "scenes/IngameScene.h"
#include "scenes/InterfaceBuild.h"
#include "startup/GameEvents.h"
#include "startup/LoadingGame.h"
#include "startup/LoadingPreparations.h"
#include "startup/SplashGoneDetector.h"
#include "startup/TavFirstLoader.h"
#include "startup/TavGameLoader.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/render/Camera.h>

namespace {

// A camera that clears the screen to the start-up colour while nothing else is drawn.
void MakeBlankCamera(engine::Color background) {
    engine::SceneObject* cameraObj = engine::CreateObject("Main Camera");
    cameraObj->SetTag(engine::Camera::MAIN_CAMERA_TAG);
    engine::Camera* camera = cameraObj->AddComponent<engine::Camera>();
    camera->SetBackgroundColor(background);
}

}  // namespace

void BuildBootScene(engine::Scene&) {
    MakeBlankCamera(LOADING_SCREEN_COLOR);
    engine::CreateObject("FirstLoader")->AddComponent<TavFirstLoader>();
}

void BuildLoadingScene(engine::Scene&, GameEvents& events) {
    MakeBlankCamera(LOADING_SCREEN_COLOR);
    engine::SceneObject* loaderObj = engine::CreateObject("GameLoader");
    GameLoader* loader = loaderObj->AddComponent<GameLoader>(events.services);
    loader->m_gameIcon = Art::GetSprite(Art::GAME_ICON);
    loader->UIPrefab = [&events, loader] { return BuildGameInterface(events.level, loader->m_gameIcon); };
    loaderObj->AddComponent<SplashGoneDetector>();
    LoadingGame* loading = loaderObj->AddComponent<LoadingGame>();
    loading->m_nextScene = LevelLoader::INGAME_SCENE;
    // While the screen holds, the level scene's kept parts are made, so it is quick to build when it comes.
    loaderObj->AddComponent<LoadingPreparations>()->m_steps = IngameScenePreparations();
    BuildLoadingScreen();
}
