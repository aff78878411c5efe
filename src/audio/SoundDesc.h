#pragma once
// One named entry of the sound table: the clip and how loud and how high it plays, with a random spread.

#include <engine/audio/AudioClip.h>
#include <engine/audio/AudioSource.h>
#include <engine/core/Ref.h>

#include <memory>
#include <string>

namespace Tav {

struct SoundDesc {
    std::string name;                         // key by which the sound is played
    std::shared_ptr<engine::AudioClip> clip;  // the sound data
    float volume = 1;                         // base volume
    float volumeVariance = 0;                 // full width of the random volume spread, a fraction of volume
    float pitch = 1;                          // base pitch
    float pitchVariance = 0;                  // full width of the random pitch spread, a fraction of pitch
    engine::Ref<engine::AudioSource> source;  // the source of the latest play; set by the manager

    // Plays the clip on source; does nothing without a source or when the source sits at volume 0.
    void Play(float vFactor, float delay, bool loop);
};

}  // namespace Tav
