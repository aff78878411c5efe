#pragma once
// A touch control whose movement is the finger's motion since the previous frame, in screen widths;
// the thin-pin tools move their holder by it.

#include "input/TouchControl.h"

class ScreenTouchControl : public TouchControl {
public:
    bool OnUpdate() override;           // follows the finger frame by frame
    engine::Vector3 GetDir() override;  // the last frame's movement, in screen widths

    bool m_ignoreUI = false;  // accept a press even when it starts on an interface element
};
