#include "engine/audio/AudioMixer.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/PeakLimiter.h"
#include "engine/core/AheadTask.h"

#include <SDL.h>
#include <SDL_mixer.h>

#ifndef __EMSCRIPTEN__
#include "engine/core/LoadedLibrary.h"
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace engine {
namespace {

constexpr int DEVICE_FREQUENCY = 44100;
constexpr int DEVICE_CHANNELS = 2;
// Sample frames; about 12 ms of latency. Closing the device waits two buffers' time, so the buffer is kept
// short enough for a quick exit.
constexpr int DEVICE_BUFFER = 512;
constexpr int MIXER_CHANNELS = 32;  // voices heard at once; more start silent

// The SDL_mixer functions the backend calls.
// clang-format off
#define MIXER_FUNCTIONS(F) \
    F(Mix_AllocateChannels) \
    F(Mix_CloseAudio) \
    F(Mix_FreeChunk) \
    F(Mix_HaltChannel) \
    F(Mix_LoadWAV_RW) \
    F(Mix_OpenAudio) \
    F(Mix_Pause) \
    F(Mix_PlayChannel) \
    F(Mix_QuerySpec) \
    F(Mix_Resume) \
    F(Mix_SetPostMix) \
    F(Mix_Volume)
// clang-format on

// SDL_mixer, opened when the first device opens (in the loading screen's frames) rather than linked into the
// program: with the decoders it pulls in (MIDI synthesis, MP3, Opus, FLAC, tracker music) it cost every start
// milliseconds of library loading before the game's first line, for sounds the game makes itself. The
// browser build links it into the page. The header gives the functions' types.
struct MixerLibrary {
#define MIXER_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;
    MIXER_FUNCTIONS(MIXER_FUNCTION_POINTER)
#undef MIXER_FUNCTION_POINTER
};

MixerLibrary& Mixer() {
    static MixerLibrary mixer;
    return mixer;
}

// Loads SDL_mixer once (main thread); false with the reason in error when it cannot be had.
bool LoadMixer(std::string& error) {
    static bool loaded = false;
    static std::string failure;
    if (loaded) return true;
    if (!failure.empty()) {
        error = failure;
        return false;
    }
    MixerLibrary found;
#ifdef __EMSCRIPTEN__
#define MIXER_FUNCTION_LINKED(name) found.name = &::name;
    MIXER_FUNCTIONS(MIXER_FUNCTION_LINKED)
#undef MIXER_FUNCTION_LINKED
#else
    // The file name of SDL_mixer 2 for SDL 2, whatever its minor version.
    void* library = OpenLibrary("libSDL2_mixer-2.0.so.0", "SDL_mixer", failure);
#define MIXER_FUNCTION_LOOKUP(name) \
    if (failure.empty()) FindFunction(library, #name, found.name, "SDL_mixer lacks", failure);
    MIXER_FUNCTIONS(MIXER_FUNCTION_LOOKUP)
#undef MIXER_FUNCTION_LOOKUP
    if (!failure.empty()) {
        error = failure;
        return false;
    }
#endif
    Mixer() = found;
    loaded = true;
    return true;
}

void PutU16(std::vector<unsigned char>& out, uint32_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xff));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xff));
}

void PutU32(std::vector<unsigned char>& out, uint32_t value) {
    PutU16(out, value & 0xffff);
    PutU16(out, value >> 16);
}

// The clip as a 16-bit WAV file in memory, which SDL_mixer converts to the device's format. Its samples are
// stored at the limiter's headroom: the mix of several loud sounds stays within 16 bits and the limiter
// brings it back to level.
std::vector<unsigned char> ToWav(const AudioClip& clip) {
    const uint32_t dataBytes = static_cast<uint32_t>(clip.Samples().size() * sizeof(int16_t));
    const uint32_t channels = static_cast<uint32_t>(clip.Channels());
    const uint32_t frequency = static_cast<uint32_t>(clip.Frequency());
    std::vector<unsigned char> out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    PutU32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, channels);
    PutU32(out, frequency);
    PutU32(out, frequency * channels * 2);
    PutU16(out, channels * 2);
    PutU16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutU32(out, dataBytes);
    for (int16_t sample : clip.Samples()) {
        const auto quieter = static_cast<int16_t>(std::lround(sample * PeakLimiter::HEADROOM));
        PutU16(out, static_cast<uint16_t>(quieter));
    }
    return out;
}

