#pragma once
// Makes its object wobble about its roll axis in a damped burst every three seconds.

#include <engine/core/Component.h>

class FireModeBehaviour : public engine::Component {
public:
    static constexpr float PERIOD = 3;         // from one burst to the next, s
    static constexpr float AMPLITUDE = 15;     // roll at the start of a burst, degrees
    static constexpr float TIME_SCALE = 0.5f;  // burst progress per second: a burst lasts 2 s
    static constexpr float WAVES = 7.5f;       // half periods of the roll over one burst, times pi

    float m_timer = 0;  // seconds since the burst began

protected:
    void OnEnable() override;  // restarts the burst from rest
    void Update() override;    // one frame of the roll
};
