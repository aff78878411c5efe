#pragma once
// A component that plays one clip at a time, plus overlapping one-shots. Playback advances in LateUpdate
// by the frame's game time × pitch, so a play asked for during Update or a sequence counts from this
// frame; a clip ends after its length, a looping one wraps until stopped. Nothing advances while the
// listener is paused.

#include <engine/audio/AudioBackend.h>
#include <engine/audio/AudioClip.h>
#include <engine/core/Component.h>

#include <memory>
#include <vector>

namespace engine {

// The global listener: pauses every source and scales every volume.
class AudioListener {
public:
    static void SetPause(bool paused);    // paused sources neither advance nor are heard
    static bool IsPaused();               // as last set; off at start
    static void SetVolume(float volume);  // clamped to 0–1
    static float Volume();                // 1 at start
};

// Plays one clip, and one-shots over it, on the backend in use.
class AudioSource : public Component {
public:
    ~AudioSource() override;  // stops whatever still plays

    const std::shared_ptr<AudioClip>& Clip() const { return m_clip; }  // what Play plays
    void SetClip(std::shared_ptr<AudioClip> clip);                     // takes effect at the next play
    float Volume() const { return m_volume; }                          // 0–1
    void SetVolume(float volume);                                      // clamped to 0–1; heard at once
    float Pitch() const { return m_pitch; }                            // playback speed, 1 is normal
    void SetPitch(float pitch);                         // clamped to 0–3; 0 holds the playback where it is
    bool Loop() const { return m_loop; }                // the clip starts over at its end
    void SetLoop(bool loop);                            // also changes the clip that is playing
    bool PlayOnAwake() const { return m_playOnAwake; }  // on by default
    void SetPlayOnAwake(bool play) { m_playOnAwake = play; }  // plays whenever the source is enabled

    void Play();                      // the clip from its start; a play already going is cut
    void PlayDelayed(float seconds);  // as Play after that much game time; counts as playing meanwhile
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1);  // overlaps the clip
    void Stop();             // the clip, a pending delayed play and every one-shot
    void Pause();            // holds everything that plays
    void UnPause();          // goes on where Pause held it
    bool IsPlaying() const;  // the clip or a one-shot plays (or a delayed play waits), not paused
    bool IsPaused() const { return m_paused; }       // held by Pause
    float Time() const { return m_time; }            // seconds into the clip
    float DelayLeft() const { return m_delayLeft; }  // game seconds before a delayed play starts

    void Advance(float deltaSeconds);  // the per-frame step; LateUpdate calls it with the frame's game time

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    struct OneShot {
        std::shared_ptr<AudioClip> clip;
        float volumeScale = 1;
        float time = 0;
        VoiceId voice = NO_VOICE;
    };

    void StartMainVoice();
    void StopMainVoice();
    void StopOneShots();
    void ForgetForeignVoices();  // voice ids of a backend no longer in use mean nothing

    std::shared_ptr<AudioClip> m_clip;
    float m_volume = 1;
    float m_pitch = 1;
    bool m_loop = false;
    bool m_playOnAwake = true;

    bool m_playing = false;  // the clip plays or waits for its delay
    bool m_paused = false;
    float m_time = 0;
    float m_delayLeft = 0;
    VoiceId m_voice = NO_VOICE;
    std::vector<OneShot> m_oneShots;
    uint64_t m_backendGeneration = 0;  // the backend the voices were started on
};

}  // namespace engine
