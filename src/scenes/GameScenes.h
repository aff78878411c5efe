#pragma once
// The scenes the game can load, by name: the first scene, the loading scene and the in-game scene.

inline constexpr const char* FIRST_SCENE = "BootScene";  // the scene the game starts in

struct GameEvents;

// Registers every scene the game can load with the running engine; the scenes publish into events, which
// must outlive the engine's scenes.
void RegisterGameScenes(GameEvents& events);
