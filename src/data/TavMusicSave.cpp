/*
 * Keeps the sound and music switches in step with the preference store. A listener hook set after
 * Init is first called at the next sound toggle, as setting it applies nothing.
 */
#include "data/TavMusicSave.h"

#include <engine/storage/PreferenceStore.h>

#include <utility>

namespace {

TavMusicSave::ListenerPause& PauseHook() {
    static TavMusicSave::ListenerPause hook;
    return hook;
}

bool& PausedState() {
    static bool paused = false;
    return paused;
}

}  // namespace

void TavMusicSave::Init() {
    SoundIsOn = engine::Prefs::GetInt(SOUND_ON, 1) == 1;
    MusicIsOn = engine::Prefs::GetInt(MUSIC_ON, 1) == 1;
    ApplyPause(!SoundIsOn);
}

void TavMusicSave::ToggleSound() {
    SoundIsOn = !SoundIsOn;
    engine::Prefs::SetInt(SOUND_ON, SoundIsOn ? 1 : 0);
    ApplyPause(!SoundIsOn);
}

void TavMusicSave::ToggleMusic() {
    MusicIsOn = !MusicIsOn;
    engine::Prefs::SetInt(MUSIC_ON, MusicIsOn ? 1 : 0);
}

void TavMusicSave::SetListenerPause(ListenerPause pause) { PauseHook() = std::move(pause); }

bool TavMusicSave::ListenerPaused() { return PausedState(); }

void TavMusicSave::ApplyPause(bool paused) {
    // Stored before the hook runs, so ListenerPaused is right inside it and without one.
    PausedState() = paused;
    if (PauseHook()) PauseHook()(paused);
}