// The limiter on the device's mixed output, run on the audio thread after SDL_mixer mixed the channels.
void LimitMix(void* limiter, Uint8* stream, int bytes) {
    static_cast<PeakLimiter*>(limiter)->Process(reinterpret_cast<int16_t*>(stream),
                                                static_cast<size_t>(bytes) / sizeof(int16_t));
}

// Plays voices on SDL_mixer's channels. A voice keeps its channel until another voice takes it over, so
// stopping a voice whose sound already ended never cuts a newer one. SDL_mixer has no pitch control and a
// channel's loop count is fixed when it starts: pitch and later loop changes are kept but not heard.
class MixerBackend final : public AudioBackend {
public:
    MixerBackend(int frequency, int channels)
        : m_channelOwner(MIXER_CHANNELS, NO_VOICE), m_limiter(frequency, channels) {
        Mixer().Mix_SetPostMix(LimitMix, &m_limiter);
    }

    // Silent at once; the device itself is closed by BeginClosingMixerDevice.
    ~MixerBackend() override {
        Mixer().Mix_SetPostMix(nullptr, nullptr);
        Mixer().Mix_HaltChannel(-1);
        for (auto& [id, cached] : m_chunks) Mixer().Mix_FreeChunk(cached.chunk);
    }

    VoiceId StartVoice(const std::shared_ptr<AudioClip>& clip, float volume, float, bool loop) override {
        const VoiceId id = m_nextId++;
        Voice voice;
        voice.volume = volume;
        if (Mix_Chunk* chunk = ChunkFor(clip)) {
            const int channel = Mixer().Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
            if (channel >= 0 && channel < MIXER_CHANNELS) {
                voice.channel = channel;
                m_channelOwner[static_cast<size_t>(channel)] = id;
                ApplyVolume(voice);
                if (m_listenerPaused) Mixer().Mix_Pause(channel);
            }
        }
        m_voices[id] = voice;
        return id;
    }

    void StopVoice(VoiceId id) override {
        auto it = m_voices.find(id);
        if (it == m_voices.end()) return;
        if (Owns(id, it->second)) {
            Mixer().Mix_HaltChannel(it->second.channel);
            m_channelOwner[static_cast<size_t>(it->second.channel)] = NO_VOICE;
        }
        m_voices.erase(it);
    }

    void PauseVoice(VoiceId id, bool paused) override {
        auto it = m_voices.find(id);
        if (it == m_voices.end()) return;
        it->second.paused = paused;
        if (!Owns(id, it->second) || m_listenerPaused) return;
        if (paused)
            Mixer().Mix_Pause(it->second.channel);
        else
            Mixer().Mix_Resume(it->second.channel);
    }

    void SetVoiceVolume(VoiceId id, float volume) override {
        auto it = m_voices.find(id);
        if (it == m_voices.end()) return;
        it->second.volume = volume;
        if (Owns(id, it->second)) ApplyVolume(it->second);
    }

    void SetVoicePitch(VoiceId, float) override {}
    void SetVoiceLoop(VoiceId, bool) override {}

    void SetListener(bool paused, float volume) override {
        m_listenerPaused = paused;
        m_listenerVolume = volume;
        for (auto& [id, voice] : m_voices) {
            if (!Owns(id, voice)) continue;
            ApplyVolume(voice);
            if (paused)
                Mixer().Mix_Pause(voice.channel);
            else if (!voice.paused)
                Mixer().Mix_Resume(voice.channel);
        }
    }

    bool HasDevice() const override { return true; }
    void SuspendDevice(bool suspended) override { SDL_PauseAudio(suspended ? 1 : 0); }

private:
    struct Voice {
        int channel = -1;  // -1: not heard (silent clip, no free channel)
        float volume = 1;
        bool paused = false;
    };
    struct CachedChunk {
        std::weak_ptr<AudioClip> clip;
        Mix_Chunk* chunk = nullptr;
    };

    bool Owns(VoiceId id, const Voice& voice) const {
        return voice.channel >= 0 && m_channelOwner[static_cast<size_t>(voice.channel)] == id;
    }

