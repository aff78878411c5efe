#pragma once
// The named-sound player: a table of named sounds and a ring of ten audio sources reused round-robin.
// Plays by name with a volume factor, a delay and a loop flag, and remembers looping and tracked sounds so
// that they can be stopped by name. Every request is silent while the player's sound switch is off.

#include "audio/SoundDesc.h"

#include <engine/audio/AudioSource.h>
#include <engine/core/Component.h>
#include <engine/core/Ref.h>

#include <string>
#include <vector>

namespace Tav {

class TavAudioManager : public engine::Component {
public:
    static constexpr int SOURCE_COUNT = 10;                // sources in the ring
    static constexpr const char* SOUND_FOLDER = "Sounds";  // clip files under the resources
    static inline TavAudioManager* instance = nullptr;     // the active manager
    static inline float m_volumeFactor = 1;                // applied to every play

    std::vector<SoundDesc> sounds;  // the table (scene-set); first match wins; not resized once sounds play
    std::vector<engine::Ref<engine::AudioSource>> m_audioSources;  // the ring, filled with ten when needed
    std::vector<SoundDesc*> m_loopAudios;     // entries started looping, in start order; repeats allowed
    std::vector<SoundDesc*> m_playingAudios;  // entries started through PlayAndSave, until they stop
    int m_audioSourceIndex = 0;               // round-robin counter, only ever incremented

    static void Play(const std::string& sound, float factor, float delay, bool loop);         // by name
    static void PlayAndSave(const std::string& sound, float factor, float delay, bool loop);  // tracked
    // Plays sound followed by a random number in [1, count] written with at least two digits ("hit07").
    static void PlayRandom(const std::string& sound, int count, float factor, float delay, bool loop);
    static std::string Random(const std::string& sound, int count);  // sound and a number in [1, count]
    static void StopLoopSound(const std::string& s);                 // the first looping entry of that name
    static void StopSound(const std::string& s, bool isContains);    // first tracked, else first looping
    static void StopAllSounds();                                     // every looping entry
    static void ButtonClicked();                                     // the entry "click"
    static float VolumeFactor() { return m_volumeFactor; }           // the global factor of every play
    static void SetVolumeFactor(float factor) { m_volumeFactor = factor; }  // from the next play on

    // The instance step behind the plays: the played entry, or nullptr (switch off, unknown name).
    SoundDesc* PlayEntry(const std::string& sound, float factor, float delay, bool loop);
    SoundDesc* Find(const std::string& sound);  // first entry of that exact name, or nullptr

    // Lets the sound switch pause the listener, and applies the switch's current pause at once.
    static void HookSoundSwitch();

protected:
    void Awake() override;      // becomes the instance and survives scene loads, or removes a duplicate
    void Start() override;      // builds the ring
    void Update() override;     // forgets tracked entries whose source stopped
    void OnDestroy() override;  // stops the loops and leaves no instance behind

private:
    void EnsureRing();  // the ten sources, made once
    static void StopSource(SoundDesc* entry);
    static SoundDesc* TakeFirst(std::vector<SoundDesc*>& list, const std::string& s, bool isContains);
};

}  // namespace Tav
