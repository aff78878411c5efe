/*
 * Switches off the tools below its object and turns on the first one of the wanted kind. SetUp has
 * to come first, because ActivateTool searches only the list gathered there; with no match, no
 * tool is current.
 */
#include "gameplay/ToolHandler.h"

#include "gameplay/LevelEntity.h"
#include "gameplay/LevelManager.h"

#include <engine/core/SceneObject.h>

void ToolHandler::SetUp(LevelManager* levelManager) {
    // A null manager or level falls back to None.
    SetUp(levelManager && levelManager->m_level ? levelManager->m_level->GetTool() : ToolEntity::Tool::None);
}

void ToolHandler::SetUp(ToolEntity::Tool kind) {
    // Inactive children count too, so a repeated SetUp finds tools switched off earlier.
    m_tools = Object().GetComponentsInChildren<ToolEntity>(true);
    for (ToolEntity* tool : m_tools) tool->Object().SetActive(false);
    // The tool being switched off is no longer current; a stale pointer would be switched off twice.
    m_currTool = nullptr;
    ActivateTool(kind, true);
}

void ToolHandler::ActivateTool(ToolEntity::Tool tool, bool reset) {
    if (m_currTool) m_currTool->Object().SetActive(false);
    m_currTool = nullptr;
    for (ToolEntity* candidate : m_tools) {
        if (candidate && candidate->m_tool == tool) {
            m_currTool = candidate;
            break;
        }
    }
    if (!m_currTool) return;
    m_currTool->Object().SetActive(true);
    if (reset) m_currTool->ResetPos();
}

void ToolHandler::OnUpdate() {
    if (!m_currTool) return;
    // A current tool that stopped showing is brought back, reset before it is switched on.
    if (!m_currTool->IsShowing()) {
        m_currTool->ResetPos();
        m_currTool->Object().SetActive(true);
    }
    m_currTool->OnUpdate();
}

void ToolHandler::OnToolClicked(ToolEntity::Tool tool) {
    if (m_currTool && m_currTool->m_tool == tool) return;
    // Without the reset, ResetPos is not called here.
    ActivateTool(tool, false);
}

bool ToolHandler::IsActived() const { return m_currTool && m_currTool->IsShowing(); }

void ToolHandler::DisableCurrTool() {
    if (m_currTool) m_currTool->DisableTool(0);
}
