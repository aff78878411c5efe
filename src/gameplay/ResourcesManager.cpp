/*
 * Answers unlock questions by walking the table in row order and checking rows against the stored
 * level count. The rows it returns are pointers into the table itself, so changing m_toolUnlocks
 * can leave them dangling.
 */
#include "gameplay/ResourcesManager.h"

#include "data/UserData.h"

#include <engine/math/Math.h>

std::vector<const ResourcesManager::ToolUnlock*> ResourcesManager::GetUnlockedList() const {
    std::vector<const ToolUnlock*> unlocked;
    for (const ToolUnlock& row : m_toolUnlocks) {
        if (row.IsUnlocked()) unlocked.push_back(&row);
    }
    return unlocked;
}

const ResourcesManager::ToolUnlock* ResourcesManager::GetToolData(ToolEntity::Tool tool) const {
    for (const ToolUnlock& row : m_toolUnlocks) {
        if (row.m_tool == tool) return &row;
    }
    return nullptr;
}

bool ResourcesManager::IsToolUnlocked(ToolEntity::Tool tool) const {
    const ToolUnlock* row = GetToolData(tool);
    return row && row->IsUnlocked();
}

const ResourcesManager::ToolUnlock* ResourcesManager::GetCurrUnlockTool() const {
    // The first locked row is the next one to unlock only because the table ascends by
    // m_unlockLevel.
    for (const ToolUnlock& row : m_toolUnlocks) {
        if (!row.IsUnlocked()) return &row;
    }
    return nullptr;
}

const ResourcesManager::ToolUnlock* ResourcesManager::GetPrevTool(const ToolUnlock* tool) const {
    for (size_t i = 1; i < m_toolUnlocks.size(); ++i) {
        // Rows are matched by address, so a copy of a row finds no predecessor.
        if (&m_toolUnlocks[i] == tool) return &m_toolUnlocks[i - 1];
    }
    return nullptr;
}

float ResourcesManager::GetPercentage(const ToolUnlock* toolUnlock) const {
    if (!toolUnlock || toolUnlock->IsUnlocked()) return 1;
    const ToolUnlock* previous = GetPrevTool(toolUnlock);
    // Progress counts from the previous row's level: with rows at 3 and 7 and a level count of 5
    // it is (5 - 3) / (7 - 3) = 0.5.
    const long long base = previous ? previous->m_unlockLevel : 0;
    const long long done = static_cast<long long>(UserData::GetLastLevel()) - base;
    const long long span = static_cast<long long>(toolUnlock->m_unlockLevel) - base;
    if (span == 0) return 0;  // unlocks together with the previous row and is still locked: no way in yet
    return engine::math::Clamp01(static_cast<float>(done) / static_cast<float>(span));
}
