#include "gameplay/ToolEntity.h"

#include "data/UserData.h"

#include <algorithm>

bool ToolEntity::ToolUnlock::IsUnlocked() const { return UserData::GetLastLevel() >= m_unlockLevel; }

bool ToolEntity::ToolUnlock::IsJustUnlocked() const { return UserData::GetLastLevel() == m_unlockLevel; }

bool ToolEntity::ToolUnlock::CanAddToLevel(Tool task, const std::vector<Tool>& currTasks) {
    const auto holds = [&currTasks](Tool tool) {
        return std::find(currTasks.begin(), currTasks.end(), tool) != currTasks.end();
    };
    if (holds(task)) return false;
    switch (task) {
    case Tool::Strips: return !holds(Tool::Vacuum) && !holds(Tool::Shavers);
    case Tool::Shavers: return !holds(Tool::Vacuum) && !holds(Tool::Strips);
    case Tool::Vacuum: return !holds(Tool::Strips) && !holds(Tool::Shavers);
    default: return true;
    }
}

const char* ToolEntity::ToolName(Tool tool) {
    switch (tool) {
    case Tool::ThinSpin: return "ThinSpin";
    case Tool::Strips: return "Strips";
    case Tool::Vacuum: return "Vacuum";
    case Tool::Tweezers: return "Tweezers";
    case Tool::Shavers: return "Shavers";
    case Tool::Count: return "Count";
    default: return "None";
    }
}
