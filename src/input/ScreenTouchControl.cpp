/*
 * Reports how far a held finger moved between updates.
 */
#include "input/ScreenTouchControl.h"

#include <engine/core/Input.h>

bool ScreenTouchControl::OnUpdate() {
    AcceptPress(m_ignoreUI);
    if (engine::Input::GetPointerUp()) return EndPress();
    if (m_touched) {
        // Must come before the new reading, or both points would match and the movement be zero.
        m_touchStartPos = m_touchCurrPos;  // the movement is measured from the previous frame
        m_touchCurrPos = GetMousePos();
    }
    return false;
}

engine::Vector3 ScreenTouchControl::GetDir() {
    return m_touched ? GetScreenNormalized(m_touchCurrPos - m_touchStartPos) : engine::Vector3(0);
}
