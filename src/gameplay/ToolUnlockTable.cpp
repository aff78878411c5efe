#include "gameplay/ToolUnlockTable.h"

std::vector<ToolEntity::ToolUnlock> MakeToolUnlockTable() {
    using Tool = ToolEntity::Tool;
    // The first three levels teach the thin pin alone; the tweezers come last as the most demanding tool.
    return {
        {"Thin Pin", Tool::ThinSpin, 0, "ToolOutline_ThinSpin", "ToolIcon_ThinSpin", 1.0f},
        {"Pore Strips", Tool::Strips, 4, "ToolOutline_Strips", "ToolIcon_Strips", 1.0f},
        {"Vacuum", Tool::Vacuum, 8, "ToolOutline_Vacuum", "ToolIcon_Vacuum", 1.0f},
        {"Shaver", Tool::Shavers, 12, "ToolOutline_Shavers", "ToolIcon_Shavers", 1.0f},
        {"Tweezers", Tool::Tweezers, 16, "ToolOutline_Tweezers", "ToolIcon_Tweezers", 1.0f},
    };
}
