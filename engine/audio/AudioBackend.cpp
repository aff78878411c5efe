/*
 * Picks which backend receives the sound calls, and implements the one that only keeps records. A
 * single AudioState holds the device backend it owns, a pointer to the backend in use and a
 * generation count. Start, BeginShutdown and SetBackend change that pointer through Use, while
 * Backend falls back to the silent one when it is null. Voice changes in the silent backend go
 * through Lookup, so a stopped voice keeps its last recorded values.
 */
#include "engine/audio/AudioBackend.h"

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"

#include <algorithm>

namespace engine {
namespace {

constexpr std::string_view TAG = "Audio";

struct AudioState {
    SilentAudioBackend silent;
    std::unique_ptr<AudioBackend> device;  // the opened device backend, when one is
    AudioBackend* current = nullptr;       // nullptr: the silent one
    uint64_t generation = 1;
};

AudioState& State() {
    static AudioState state;
    return state;
}

// The new backend has not been told the current pause and volume, so they are sent at once.
// Setting the same backend again still raises the generation.
void Use(AudioBackend* backend) {
    AudioState& state = State();
    state.current = backend;
    ++state.generation;
    Audio::Backend().SetListener(AudioListener::IsPaused(), AudioListener::Volume());
}

}  // namespace

VoiceId SilentAudioBackend::StartVoice(const std::shared_ptr<AudioClip>& clip, float volume, float pitch,
                                       bool loop) {
    SilentVoice voice;
    voice.id = m_nextId++;
    voice.clip = clip ? clip->Name() : std::string();
    voice.volume = volume;
    voice.pitch = pitch;
    voice.loop = loop;
    ForgetOldStopped();
    ++m_starts[voice.clip];
    m_voices.push_back(std::move(voice));
    return m_voices.back().id;
}

void SilentAudioBackend::ForgetOldStopped() {
    if (m_voices.size() < 2 * KEPT_STOPPED) return;  // checked again only after as many new starts
    size_t stopped = static_cast<size_t>(
        std::count_if(m_voices.begin(), m_voices.end(), [](const SilentVoice& v) { return v.stopped; }));
    if (stopped <= KEPT_STOPPED) return;
    // With 512 voices on record and 500 of them stopped, 244 are forgotten and 268 stay. Playing
    // voices are never dropped, so the record can pass 512 while many play.
    size_t forget = stopped - KEPT_STOPPED;
    // The record is in start order, so the voices started first go first. The count is captured by
    // reference because the algorithm may copy the predicate.
    std::erase_if(m_voices, [&forget](const SilentVoice& v) {
        if (!v.stopped || forget == 0) return false;
        --forget;
        return true;
    });
}

// The pointer leads into m_voices and is valid only until the next StartVoice or Clear.
SilentVoice* SilentAudioBackend::Lookup(VoiceId voice) {
    auto it = std::find_if(m_voices.begin(), m_voices.end(),
                           [voice](const SilentVoice& v) { return v.id == voice; });
    return it == m_voices.end() || it->stopped ? nullptr : &*it;
}

const SilentVoice* SilentAudioBackend::Find(VoiceId voice) const {
    auto it = std::find_if(m_voices.begin(), m_voices.end(),
                           [voice](const SilentVoice& v) { return v.id == voice; });
    return it == m_voices.end() ? nullptr : &*it;
}

void SilentAudioBackend::StopVoice(VoiceId voice) {
    if (SilentVoice* v = Lookup(voice)) v->stopped = true;
}

void SilentAudioBackend::PauseVoice(VoiceId voice, bool paused) {
    if (SilentVoice* v = Lookup(voice)) v->paused = paused;
}

void SilentAudioBackend::SetVoiceVolume(VoiceId voice, float volume) {
    if (SilentVoice* v = Lookup(voice)) v->volume = volume;
}

void SilentAudioBackend::SetVoicePitch(VoiceId voice, float pitch) {
    if (SilentVoice* v = Lookup(voice)) v->pitch = pitch;
}

void SilentAudioBackend::SetVoiceLoop(VoiceId voice, bool loop) {
    if (SilentVoice* v = Lookup(voice)) v->loop = loop;
}

void SilentAudioBackend::SetListener(bool paused, float volume) {
    m_listenerPaused = paused;
    m_listenerVolume = volume;
}

std::vector<SilentVoice> SilentAudioBackend::Playing() const {
    std::vector<SilentVoice> playing;
    for (const SilentVoice& v : m_voices) {
        if (!v.stopped) playing.push_back(v);
    }
    return playing;
}

int SilentAudioBackend::StartCount(std::string_view clip) const {
    const auto it = m_starts.find(clip);
    return it == m_starts.end() ? 0 : it->second;
}

bool SilentAudioBackend::IsPlaying(std::string_view clip) const {
    return std::any_of(m_voices.begin(), m_voices.end(),
                       [clip](const SilentVoice& v) { return !v.stopped && v.clip == clip; });
}

// m_nextId is kept, so an id from before the clear does not match a voice started soon after it.
void SilentAudioBackend::Clear() {
    m_voices.clear();
    m_starts.clear();
}

void Audio::Start(bool headless) {
    AudioState& state = State();
    // With a device open, a repeated call does nothing, whatever headless says; after a failed
    // open the next call tries again.
    if (state.device) return;
    if (headless) {
        Use(nullptr);
        return;
    }
    std::string error;
    state.device = OpenMixerBackend(error);
    if (!state.device) {
        Log::Info(TAG, "no audio device opened (" + error + "); the game plays silent");
        Use(nullptr);
        return;
    }
    Use(state.device.get());
}

void Audio::BeginShutdown() {
    AudioState& state = State();
    if (!state.device) return;
    // The switch comes before the reset, so current never points to the destroyed device backend.
    // A backend set through SetBackend stays in use.
    if (state.current == state.device.get()) Use(nullptr);
    state.device.reset();  // every voice stops with the backend
    BeginClosingMixerDevice();
}

void Audio::Shutdown() {
    // Returns early when the device backend is already gone, so Shutdown can follow an earlier
    // BeginShutdown and still finish the closing.
    BeginShutdown();
    FinishClosingMixerDevice();
}

AudioBackend& Audio::Backend() {
    AudioState& state = State();
    return state.current ? *state.current : state.silent;
}

void Audio::SetBackend(AudioBackend* backend) { Use(backend); }

SilentAudioBackend& Audio::BuiltInSilent() { return State().silent; }

uint64_t Audio::BackendGeneration() { return State().generation; }

}  // namespace engine
