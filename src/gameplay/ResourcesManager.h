#pragma once
// Holds the tool unlock table and answers which tools are unlocked, which one unlocks next and how far the
// player has come toward it. Every answer reads LAST_LEVEL at the moment of the call.

#include "gameplay/ToolEntity.h"

#include <engine/core/Component.h>

#include <vector>

class ResourcesManager : public engine::Component {
public:
    using ToolUnlock = ToolEntity::ToolUnlock;

    std::vector<ToolUnlock> m_toolUnlocks;  // scene-set, one row per tool kind, ascending m_unlockLevel

    std::vector<const ToolUnlock*> GetUnlockedList() const;      // the unlocked rows, in table order
    const ToolUnlock* GetToolData(ToolEntity::Tool tool) const;  // the first row of the kind, or nullptr
    bool IsToolUnlocked(ToolEntity::Tool tool) const;            // the kind has a row and it is unlocked
    const ToolUnlock* GetCurrUnlockTool() const;  // the next tool to unlock, or nullptr when all are
    const ToolUnlock* GetPrevTool(const ToolUnlock* tool) const;  // the row before this one, or nullptr
    float GetPercentage(const ToolUnlock* toolUnlock) const;  // 0 to 1 toward unlocking it; 1 when unlocked
};
