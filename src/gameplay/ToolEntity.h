#pragma once
// Base of every tool the player drags over the nose. For now it carries the tool kinds and the rows of the
// unlock table; the tool behaviour itself comes with the tools work.

#include <engine/core/Component.h>

#include <string>
#include <vector>

class ToolEntity : public engine::Component {
public:
    // The kind of a tool, and of the task played with it.
    enum class Tool : int {
        None = -1,
        ThinSpin = 0,
        Strips = 1,
        Vacuum = 2,
        Tweezers = 3,
        Shavers = 4,
        Count = 5
    };

    // One row of the tool unlock table: from how many levels won a tool is available, and how it is shown.
    struct ToolUnlock {
        std::string m_name;           // display name of the tool
        Tool m_tool = Tool::None;     // tool kind of the row
        int m_unlockLevel = 0;        // levels won from which the tool is available
        std::string m_outLineSprite;  // name of the outline picture shown while the tool is being unlocked
        std::string m_icon;           // name of the tool's icon
        float m_probability = 1;      // weight in random choices

        bool IsUnlocked() const;      // LAST_LEVEL has reached m_unlockLevel
        bool IsJustUnlocked() const;  // the level about to be played is the first one with this tool

        // May task join a level that already has currTasks: no kind twice, and Strips, Vacuum and Shavers
        // never together.
        static bool CanAddToLevel(Tool task, const std::vector<Tool>& currTasks);
    };

    static const char* ToolName(Tool tool);  // the enumerator's name ("ThinSpin"); "None" for unknown values
};
