#pragma once
// The SDL2_mixer backend, opened on the default audio device. Used by Audio::Start; SDL stays in the source.

#include <engine/audio/AudioBackend.h>

#include <memory>
#include <string>

namespace engine {

// A backend playing on the default device, or nullptr with what went wrong in error. A device still
// closing is waited for first.
std::unique_ptr<AudioBackend> OpenMixerBackend(std::string& error);

// Closing the device, once its backend is gone (which stopped every voice). The device lets its last two
// buffers play out before it closes, so it closes on a thread of its own while the program goes on.
void BeginClosingMixerDevice();
void FinishClosingMixerDevice();  // waits until the device is closed; nothing when none is closing

}  // namespace engine
