/*
 * Turns a day number into its place among the maps, writes matching progress into the installed
 * store, and collects what the composition functions answer for it. PlanDays drives this:
 * StoreProgressAt must run before the Randomizer queries, because they are asked with CURRENT and
 * take the day from the stored progress.
 */
#include "DayPlan.h"

#include "data/UserData.h"
#include "gameplay/ResourcesManager.h"
#include "gameplay/ToolUnlockTable.h"

#include <engine/core/Random.h>

DayPlace PlaceOfDay(int day) {
    // The first map whose levels reach the day: the maps before it hold fewer than day levels. Every map
    // has at least two levels, so it lies below day.
    int low = 0, high = day;
    // With two levels on each map, day 3 starts at low 0, high 3: mid 1 has 4 levels before map 2,
    // so high becomes 1; mid 0 has only 2, so low becomes 1. The result is map 1, index 0.
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (Randomizer::LevelsBeforeMap(mid + 1) >= day) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return {low, static_cast<int>(day - 1 - Randomizer::LevelsBeforeMap(low))};
}

void StoreProgressAt(int day) {
    const DayPlace place = PlaceOfDay(day);
    UserData::SetLastLevel(day - 1);
    UserData::SetLastMapID(place.map);
    UserData::SetLevelIndex(place.index);
    while (UserData::GetMapLevelIndex() < place.index) UserData::IncreaseMapLevelIndex();
}

std::vector<DayPlan> PlanDays(int first, int last, uint64_t seed) {
    ResourcesManager resources;
    resources.m_toolUnlocks = MakeToolUnlockTable();
    std::vector<DayPlan> plans;
    plans.reserve(static_cast<size_t>(last - first + 1));
    for (int day = first; day <= last; ++day) {
        StoreProgressAt(day);
        DayPlan plan;
        plan.day = day;
        plan.place = PlaceOfDay(day);
        plan.kind = Randomizer::GetLevelKind(Randomizer::CURRENT, Randomizer::CURRENT);
        plan.tasks = Randomizer::GetTaskNumber(Randomizer::CURRENT);
        plan.targets = Randomizer::GetAcneNumber(Randomizer::CURRENT);
        // Seeding afresh with seed + day makes a day's tools independent of where the range
        // starts.
        engine::Random::Seed(seed + static_cast<uint64_t>(day));
        plan.tools = Randomizer::GetTasks(&resources);
        for (const ToolEntity::ToolUnlock& row : resources.m_toolUnlocks)
            if (row.IsJustUnlocked()) plan.introduced.push_back(row.m_name);
        plans.push_back(std::move(plan));
    }
    return plans;
}

std::vector<ToolEntity::Tool> ToolKinds() {
    std::vector<ToolEntity::Tool> kinds;
    for (const ToolEntity::ToolUnlock& row : MakeToolUnlockTable()) kinds.push_back(row.m_tool);
    return kinds;
}
