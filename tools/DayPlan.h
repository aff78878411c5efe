#pragma once
// Days, as the player counts levels (1 = the first level, as the day label shows it), and what the game
// composes for each: where the day falls among the maps, its kind, its number of tasks, its targets and its
// tools. Everything is read from the same functions the game reads and `levels`, `tasks`, `targets` and
// `next-level` print, with the progress of the day written into the installed store.

#include "gameplay/Randomizer.h"
#include "gameplay/ToolEntity.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int MAX_DAY = 1000000;  // the level count the store keeps is capped just above this

// Where a day falls: the map it is played on and its index within that map.
struct DayPlace {
    int map = 0;
    int index = 0;
};
DayPlace PlaceOfDay(int day);  // day from 1 to MAX_DAY

// Writes into the installed store the progress of a player who has won every level before day and has just
// reached it: the levels won, the map, the level within the map and the wins booked on that map.
void StoreProgressAt(int day);

// What a day is made of.
struct DayPlan {
    int day = 0;
    DayPlace place;
    Randomizer::LevelKind kind = Randomizer::LevelKind::Normal;
    int tasks = 0;    // the level's number of tasks, as `tasks` prints for day - 1 levels won
    int targets = 0;  // targets of a squeezing or tweezers task on the day's map, as `targets` prints
    std::vector<ToolEntity::Tool> tools;  // the tool of each task, as `next-level --seed (seed + day)` draws
    std::vector<std::string> introduced;  // the tools whose first level it is, by their names
};

// The plan of each day from first to last (1 <= first <= last <= MAX_DAY); rewrites the installed store's
// progress day by day.
std::vector<DayPlan> PlanDays(int first, int last, uint64_t seed);

// The tool kinds a level can have, in the order of the unlock table.
std::vector<ToolEntity::Tool> ToolKinds();
