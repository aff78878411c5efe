#pragma once
// Start-up and the main loop of the snubble program: data folder, preference store, engine, first scene.

#include "startup/CommandLine.h"

#include <string>

inline constexpr const char* FIRST_SCENE = "BootScene";  // the scene the game starts in

struct GameEvents;

// Registers every scene the game can load with the running engine; the scenes publish into events, which
// must outlive the engine's scenes.
void RegisterGameScenes(GameEvents& events);

// Runs the game with these options; returns the process exit status. Problems that stop the game
// (an unusable data folder) are written as one line to standard error.
int RunGame(const GameOptions& options);