    void ApplyVolume(const Voice& voice) const {
        const float level = std::clamp(voice.volume * m_listenerVolume, 0.0f, 1.0f);
        Mixer().Mix_Volume(voice.channel, static_cast<int>(std::lround(level * MIX_MAX_VOLUME)));
    }

    Mix_Chunk* ChunkFor(const std::shared_ptr<AudioClip>& clip) {
        if (!clip || clip->IsSilent()) return nullptr;
        auto found = m_chunks.find(clip->Id());
        if (found != m_chunks.end()) return found->second.chunk;
        ForgetExpiredChunks();
        const std::vector<unsigned char> wav = ToWav(*clip);
        SDL_RWops* ops = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
        Mix_Chunk* chunk = ops ? Mixer().Mix_LoadWAV_RW(ops, 1) : nullptr;
        // The mixer converts into a buffer sized for its intermediate steps (float samples, before the
        // channels and the rate are doubled), four times what the converted sound needs; it is cut to fit.
        if (chunk && chunk->allocated && chunk->alen > 0) {
            if (void* fitted = SDL_realloc(chunk->abuf, chunk->alen))
                chunk->abuf = static_cast<Uint8*>(fitted);
        }
        m_chunks[clip->Id()] = CachedChunk{clip, chunk};  // a failed conversion stays silent, not retried
        return chunk;
    }

    void ForgetExpiredChunks() {
        for (auto it = m_chunks.begin(); it != m_chunks.end();) {
            if (!it->second.clip.expired()) {
                ++it;
                continue;
            }
            if (it->second.chunk)
                Mixer().Mix_FreeChunk(it->second.chunk);  // halts the channels still playing it
            it = m_chunks.erase(it);
        }
    }

    std::unordered_map<VoiceId, Voice> m_voices;
    std::vector<VoiceId> m_channelOwner;
    std::unordered_map<uint64_t, CachedChunk> m_chunks;
    VoiceId m_nextId = 1;
    bool m_listenerPaused = false;
    float m_listenerVolume = 1;
    PeakLimiter m_limiter;  // touched by the audio thread only, once installed
};

// The device being closed on its own thread. It is joined before the next device opens, and at the latest
// when the program ends, so the program never ends while SDL closes the device. Only the device closes
// there: SDL's subsystems are given back on the main thread, which starts and stops the others.
struct DeviceCloser {
    std::thread thread;
    bool open = false;         // a device is open: its backend may still play
    bool subsystemUp = false;  // SDL's audio is still started for a device closed or closing
    ~DeviceCloser() {
        if (thread.joinable()) thread.join();
    }
};

DeviceCloser& Closer() {
    static DeviceCloser closer;
    return closer;
}

}  // namespace

void BeginClosingMixerDevice() {
    DeviceCloser& closer = Closer();
    if (!closer.open) return;
    closer.open = false;
    closer.subsystemUp = true;
    // Nothing else touches SDL's audio meanwhile: the backend is gone and the next open waits for this. Without
    // a thread (the browser build, where it is quick) it closes here.
    closer.thread = StartOrDoHere(Mixer().Mix_CloseAudio);
}

void FinishClosingMixerDevice() {
    DeviceCloser& closer = Closer();
    if (closer.thread.joinable()) closer.thread.join();
    if (closer.subsystemUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    closer.subsystemUp = false;
}

std::unique_ptr<AudioBackend> OpenMixerBackend(std::string& error) {
    FinishClosingMixerDevice();
    if (!LoadMixer(error)) return nullptr;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("SDL audio: ") + SDL_GetError();
        return nullptr;
    }
    if (Mixer().Mix_OpenAudio(DEVICE_FREQUENCY, AUDIO_S16SYS, DEVICE_CHANNELS, DEVICE_BUFFER) != 0) {
        error = std::string("SDL_mixer: ") + Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    int frequency = DEVICE_FREQUENCY, channels = DEVICE_CHANNELS;
    Uint16 format = AUDIO_S16SYS;
    Mixer().Mix_QuerySpec(&frequency, &format, &channels);
    if (format != AUDIO_S16SYS) {  // the limiter works on 16-bit samples, as asked for
        error = "SDL_mixer: the device does not take 16-bit samples";
        Mixer().Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mixer().Mix_AllocateChannels(MIXER_CHANNELS);
    Closer().open = true;
    return std::make_unique<MixerBackend>(frequency, channels);
}

}  // namespace engine
