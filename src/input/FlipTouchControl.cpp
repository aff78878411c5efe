/*
 * Reports a held drag from its fixed press point, in screen widths.
 */
#include "input/FlipTouchControl.h"

#include <engine/core/Input.h>

bool FlipTouchControl::OnUpdate() {
    AcceptPress(m_ignoreUI);
    if (engine::Input::GetPointerUp()) return EndPress();
    if (m_touched) m_touchCurrPos = GetMousePos();  // the press point stays the reference
    return false;
}

engine::Vector3 FlipTouchControl::GetDir() {
    // Already zero in the release frame, since EndPress clears m_touched.
    return m_touched ? GetScreenNormalized(m_touchCurrPos - m_touchStartPos) : engine::Vector3(0);
}
