#pragma once
// A touch control whose movement is the whole drag since the press, in screen widths; the pore strip's
// peel gesture reads it.

#include "input/TouchControl.h"

class FlipTouchControl : public TouchControl {
public:
    bool OnUpdate() override;           // keeps the press point, follows the finger
    engine::Vector3 GetDir() override;  // the drag since the press, in screen widths

    bool m_ignoreUI = false;  // accept a press even when it starts on an interface element
};
