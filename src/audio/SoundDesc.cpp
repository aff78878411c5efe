#include "audio/SoundDesc.h"

#include <engine/core/Random.h>

#include <limits>

namespace Tav {
namespace {

// A uniform draw in [-variance / 2, +variance / 2]; no draw at all for no spread, so that sounds leave the
// seeded random sequence alone unless they use it.
float Spread(float variance) {
    if (variance == 0) return 0;
    return engine::Random::Range(-variance / 2, variance / 2);
}

}  // namespace

void SoundDesc::Play(float vFactor, float delay, bool loop) {
    engine::AudioSource* target = source.Get();
    if (!target) return;
    if (!(target->Volume() > std::numeric_limits<float>::denorm_min())) return;
    target->SetVolume(volume * (1 + Spread(volumeVariance)) * vFactor);
    target->SetClip(clip);
    target->SetPitch(pitch * (1 + Spread(pitchVariance)));
    target->SetLoop(loop);
    if (delay <= 0)
        target->Play();
    else
        target->PlayDelayed(delay);
}

}  // namespace Tav
