#pragma once
// The two sound switches, stored as plain integers (1 on, 0 off; an absent key counts as on). The sound
// switch also pauses or resumes all game audio through the global listener.

#include <functional>

class TavMusicSave {
public:
    static constexpr const char* SOUND_ON = "SOUND_ON";  // store key of the sound switch
    static constexpr const char* MUSIC_ON = "MUSIC_ON";  // store key of the music switch

    using ListenerPause = std::function<void(bool paused)>;  // pauses (true) or resumes all game audio

    static inline bool SoundIsOn = true;  // both on until Init reads the store
    static inline bool MusicIsOn = true;

    static void Init();  // reads both switches, then pauses or resumes the audio to match the sound one
    static void ToggleSound();  // flips, stores and applies the sound switch
    static void ToggleMusic();  // flips and stores the music switch; pauses nothing

    static void SetListenerPause(ListenerPause pause);  // where pauses go; none only remembers them
    static bool ListenerPaused();                       // the last pause state applied

private:
    static void ApplyPause(bool paused);
};
