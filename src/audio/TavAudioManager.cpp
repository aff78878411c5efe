/*
 * Plays named sounds through a ring of audio sources held by one surviving instance; the static
 * play and stop calls do nothing while there is none. A play finds its entry by name, hands it the
 * next source and lets it start there. Looping entries go into one list, those from PlayAndSave
 * into another, and the stop calls use these lists to reach the source an entry last used.
 */
#include "audio/TavAudioManager.h"

#include "data/TavMusicSave.h"

#include <engine/audio/AudioClip.h>
#include <engine/core/Engine.h>
#include <engine/core/Random.h>
#include <engine/core/SceneObject.h>

#include <algorithm>
#include <cstdio>

namespace Tav {
namespace {

constexpr int RANDOM_DRAW_RANGE = 1000000;  // PlayRandom's draw, reduced modulo the count

// With isContains, "Pop" matches "Pop02", and an empty s matches every name.
bool NameMatches(const std::string& name, const std::string& s, bool isContains) {
    return isContains ? name.find(s) != std::string::npos : name == s;
}

}  // namespace

void TavAudioManager::Play(const std::string& sound, float factor, float delay, bool loop) {
    if (instance) instance->PlayEntry(sound, factor, delay, loop);
}

void TavAudioManager::PlayAndSave(const std::string& sound, float factor, float delay, bool loop) {
    if (!instance) return;
    SoundDesc* entry = instance->PlayEntry(sound, factor, delay, loop);
    if (!entry) return;
    std::vector<SoundDesc*>& tracked = instance->m_playingAudios;
    // Listed once however often it is replayed, so a single removal in StopSound is enough.
    if (std::find(tracked.begin(), tracked.end(), entry) == tracked.end()) tracked.push_back(entry);
}

void TavAudioManager::PlayRandom(const std::string& sound, int count, float factor, float delay, bool loop) {
    // Tested before the draw, so a muted game leaves the random sequence alone.
    if (!TavMusicSave::SoundIsOn || !instance) return;
    const int choices = std::max(count, 1);  // no count to choose from plays the first of the family
    const int r = engine::Random::Range(0, RANDOM_DRAW_RANGE);
    char number[16];
    // With count 3, a draw of 7 gives 7 % 3 + 1 = 2, so "02" is appended.
    std::snprintf(number, sizeof number, "%02d", r % choices + 1);
    instance->PlayEntry(sound + number, factor, delay, loop);
}

std::string TavAudioManager::Random(const std::string& sound, int count) {
    // Only builds a name, without zero padding: "Pop" with count 3 gives "Pop1" to "Pop3".
    return sound + std::to_string(engine::Random::RangeInclusive(1, std::max(count, 1)));
}

void TavAudioManager::StopLoopSound(const std::string& s) {
    if (!instance) return;
    StopSource(TakeFirst(instance->m_loopAudios, s, false));
}

void TavAudioManager::StopSound(const std::string& s, bool isContains) {
    if (!instance) return;
    if (SoundDesc* tracked = TakeFirst(instance->m_playingAudios, s, isContains)) {
        StopSource(tracked);
        return;
    }
    StopSource(TakeFirst(instance->m_loopAudios, s, isContains));
}

// Goes through the looping list alone.
void TavAudioManager::StopAllSounds() {
    if (!instance) return;
    for (SoundDesc* entry : instance->m_loopAudios) StopSource(entry);
    instance->m_loopAudios.clear();
}

void TavAudioManager::ButtonClicked() { Play("click", 1, 0, false); }

SoundDesc* TavAudioManager::PlayEntry(const std::string& sound, float factor, float delay, bool loop) {
    if (!TavMusicSave::SoundIsOn) return nullptr;
    SoundDesc* entry = Find(sound);
    if (!entry) return nullptr;
    EnsureRing();
    // Sources are handed out in turn without asking whether they still play, so a long sound can
    // lose its source to a newer one.
    const size_t slot = static_cast<unsigned>(m_audioSourceIndex) % m_audioSources.size();
    ++m_audioSourceIndex;
    // Must come before Play, which acts on the entry's own source.
    entry->source = m_audioSources[slot];
    entry->Play(m_volumeFactor * factor, delay, loop);
    if (loop) m_loopAudios.push_back(entry);
    return entry;
}

SoundDesc* TavAudioManager::Find(const std::string& sound) {
    auto it =
        std::find_if(sounds.begin(), sounds.end(), [&sound](const SoundDesc& d) { return d.name == sound; });
    // Points into the table itself and is kept in the tracking lists, so entries must stay in
    // place while tracked.
    return it == sounds.end() ? nullptr : &*it;
}

void TavAudioManager::HookSoundSwitch() {
    TavMusicSave::SetListenerPause([](bool paused) { engine::AudioListener::SetPause(paused); });
    // Applies the pause state already in force; the callback carries later changes.
    engine::AudioListener::SetPause(TavMusicSave::ListenerPaused());
}

void TavAudioManager::Awake() {
    if (!instance) {
        instance = this;
        engine::DontDestroyOnLoad(&Object());
        HookSoundSwitch();
    } else if (instance != this) {
        engine::Destroy(&Object());
    }
}

void TavAudioManager::Start() {
    if (Object().IsDestroyPending() || (instance && instance != this)) return;  // a duplicate on its way out
    instance = this;
    EnsureRing();
    m_playingAudios.clear();
}

void TavAudioManager::Update() {
    // Runs backwards so that erasing does not shift entries still to be visited.
    for (size_t i = m_playingAudios.size(); i-- > 0;) {
        const engine::AudioSource* source = m_playingAudios[i]->source.Get();
        if (!source || !source->IsPlaying())
            m_playingAudios.erase(m_playingAudios.begin() + static_cast<long>(i));
    }
}

void TavAudioManager::OnDestroy() {
    // A duplicate being destroyed must not silence the surviving instance.
    if (instance != this) return;
    StopAllSounds();
    instance = nullptr;
}

void TavAudioManager::EnsureRing() {
    // Both Start and PlayEntry come here, so a play before Start still finds sources and the ring
    // is built once.
    if (!m_audioSources.empty()) return;
    for (int i = 0; i < SOURCE_COUNT; ++i) {
        engine::AudioSource* source = Object().AddComponent<engine::AudioSource>();
        source->SetPlayOnAwake(false);
        m_audioSources.push_back(source->RefAs<engine::AudioSource>());
    }
}

void TavAudioManager::StopSource(SoundDesc* entry) {
    // Null is accepted so that TakeFirst's result can be passed straight in.
    if (!entry) return;
    if (engine::AudioSource* source = entry->source.Get()) source->Stop();
}

SoundDesc* TavAudioManager::TakeFirst(std::vector<SoundDesc*>& list, const std::string& s, bool isContains) {
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const SoundDesc* entry) { return NameMatches(entry->name, s, isContains); });
    if (it == list.end()) return nullptr;
    SoundDesc* entry = *it;
    list.erase(it);
    return entry;
}

}  // namespace Tav
