/*
 * Playback is timed here by game time and not by asking the backend: Play or PlayDelayed sets the
 * state, Advance moves the clip's and the one-shots' times each frame and stops a voice when its
 * time reaches the clip's length. The backend only makes the sound, reached through voice ids that
 * are valid for one backend generation, so ForgetForeignVoices runs before stored ids are used.
 * Listener pause and volume are process-wide state that is handed to the backend and, for the
 * pause, also read by Advance.
 */
#include "engine/audio/AudioSource.h"

#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr float MAX_PITCH = 3;

struct ListenerState {
    bool paused = false;
    float volume = 1;
};

ListenerState& Listener() {
    static ListenerState state;
    return state;
}

}  // namespace

void AudioListener::SetPause(bool paused) {
    Listener().paused = paused;
    Audio::Backend().SetListener(paused, Listener().volume);
}

bool AudioListener::IsPaused() { return Listener().paused; }

void AudioListener::SetVolume(float volume) {
    // NaN would pass through clamp unchanged, so a non-finite volume is turned into silence first.
    Listener().volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    Audio::Backend().SetListener(Listener().paused, Listener().volume);
}

float AudioListener::Volume() { return Listener().volume; }

AudioSource::~AudioSource() { Stop(); }

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) { m_clip = std::move(clip); }

void AudioSource::SetVolume(float volume) {
    m_volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    ForgetForeignVoices();
    AudioBackend& backend = Audio::Backend();
    if (m_voice != NO_VOICE) backend.SetVoiceVolume(m_voice, m_volume);
    for (const OneShot& shot : m_oneShots) {
        if (shot.voice != NO_VOICE) backend.SetVoiceVolume(shot.voice, m_volume * shot.volumeScale);
    }
}

void AudioSource::SetPitch(float pitch) {
    m_pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.0f, MAX_PITCH) : 1.0f;
    ForgetForeignVoices();
    AudioBackend& backend = Audio::Backend();
    if (m_voice != NO_VOICE) backend.SetVoicePitch(m_voice, m_pitch);
    for (const OneShot& shot : m_oneShots) {
        if (shot.voice != NO_VOICE) backend.SetVoicePitch(shot.voice, m_pitch);
    }
}

void AudioSource::SetLoop(bool loop) {
    m_loop = loop;
    ForgetForeignVoices();
    if (m_voice != NO_VOICE) Audio::Backend().SetVoiceLoop(m_voice, m_loop);
}

void AudioSource::Play() {
    // Must come before the new voice starts: it clears m_paused, which would keep Advance from
    // moving the clip, and it also resumes one-shots that Pause held.
    UnPause();
    StopMainVoice();
    m_delayLeft = 0;
    m_time = 0;
    m_playing = m_clip != nullptr;
    if (m_playing) StartMainVoice();
}

void AudioSource::PlayDelayed(float seconds) {
    // Written as a negation so that NaN, like zero and negative delays, plays at once.
    if (!(seconds > 0)) {
        Play();
        return;
    }
    UnPause();
    StopMainVoice();
    m_time = 0;
    m_playing = m_clip != nullptr;
    m_delayLeft = m_playing ? seconds : 0;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
    if (!clip) return;
    ForgetForeignVoices();
    OneShot shot;
    shot.clip = clip;
    // The scale has no upper limit, only the source's own volume has: volume 0.5 with scale 1.5
    // asks the backend for 0.75.
    shot.volumeScale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 0.0f;
    shot.voice = Audio::Backend().StartVoice(clip, m_volume * shot.volumeScale, m_pitch, false);
    // StartVoice begins to sound at once, so a one-shot added to a paused source is held here
    // until UnPause.
    if (m_paused) Audio::Backend().PauseVoice(shot.voice, true);
    m_oneShots.push_back(std::move(shot));
}

void AudioSource::Stop() {
    StopMainVoice();
    StopOneShots();
    m_playing = false;
    m_paused = false;
    m_time = 0;
    m_delayLeft = 0;
}

