#pragma once
// The SDL2_mixer backend, opened on the default audio device. Used by Audio::Start; SDL stays in the source.

#include <engine/audio/AudioBackend.h>

#include <memory>
#include <string>

namespace engine {

// A backend playing on the default device, or nullptr with what went wrong in error.
std::unique_ptr<AudioBackend> OpenMixerBackend(std::string& error);

}  // namespace engine
