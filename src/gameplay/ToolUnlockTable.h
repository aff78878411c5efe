#pragma once
// The game's tool unlock table: every tool kind once, in ascending unlock order, a new tool every four
// levels won. The in-game scene hands it to its ResourcesManager.

#include "gameplay/ToolEntity.h"

#include <vector>

// ThinSpin at 0, Strips at 4, Vacuum at 8, Shavers at 12, Tweezers at 16; every weight 1.
std::vector<ToolEntity::ToolUnlock> MakeToolUnlockTable();
