#pragma once
// What turns playing sources into sound. Sources keep the time themselves (a clip plays for its length in
// game time, scaled by pitch) and tell the backend when a voice starts, changes and stops; a backend only
// makes it heard. The silent backend hears nothing and remembers everything, for tests and headless runs.

#include <engine/audio/AudioClip.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

using VoiceId = uint32_t;               // one playing sound in a backend; 0 is no voice
inline constexpr VoiceId NO_VOICE = 0;  // the id of no voice

// The interface every backend offers; main thread only.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Starts hearing clip from its beginning; volume 0–1 is the source's, before the listener's volume.
    virtual VoiceId StartVoice(const std::shared_ptr<AudioClip>& clip, float volume, float pitch,
                               bool loop) = 0;
    virtual void StopVoice(VoiceId voice) = 0;                     // unknown or stopped voices are ignored
    virtual void PauseVoice(VoiceId voice, bool paused) = 0;       // holds or resumes one voice
    virtual void SetVoiceVolume(VoiceId voice, float volume) = 0;  // the source's volume, 0–1
    virtual void SetVoicePitch(VoiceId voice, float pitch) = 0;    // playback speed, 1 is normal
    virtual void SetVoiceLoop(VoiceId voice, bool loop) = 0;       // whether it starts over at its end
    virtual void SetListener(bool paused, float volume) = 0;       // the global pause and volume
    virtual bool HasDevice() const { return false; }               // true when something is actually heard
    virtual void SuspendDevice(bool) {
    }  // stops (true) or restarts the device's output, voices kept as they are
};

// One voice as the silent backend saw it.
struct SilentVoice {
    VoiceId id = NO_VOICE;  // as handed to the source
    std::string clip;       // the clip's name
    float volume = 0;       // latest volume set
    float pitch = 1;        // latest pitch set
    bool loop = false;      // latest loop flag set
    bool paused = false;    // held by its source
    bool stopped = false;   // ended or stopped; never heard again
};

// Plays nothing and records the voices, in start order: every playing one and the latest stopped ones.
// Older stopped voices are forgotten, so that a long headless session (the bot plays thousands of levels)
// keeps a bounded record; the start counts per clip stay exact.
class SilentAudioBackend final : public AudioBackend {
public:
    VoiceId StartVoice(const std::shared_ptr<AudioClip>& clip, float volume, float pitch, bool loop) override;
    void StopVoice(VoiceId voice) override;
    void PauseVoice(VoiceId voice, bool paused) override;
    void SetVoiceVolume(VoiceId voice, float volume) override;
    void SetVoicePitch(VoiceId voice, float pitch) override;
    void SetVoiceLoop(VoiceId voice, bool loop) override;
    void SetListener(bool paused, float volume) override;

    static constexpr size_t KEPT_STOPPED = 256;  // stopped voices kept on record, at least

    const std::vector<SilentVoice>& Voices() const { return m_voices; }  // the voices on record
    const SilentVoice* Find(VoiceId voice) const;  // nullptr when unknown or forgotten
    std::vector<SilentVoice> Playing() const;      // started and not yet stopped
    int StartCount(std::string_view clip) const;   // voices ever started for that clip
    bool IsPlaying(std::string_view clip) const;                         // a voice of that clip not stopped
    bool ListenerPaused() const { return m_listenerPaused; }             // as last told
    float ListenerVolume() const { return m_listenerVolume; }            // as last told
    void Clear();                                                        // forgets every voice

private:
    SilentVoice* Lookup(VoiceId voice);
    void ForgetOldStopped();  // drops the oldest stopped voices once the record has grown long

    std::vector<SilentVoice> m_voices;
    std::map<std::string, int, std::less<>> m_starts;  // voices started per clip
    VoiceId m_nextId = 1;
    bool m_listenerPaused = false;
    float m_listenerVolume = 1;
};

// The process-wide choice of backend; main thread only.
class Audio {
public:
    // Headless: the silent backend. Otherwise SDL2_mixer on the default device, or the silent backend with
    // one log line when no device opens; never fails.
    static void Start(bool headless);
    // Stops every sound at once and starts closing the device, which takes a few buffers' time, on a thread
    // of its own; the silent backend is used again from here on.
    static void BeginShutdown();
    static void Shutdown();  // BeginShutdown, then waits until the device is closed
    static AudioBackend& Backend();                 // the one in use
    static void SetBackend(AudioBackend* backend);  // not owned; nullptr restores the built-in silent one
    static SilentAudioBackend& BuiltInSilent();     // the silent backend used when no other is set
    static uint64_t BackendGeneration();            // changes whenever the backend does
};

}  // namespace engine
