#pragma once
// A screen hit area that pulses lightly while something dwells inside it.

#include "tasks/ScreenTarget.h"

namespace engine {
class SceneObject;
}

class ThinPinScreenTarget : public ScreenTarget {
public:
    static constexpr float TIMER_SCAN = 1;  // dwell time that fills the pulse count, s

    void OnUpdate(bool isActivating) override;      // paces the dwell pulses
    void ResetScreen() override;                    // nothing inside any more
    bool Contains(engine::SceneObject* weaponObj);  // the object is inside; starts the dwell on entry

    float m_timeSinceSeen = -1;  // game time at which something entered; -1 = nothing inside
    int m_tapticCount = -1;      // hundredths of a second of dwell
};
