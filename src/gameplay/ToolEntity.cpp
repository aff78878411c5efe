/*
 * Supplies the unlock rules of the tool table and the default behaviour that concrete tools
 * override. Activation slides the tool in and restarts the idle clock; each update then renews
 * that clock while the finger is down and rearms the stop latch that OnStop sets. The touch
 * control and the slide helper may both be absent, and the calls that use them check for null
 * first.
 */
#include "gameplay/ToolEntity.h"

#include "data/UserData.h"
#include "gameplay/ToolMoveHelper.h"
#include "input/TouchControl.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/core/Transform.h>

#include <algorithm>

bool ToolEntity::ToolUnlock::IsUnlocked() const { return UserData::GetLastLevel() >= m_unlockLevel; }

// Equality holds at one level count only: with m_unlockLevel 4 this is true at 4, while at 5 just
// IsUnlocked remains true.
bool ToolEntity::ToolUnlock::IsJustUnlocked() const { return UserData::GetLastLevel() == m_unlockLevel; }

bool ToolEntity::ToolUnlock::CanAddToLevel(Tool task, const std::vector<Tool>& currTasks) {
    const auto holds = [&currTasks](Tool tool) {
        return std::find(currTasks.begin(), currTasks.end(), tool) != currTasks.end();
    };
    if (holds(task)) return false;
    // The exclusion works in both directions: a level holding Strips refuses Vacuum but still
    // takes Tweezers.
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

ToolEntity::ToolEntity() = default;

// Defined here, where TouchControl can be a complete type; the header only declares it, and
// destroying the unique_ptr needs the full definition.
ToolEntity::~ToolEntity() = default;

void ToolEntity::Awake() { m_orgPos = GetTransform().LocalPosition(); }

void ToolEntity::ActiveTool() {
    if (m_movHelper) m_movHelper->Activate();
    // Counting from activation keeps the idle time of an earlier use out of
    // GetTimeSinceLastActived.
    m_timeSinceLastActived = engine::Time::GameTime();
    m_actionFactor = 0;
}

void ToolEntity::DisableTool(float delayTimer) {
    if (m_movHelper) m_movHelper->SetOut(delayTimer);
    // The touch is dropped at once, without waiting for delayTimer.
    ResetTouch();
}

void ToolEntity::OnUpdate() {
    m_isStop = false;
    if (IsActivating()) m_timeSinceLastActived = engine::Time::GameTime();
}

bool ToolEntity::OnStop() {
    // m_isStop starts out true, so a stop before the first OnUpdate reports false.
    if (m_isStop) return false;
    m_isStop = true;
    return true;
}

void ToolEntity::OnStarted() {}

void ToolEntity::OnStopped() {}

bool ToolEntity::CheckTarget(AcneEntity*) { return false; }

bool ToolEntity::IsActivating() { return m_touchControl && m_touchControl->m_touched; }

// Follows the virtual IsActivating, so a tool that overrides that one changes its readiness as
// well.
bool ToolEntity::IsToolReady() { return IsActivating(); }

void ToolEntity::ResetTarget() {}

void ToolEntity::Explose() {}

void ToolEntity::OnResetToDefault() {}

float ToolEntity::GetDisTravelled() { return 0; }

engine::Transform* ToolEntity::GetToolMarker() { return nullptr; }

engine::Transform* ToolEntity::GetNoseEffectMarker() { return m_noseEffectMarker; }

void ToolEntity::OnActivating(float percentage) { m_actionFactor = percentage; }

void ToolEntity::ResetTimer() { m_timeSinceLastActived = engine::Time::GameTime(); }

float ToolEntity::GetTimeSinceLastActived() const {
    return engine::Time::GameTime() - m_timeSinceLastActived;
}

bool ToolEntity::IsShowing() const { return Object().ActiveSelf(); }

void ToolEntity::ResetPos() { GetTransform().SetLocalPosition(m_orgPos); }

float ToolEntity::GetXOffset() const { return m_holder ? m_holder->LocalPosition().x : 0; }

float ToolEntity::GetYOffset() const { return m_holder ? m_holder->LocalPosition().y : 0; }

void ToolEntity::ResetTouch() {
    if (m_touchControl) m_touchControl->ResetMe();
}
