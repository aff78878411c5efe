/*
 * Starts the fade and the jingle independently of each other; without a fade screen instance, no
 * scene load is requested here.
 */
#include "startup/TavLogoHandler.h"

#include "data/TavMusicSave.h"
#include "ui/FadeOutScreen.h"

#include <engine/audio/AudioSource.h>
#include <engine/core/SceneObject.h>

void TavLogoHandler::Start() {
    if (FadeOutScreen* fade = FadeOutScreen::Instance()) fade->LoadScene(m_nextScene, FADE_SPEED);
}

void VelmoraLogo::Start() {
    if (!TavMusicSave::SoundIsOn) return;
    if (engine::AudioSource* jingle = GetComponent<engine::AudioSource>()) jingle->Play();
}