void AudioSource::Pause() {
    // With nothing playing the source does not become paused, so a later one-shot is heard without
    // an UnPause.
    if (m_paused || (!m_playing && m_oneShots.empty())) return;
    m_paused = true;
    ForgetForeignVoices();
    AudioBackend& backend = Audio::Backend();
    if (m_voice != NO_VOICE) backend.PauseVoice(m_voice, true);
    for (const OneShot& shot : m_oneShots) {
        if (shot.voice != NO_VOICE) backend.PauseVoice(shot.voice, true);
    }
}

void AudioSource::UnPause() {
    if (!m_paused) return;
    m_paused = false;
    ForgetForeignVoices();
    AudioBackend& backend = Audio::Backend();
    if (m_voice != NO_VOICE) backend.PauseVoice(m_voice, false);
    for (const OneShot& shot : m_oneShots) {
        if (shot.voice != NO_VOICE) backend.PauseVoice(shot.voice, false);
    }
}

bool AudioSource::IsPlaying() const { return !m_paused && (m_playing || !m_oneShots.empty()); }

void AudioSource::Advance(float deltaSeconds) {
    if (m_paused || AudioListener::IsPaused() || !(deltaSeconds > 0)) return;
    ForgetForeignVoices();
    float step = deltaSeconds;
    if (m_playing && m_delayLeft > 0) {
        if (step < m_delayLeft) {
            m_delayLeft -= step;
            step = 0;
        } else {
            // With 0.01 s of delay left and a 0.016 s frame, the clip starts now and its time
            // moves on by 0.006 s × pitch.
            step -= m_delayLeft;  // the rest of this frame already counts as playing
            m_delayLeft = 0;
            StartMainVoice();
        }
    }
    if (m_playing && m_delayLeft <= 0) {
        const float length = m_clip ? m_clip->Length() : 0;
        m_time += step * m_pitch;
        if (m_time >= length) {
            if (m_loop) {
                // Keeps the overshoot so loops do not drift: a time of 2.1 in a 2 s clip becomes
                // 0.1. A looping clip of length 0 stays at 0 and goes on counting as playing.
                m_time = length > 0 ? std::fmod(m_time, length) : 0;
            } else {
                StopMainVoice();
                m_playing = false;
                m_time = 0;
            }
        }
    }
    // Uses the whole frame, not step: a pending delay holds back only the main clip.
    for (OneShot& shot : m_oneShots) shot.time += deltaSeconds * m_pitch;
    AudioBackend& backend = Audio::Backend();
    std::erase_if(m_oneShots, [&backend](const OneShot& shot) {
        if (shot.time < shot.clip->Length()) return false;
        if (shot.voice != NO_VOICE) backend.StopVoice(shot.voice);
        return true;
    });
}

void AudioSource::OnEnable() {
    if (m_playOnAwake && m_clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::LateUpdate() { Advance(engine::Time::DeltaTime()); }

void AudioSource::StartMainVoice() {
    // Has to precede the assignment: it records the current generation, otherwise the next call
    // would see a change and drop the new id.
    ForgetForeignVoices();
    m_voice = Audio::Backend().StartVoice(m_clip, m_volume, m_pitch, m_loop);
}

void AudioSource::StopMainVoice() {
    ForgetForeignVoices();
    if (m_voice != NO_VOICE) Audio::Backend().StopVoice(m_voice);
    m_voice = NO_VOICE;
}

void AudioSource::StopOneShots() {
    ForgetForeignVoices();
    AudioBackend& backend = Audio::Backend();
    for (const OneShot& shot : m_oneShots) {
        if (shot.voice != NO_VOICE) backend.StopVoice(shot.voice);
    }
    m_oneShots.clear();
}

// After a backend change the ids are dropped without stopping them, since the new backend may use
// the same numbers for other voices. Times and the playing state stay, so a clip still ends on
// schedule, though unheard.
void AudioSource::ForgetForeignVoices() {
    const uint64_t generation = Audio::BackendGeneration();
    if (generation == m_backendGeneration) return;
    m_backendGeneration = generation;
    m_voice = NO_VOICE;
    for (OneShot& shot : m_oneShots) shot.voice = NO_VOICE;
}

}  // namespace engine
