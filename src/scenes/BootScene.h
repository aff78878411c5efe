#pragma once
// The start-up scenes: the first scene (two frames, then the loading scene), and "LoadingScene", which
// starts the services, creates the persistent interface root and loads "IngameScene" behind a loading
// screen.

#include <engine/math/Math.h>

namespace engine {
class Scene;
}
struct GameEvents;

inline constexpr const char* LOADING_SCENE_NAME = "LoadingScene";
// Every start-up frame shows this colour, from the window's first picture to the loading screen's
// background, so the start is one calm colour instead of a black and a white flash.
inline constexpr engine::Color LOADING_SCREEN_COLOR{0.72f, 0.86f, 0.93f, 1};

void BuildBootScene(engine::Scene& scene);     // the first scene's loader and a blank screen
// The game loader, which emits the services' start-up steps into events and builds the interface
// connected to its level events; the splash watch and the loading screen.
void BuildLoadingScene(engine::Scene& scene, GameEvents& events);
