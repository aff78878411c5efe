#pragma once
// The names of the game's sounds, as gameplay plays them through TavAudioManager::Play, and the pacing of
// sounds that repeat while something goes on. The sounds themselves are made in art/Sounds.

namespace Tav {

inline constexpr const char* SOUND_CLICK = "Click";         // a page's button
inline constexpr const char* SOUND_BUTTON_CLICK = "click";  // the same click under the button helper's name
inline constexpr const char* SOUND_SQUEEZE = "Squeeze";     // a target giving way under the tool
inline constexpr const char* SOUND_POP = "Pop";             // a target removed
inline constexpr const char* SOUND_SUCTION = "Suction";     // the vacuum sucking; joins up when repeated
inline constexpr const char* SOUND_PEEL = "Peel";           // a pore strip torn off the nose
inline constexpr const char* SOUND_SHAVE = "Shave";         // the shaver's buzz while it is held
inline constexpr const char* SOUND_COIN = "Coin";           // a flying coin landing in the counter
inline constexpr const char* SOUND_WIN = "Win";             // the level won

inline constexpr int SOUND_RATE = 22050;          // sample frames per second of every game sound
inline constexpr float SOUND_PEAK = 0.9f;         // no sample of a game sound goes beyond this
inline constexpr float SQUEEZE_INTERVAL = 0.35f;  // between two squeezes while a target gives way, s
inline constexpr float SUCTION_INTERVAL = 0.25f;  // between two suction plays: the clip's own length, s
inline constexpr float SHAVE_INTERVAL = 0.2f;  // between two buzzes while the shaver is held: its length, s

// True on the frame whose game time passes a whole multiple of interval: paces a sound that repeats while
// something goes on, once per interval whatever the frame rate, with no state of its own.
bool SoundBeat(float interval);

}  // namespace Tav
