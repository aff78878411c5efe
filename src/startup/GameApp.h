#pragma once
// Start-up and the main loop of the snubble program: data folder, preference store, engine, first scene.

#include "startup/CommandLine.h"

#include <string>

inline constexpr const char* FIRST_SCENE = "BootScene";  // the scene the game starts in

// Registers every scene the game can load with the running engine.
void RegisterGameScenes();

// Runs the game with these options; returns the process exit status. Problems that stop the game
// (an unusable data folder) are written as one line to standard error.
int RunGame(const GameOptions& options);
