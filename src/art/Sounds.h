#pragma once
// The game's sounds, synthesised in code at 22050 Hz mono (no sound files), and the named-sound table the
// audio manager plays them from. Gameplay plays them by their names (audio/GameSounds.h) through
// TavAudioManager::Play.
// No entry has a random spread, so playing sounds draws nothing from the game's seeded random source.

#include "audio/GameSounds.h"
#include "audio/SoundDesc.h"

#include <string_view>
#include <vector>

namespace Tav {

// One synthesised sound: its name, the longest it may last and how it is made.
struct SoundRecipe {
    const char* name;              // as in the table
    float maxSeconds;              // length budget
    std::vector<float> (*make)();  // the mono samples at SOUND_RATE, within ±SOUND_PEAK
    float volume;                  // the table entry's base volume
};

const std::vector<SoundRecipe>& SoundRecipes();              // every game sound, once each
std::vector<float> MakeSoundSamples(std::string_view name);  // that sound's samples; empty when unknown
std::vector<SoundDesc> GameSounds();  // the named-sound table with every game sound's clip
// Starts synthesising every sound on a worker thread, so that the two above later only take the samples
// (each sound's once; waiting for one not done yet); the sounds are the same either way. Once per run.
void SynthesiseAhead();

}  // namespace Tav
