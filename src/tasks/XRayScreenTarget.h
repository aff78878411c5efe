#pragma once
// A screen hit area with an x-ray window: a gauge follows the tool and fills over one second of dwell
// inside the window, then the area reports success once.

#include "tasks/ScreenTarget.h"

namespace engine {
class SceneObject;
}

class XRayScreenTarget : public ScreenTarget {
public:
    static constexpr float TIMER_SCAN = 1;  // dwell time that fills the gauge, s

    void OnUpdate(bool isActivating) override;      // shows and fills the gauge while the dwell lasts
    void ResetScreen() override;                    // hides and empties the gauge, nothing inside
    bool Contains(engine::SceneObject* weaponObj);  // true once, when a full dwell inside the window ends

    engine::Rect m_xrayRect;                            // the x-ray window, screen pixels
    engine::Transform* m_percentageHolder = nullptr;    // carries the gauge; follows the tool
    engine::SceneObject* m_percentageSlider = nullptr;  // the gauge image, shown while filling
    float m_percentageFill = 0;                         // the gauge image's fill amount, 0 to 1
    float m_timeSinceSeen = -1;  // game time at which something entered; -1 = nothing inside
    int m_tapticCount = -1;      // hundredths of a second of dwell
};
