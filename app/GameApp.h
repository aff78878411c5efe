#pragma once
// Start-up and the main loop of the snubble program: data folder, preference store, engine, first scene.

#include "startup/CommandLine.h"

#include <string>

// Runs the game with these options; returns the process exit status. Problems that stop the game
// (an unusable data folder) are written as one line to standard error.
int RunGame(const GameOptions& options);
