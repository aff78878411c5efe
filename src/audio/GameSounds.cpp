/*
 * Compares whole intervals elapsed before and after this frame: at 0.25, stepping from 0.49 to
 * 0.51 gives 1, then 2.
 */
#include "audio/GameSounds.h"

#include <engine/core/Time.h>

#include <cmath>

namespace Tav {

bool SoundBeat(float interval) {
    const double dt = engine::Time::DeltaTime();
    if (!(interval > 0) || !(dt > 0)) return false;
    const double now = engine::Time::GameTimePrecise();
    return std::floor(now / interval) > std::floor((now - dt) / interval);
}

}  // namespace Tav
