#include "input/TouchControl.h"

#include <engine/core/Input.h>
#include <engine/core/Time.h>

bool TouchControl::OnUpdate() { return false; }

engine::Vector3 TouchControl::GetDir() { return engine::Vector3(0); }

void TouchControl::ResetMe() {
    m_touched = false;
    m_touch = Touch::Invalid;
}

engine::Vector3 TouchControl::GetMousePos() {
    const engine::Vector2 position = engine::Input::PointerPosition();
    return engine::Vector3(position.x, position.y, 0);
}

engine::Vector3 TouchControl::GetScreenNormalized(engine::Vector3 dir) {
    // Both axes are divided by the width, so one unit is one screen width in either direction.
    const float width = static_cast<float>(engine::Screen::Width());
    return engine::Vector3(dir.x / width, dir.y / width, dir.z);
}

bool TouchControl::IsPointerOverUIObject() { return engine::Input::IsPointerOverInterface(); }

void TouchControl::AcceptPress(bool ignoreUI) {
    // The interface is asked last, so that only a button-down that could start a press pays for it.
    if (!engine::Input::GetPointerDown() || m_touched) return;
    if (!ignoreUI && IsPointerOverUIObject()) return;
    m_touched = true;
    m_touchStartPos = m_touchCurrPos = GetMousePos();
    m_touchTime = engine::Time::GameTime();
}

bool TouchControl::EndPress() {
    if (!m_touched) return false;
    m_touchCurrPos = GetMousePos();
    m_touched = false;
    return true;
}
