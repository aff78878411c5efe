#pragma once
// The start-up scenes: the first scene (two frames, then the loading scene), and "LoadingScene", which
// starts the services, creates the persistent interface root and loads "IngameScene" behind a loading
// screen.

namespace engine {
class Scene;
}

inline constexpr const char* LOADING_SCENE_NAME = "LoadingScene";

void BuildBootScene(engine::Scene& scene);     // the first scene's loader and a blank screen
void BuildLoadingScene(engine::Scene& scene);  // the game loader, the splash watch and the loading screen
