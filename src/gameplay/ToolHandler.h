#pragma once
// Parent of all tools of the scene; keeps exactly one of them current and updates it.

#include "gameplay/ToolEntity.h"

#include <engine/core/Component.h>

#include <vector>

class LevelManager;

class ToolHandler : public engine::Component {
public:
    void SetUp(LevelManager* levelManager);  // gathers the tools and makes the level's tool current
    void SetUp(ToolEntity::Tool kind);       // the same with the kind of the task just made current
    void ActivateTool(ToolEntity::Tool tool, bool reset);   // makes the first tool of that kind current
    void OnUpdate();                                        // every frame while a task is current
    void OnToolClicked(ToolEntity::Tool tool);              // switches to tool unless it is already current
    bool IsActived() const;                                 // a current tool exists and is showing
    void DisableCurrTool();                                 // slides the current tool out at once
    ToolEntity* GetCurrTool() const { return m_currTool; }  // the current tool, or null

    std::vector<ToolEntity*> m_tools;  // every tool under the handler, inactive ones included
    ToolEntity* m_currTool = nullptr;  // the current tool, or null
};
