/*
 * Plays the entry at plain volume, undelayed and not looped.
 */
#include "audio/TavSoundManager.h"

#include "audio/TavAudioManager.h"

namespace Tav {

void TavSoundManager::Click() { TavAudioManager::Play("Click", 1, 0, false); }

}  // namespace Tav
