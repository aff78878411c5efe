#pragma once
// The computed composition of levels: levels per map, the kind of each level, tasks per level, the tool
// kinds of the next level and targets per squeezing or tweezers task. Every answer is recomputed from the
// progress store; only the choice of tools draws random numbers.

#include "gameplay/ToolEntity.h"

#include <vector>

class ResourcesManager;

class Randomizer {
public:
    using ToolUnlockList = std::vector<const ToolEntity::ToolUnlock*>;  // rows of the unlock table

    static constexpr int CURRENT = -1;            // stands for the current map, level index or count
    static constexpr int MAX_LEVELS_PER_MAP = 5;  // no map has more levels
    static constexpr int BOSS_EVERY = 6;          // every sixth level of the sequence is a boss level
    static constexpr int BONUS_EVERY = 3;         // every third one that is not a boss is a bonus level
    static constexpr float TWEEZERS_FIRST_CHANCE = 0.5f;  // a two-task level starts with the tweezers

    enum class LevelKind { Normal, Bonus, Boss };  // decides the template pick and the map's marks

    Randomizer() = delete;

    static int GetLevelNumber(int mapID);                 // levels of the map, 2 to 5; -1: the current map
    static int GetLevelIndex(int mapID, int index);       // place in the whole sequence, from 1; -1: current
    static long long LevelsBeforeMap(int mapID);          // levels on the maps below mapID, no walk
    static bool IsBossLevel(int mapID, int index);        // -1: current
    static bool IsBonusLevel(int mapID, int index);       // -1: current
    static LevelKind GetLevelKind(int mapID, int index);  // -1: current
    static LevelKind KindAtPosition(long long position);  // kind of the level at that place in the sequence
    static int GetTaskNumber(int lvl);                    // 1 or 2 tasks; -1: the current level count
    static int GetAcneNumber(int lvl);                    // targets of a squeezing or tweezers task; -1: map

    // The tool kinds of the next level in play order, never empty; [ThinSpin] without a manager.
    static std::vector<ToolEntity::Tool> GetTasks(const ResourcesManager* rsManager);
    // Weighted random choice; nullptr only for an empty list.
    static const ToolEntity::ToolUnlock* GetRandomTool(const ToolUnlockList& list);
    // The row the weighted walk stops at for the draw r in [0, sum of weights], or nullptr when it runs off
    // the end.
    static const ToolEntity::ToolUnlock* PickByWeight(const ToolUnlockList& list, float r);
};

const char* LevelKindName(Randomizer::LevelKind kind);  // "normal", "bonus" or "boss"
