/*
 * These tests drive the audio manager on a silent backend that records voices instead of sounding
 * them. Each test sends requests, usually through the manager's static calls, and compares what
 * the backend heard with the manager's own books: the ring of ten sources, the running index and
 * the lists of looping and tracked entries. The instance, the sound switch, the volume factor, the
 * listener pause and the random seed are shared by the whole process, so the fixture sets or
 * restores them around every test. Time passes only when a test runs frames.
 */
#include "art/Sounds.h"
#include "audio/SoundDesc.h"
#include "audio/TavAudioManager.h"
#include "audio/TavSoundManager.h"
#include "data/TavMusicSave.h"
#include "support/Checks.h"
#include "support/EngineFixture.h"
#include "support/RunProgram.h"

#include <engine/audio/AudioBackend.h>
#include <engine/audio/AudioClip.h>
#include <engine/audio/AudioSource.h>
#include <engine/core/Random.h>
#include <engine/storage/PreferenceStore.h>
#include <engine/storage/Resources.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using Tav::SoundDesc;
using Tav::TavAudioManager;

// Samples per second of the test clips. The low rate keeps the buffers small: a clip of 5 seconds
// is 500 samples.
constexpr int CLIP_RATE = 100;

std::shared_ptr<engine::AudioClip> MakeClip(const std::string& name, float seconds) {
    // Adding 0.5 before the cast rounds to the nearest frame instead of cutting off, so 0.51
    // seconds gives 51 frames even if the float product falls a hair below 51.
    const auto frames = static_cast<size_t>(seconds * CLIP_RATE + 0.5f);
    return engine::AudioClip::FromSamples(name, std::vector<float>(frames, 0.25f), 1, CLIP_RATE);
}

// The clip carries the entry's own name, so a voice in the backend can be matched with the name
// that was asked for. Volume, pitch and their variances keep the defaults of SoundDesc.
SoundDesc Entry(const std::string& name, float seconds) {
    SoundDesc entry;
    entry.name = name;
    entry.clip = MakeClip(name, seconds);
    return entry;
}

// A headless engine with a manager whose table is set before its first frame, playing on a silent backend.
// The switches and the volume factor are put back afterwards.
class AudioManagerTest : public testsupport::EngineTest {
protected:
    // The backend is in place before a test can create a manager, and the fixed seed makes random
    // picks and spreads repeat from run to run.
    AudioManagerTest() {
        engine::Audio::SetBackend(&backend);
        engine::Random::Seed(7);
        TavMusicSave::SoundIsOn = true;
    }
    // The backend pointer has to be cleared here: the backend is a member of this class and is
    // destroyed right after this body, while the base class still has its own teardown to run.
    ~AudioManagerTest() override {
        TavMusicSave::SoundIsOn = true;
        TavAudioManager::SetVolumeFactor(1);
        TavMusicSave::SetListenerPause(nullptr);
        engine::AudioListener::SetPause(false);
        engine::Audio::SetBackend(nullptr);
        engine::Random::Reseed();
    }

    // Fills the table and then runs one frame, so the manager has started before the test makes
    // its first request. The manager belongs to its scene object, and the returned pointer is good
    // only as long as that object lives.
    TavAudioManager* MakeManager(std::vector<SoundDesc> table) {
        TavAudioManager* made = engine::CreateObject("Audio")->AddComponent<TavAudioManager>();
        made->sounds = std::move(table);
        Frames(1);
        return made;
    }

    // The ring position of a source, or -1.
    int SlotOf(const engine::AudioSource* source) const {
        // This goes through the static instance, so it needs a live manager.
        const auto& ring = TavAudioManager::instance->m_audioSources;
        for (size_t i = 0; i < ring.size(); ++i) {
            if (ring[i].Get() == source) return static_cast<int>(i);
        }
        return -1;
    }

    // Counts list items by name, so an entry listed twice counts as 2.
    int Count(const std::vector<SoundDesc*>& list, const std::string& name) const {
        return static_cast<int>(
            std::count_if(list.begin(), list.end(), [&](const SoundDesc* d) { return d->name == name; }));
    }

    // The test framework builds a new fixture for each test, so every test begins with no recorded
    // voices.
    engine::SilentAudioBackend backend;
};

// The clips last 5 seconds and no frame runs after the setup, so nothing can end by itself. If the
// loop stops, the reuse of its source is the cause.
TEST_F(AudioManagerTest, TheEleventhPlayReusesTheFirstSourceAndCutsTheLoopPlayingThere) {
    TavAudioManager* manager = MakeManager({Entry("amb", 5), Entry("hit", 5)});
    ASSERT_EQ(manager->m_audioSources.size(), 10u);
    for (const auto& source : manager->m_audioSources) {
        ASSERT_TRUE(source);
        EXPECT_EQ(&source->Object(), &manager->Object());
        EXPECT_FALSE(source->PlayOnAwake());
    }

    // The loop takes the first place in the ring. Its source is read at once from the entry, which
    // holds the source of its latest play.
    TavAudioManager::Play("amb", 1, 0, true);
    const engine::AudioSource* first = manager->Find("amb")->source.Get();
    std::set<const engine::AudioSource*> used{first};
    // Nine plays after the loop make ten. The source is noted after each one because the next play
    // of "hit" overwrites it in the entry.
    for (int i = 0; i < 9; ++i) {
        TavAudioManager::Play("hit", 1, 0, false);
        used.insert(manager->Find("hit")->source.Get());
    }
    EXPECT_EQ(used.size(), 10u);  // ten plays, ten different sources
    EXPECT_TRUE(backend.IsPlaying("amb"));

    TavAudioManager::Play("hit", 1, 0, false);
    // The index keeps counting past the size of the ring: eleven plays leave it at 11, while the
    // eleventh, made at index 10, lands in slot 0.
    EXPECT_EQ(manager->m_audioSourceIndex, 11);
    EXPECT_EQ(manager->Find("hit")->source.Get(), first);
    EXPECT_EQ(SlotOf(first), 0);
    EXPECT_FALSE(backend.IsPlaying("amb"));
    EXPECT_EQ(Count(manager->m_loopAudios, "amb"), 1);  // the bookkeeping does not notice the cut
}

// The table has an entry for each name requested here: "Click", "click" for the button helper and
// "hit01" for the random family of one. A missing name therefore cannot be the reason for the
// silence.
TEST_F(AudioManagerTest, WithTheSoundSwitchOffNoRequestPlaysOrMovesTheRing) {
    TavAudioManager* manager = MakeManager({Entry("Click", 1), Entry("click", 1), Entry("hit01", 1)});
    TavMusicSave::SoundIsOn = false;
    TavAudioManager::Play("Click", 1, 0, false);
    TavAudioManager::PlayAndSave("Click", 1, 0, true);
    TavAudioManager::PlayRandom("hit", 1, 1, 0, false);
    TavAudioManager::ButtonClicked();
    Tav::TavSoundManager::Click();
    EXPECT_EQ(manager->PlayEntry("Click", 1, 0, false), nullptr);
    // A refused request must leave no trace: the index stays, and even the request for a loop adds
    // nothing to the lists.
    EXPECT_EQ(manager->m_audioSourceIndex, 0);
    EXPECT_TRUE(manager->m_loopAudios.empty());
    EXPECT_TRUE(manager->m_playingAudios.empty());
    EXPECT_TRUE(backend.Voices().empty());
}

TEST_F(AudioManagerTest, WithoutAManagerEveryRequestDoesNothing) {
    // The instance is static, so this also shows that no manager from an earlier test is still
    // registered.
    ASSERT_EQ(TavAudioManager::instance, nullptr);
    TavAudioManager::Play("Click", 1, 0, false);
    TavAudioManager::PlayAndSave("Click", 1, 0, false);
    TavAudioManager::PlayRandom("hit", 3, 1, 0, false);
    TavAudioManager::StopLoopSound("Click");
    TavAudioManager::StopSound("Click", true);
    TavAudioManager::StopAllSounds();
    Tav::TavSoundManager::Click();
    EXPECT_TRUE(backend.Voices().empty());
}

// Case and length both count: "click" and "Cli" find nothing in a table that holds only "Click".
TEST_F(AudioManagerTest, NamesMatchExactlyAndTheFirstEntryOfANameWins) {
    SoundDesc second = Entry("Click", 1);
    // The second entry shares the name but has another clip, so the clip heard tells which of the
    // two was chosen.
    second.clip = MakeClip("other", 1);
    TavAudioManager* manager = MakeManager({Entry("Click", 1), second});
    struct Case {
        const char* name;
        // A lambda without captures converts to this plain function pointer, so the requests can
        // only use static calls and no local of the test.
        void (*request)();
        const char* clipHeard;  // nullptr: nothing plays
    };
    const Case cases[] = {
        {"the menus' shortcut", [] { Tav::TavSoundManager::Click(); }, "Click"},
        {"the button helper asks for lower case", [] { TavAudioManager::ButtonClicked(); }, nullptr},
        {"an unknown name", [] { TavAudioManager::Play("Cli", 1, 0, false); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the voices and noting the index first lets each case judge its own play alone:
        // one step of the index for a sound, none for a name not found.
        backend.Clear();
        const int index = manager->m_audioSourceIndex;
        c.request();
        if (c.clipHeard) {
            ASSERT_EQ(backend.Voices().size(), 1u);
            EXPECT_EQ(backend.Voices()[0].clip, c.clipHeard);
            EXPECT_EQ(manager->m_audioSourceIndex, index + 1);
        } else {
            EXPECT_TRUE(backend.Voices().empty());
            EXPECT_EQ(manager->m_audioSourceIndex, index);
        }
    }
}

// The entry "hit1" is a decoy. PlayRandom pads its number to two digits, so 1 becomes "hit01" and
// the unpadded name must stay unheard.
TEST_F(AudioManagerTest, PlayRandomPlaysAZeroPaddedMemberOfTheFamily) {
    MakeManager({Entry("hit01", 1), Entry("hit02", 1), Entry("hit03", 1), Entry("hit1", 1)});
    // With three members, the chance that 60 draws miss one is below one in a billion, and the
    // fixed seed makes the result repeatable.
    for (int i = 0; i < 60; ++i) TavAudioManager::PlayRandom("hit", 3, 1, 0, false);
    std::set<std::string> heard;
    for (const engine::SilentVoice& voice : backend.Voices()) heard.insert(voice.clip);
    EXPECT_EQ(heard, (std::set<std::string>{"hit01", "hit02", "hit03"}));

    backend.Clear();
    TavAudioManager::PlayRandom("hit", 0, 1, 0, false);  // no family to choose from: the first member
    TavAudioManager::PlayRandom("hit", -4, 1, 0, false);
    ASSERT_EQ(backend.Voices().size(), 2u);
    EXPECT_EQ(backend.Voices()[0].clip, "hit01");
    EXPECT_EQ(backend.Voices()[1].clip, "hit01");
}

// Random only builds a name, so no manager or table is needed. It does not pad as PlayRandom does:
// 3 gives "hit3", not "hit03".
TEST_F(AudioManagerTest, RandomNamesAFamilyMemberWithoutLeadingZeros) {
    struct Case {
        int count;
        std::set<std::string> names;
    };
    const Case cases[] = {
        {3, {"hit1", "hit2", "hit3"}},
        {12,
         {"hit1", "hit2", "hit3", "hit4", "hit5", "hit6", "hit7", "hit8", "hit9", "hit10", "hit11", "hit12"}},
        {1, {"hit1"}},
        {0, {"hit1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::set<std::string> seen;
        // In the family of 12 each name can be expected about 33 times in 400 draws. Comparing
        // whole sets also catches a number out of range, such as "hit0" or "hit13".
        for (int i = 0; i < 400; ++i) seen.insert(TavAudioManager::Random("hit", c.count));
        EXPECT_EQ(seen, c.names);
    }
}

// The loop list gains an item with every play, but the entry has room for one source. The second
// play overwrites the first one's source, so a stop by name can no longer reach the earlier loop.
TEST_F(AudioManagerTest, ALoopPlayedTwiceIsListedTwiceAndEachStopEndsOnlyItsLatestSource) {
    TavAudioManager* manager = MakeManager({Entry("amb", 1)});
    TavAudioManager::Play("amb", 1, 0, true);
    TavAudioManager::Play("amb", 1, 0, true);
    EXPECT_EQ(Count(manager->m_loopAudios, "amb"), 2);
    ASSERT_EQ(backend.Playing().size(), 2u);
    EXPECT_TRUE(backend.Playing()[0].loop);
    EXPECT_TRUE(backend.Playing()[1].loop);
    // The voices come in the order they started, so the first is the earlier loop.
    const engine::VoiceId earlier = backend.Playing()[0].id;
    const engine::VoiceId latest = backend.Playing()[1].id;

    TavAudioManager::StopLoopSound("amb");
    EXPECT_EQ(Count(manager->m_loopAudios, "amb"), 1);
    EXPECT_TRUE(backend.Find(latest)->stopped);
    EXPECT_FALSE(backend.Find(earlier)->stopped);  // the entry only remembers the source of its latest play

    TavAudioManager::StopAllSounds();
    EXPECT_TRUE(manager->m_loopAudios.empty());
    // The list is emptied, yet the earlier voice goes on: the entry still points at the later
    // source, which had already been stopped.
    EXPECT_FALSE(backend.Find(earlier)->stopped);
    // At 60 frames a second this is two seconds, twice the clip's length, so a voice that did not
    // loop would have ended.
    Frames(120);
    EXPECT_FALSE(backend.Find(earlier)->stopped);  // a loop keeps going until its source is reused
}

// All three names contain "amb". The loop is played before the tracked sounds but must be the last
// to stop, which shows that the kind of list decides and not the order of play.
TEST_F(AudioManagerTest, StopSoundLooksAtTrackedEntriesFirstAndStopsOneSoundPerCall) {
    TavAudioManager* manager =
        MakeManager({Entry("ambient_wind", 5), Entry("amb_loop", 1), Entry("ambient_rain", 5)});
    TavAudioManager::Play("amb_loop", 1, 0, true);
    TavAudioManager::PlayAndSave("ambient_wind", 1, 0, false);
    TavAudioManager::PlayAndSave("ambient_rain", 1, 0, false);

    struct Step {
        const char* s;
        bool isContains;
        std::set<std::string> stillPlaying;
    };
    // The steps share one manager, so each starts from what the step before left playing, and
    // their order matters. The last one finds nothing to stop and must change nothing.
    const Step steps[] = {
        {"amb", false, {"amb_loop", "ambient_wind", "ambient_rain"}},  // exact: no entry is named "amb"
        {"amb", true, {"amb_loop", "ambient_rain"}},                   // the first tracked entry
        {"amb", true, {"amb_loop"}},
        {"amb", true, {}},  // no tracked match left: the loop
        {"amb", true, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.s) + (step.isContains ? " contained" : " exact"));
        TavAudioManager::StopSound(step.s, step.isContains);
        std::set<std::string> playing;
        for (const engine::SilentVoice& voice : backend.Playing()) playing.insert(voice.clip);
        EXPECT_EQ(playing, step.stillPlaying);
    }
    // No frame has run since the stops, so StopSound itself took the entries off their lists.
    EXPECT_TRUE(manager->m_playingAudios.empty());
    EXPECT_TRUE(manager->m_loopAudios.empty());
}

TEST_F(AudioManagerTest, ATrackedEntryIsListedOnceAndLeavesOnTheFrameAfterItsSourceStops) {
    // The length falls between two frames on purpose of the count below: 30 frames cover 0.5
    // seconds and 31 about 0.517, so small rounding errors cannot move the end to another frame.
    TavAudioManager* manager = MakeManager({Entry("hit", 0.51f), Entry("late", 0.51f)});
    TavAudioManager::PlayAndSave("hit", 1, 0, false);
    Frames(10);
    TavAudioManager::PlayAndSave("hit", 1, 0, false);  // a second source, still one list entry
    // The delay of 2 seconds outlasts the 32 frames that follow, so this entry is still waiting at
    // the end of the test.
    TavAudioManager::PlayAndSave("late", 1, 2, false);
    EXPECT_EQ(Count(manager->m_playingAudios, "hit"), 1);

    // The first play began ten frames earlier and ends earlier, but the entry follows its latest
    // source, so that is the one to time.
    const engine::AudioSource* latest = manager->Find("hit")->source.Get();
    int frames = 0;
    // The limit of 100 frames turns a source that never stops into a failed check instead of an
    // endless loop.
    while (latest->IsPlaying() && frames < 100) {
        Frames(1);
        ++frames;
    }
    // 0.51 seconds at 60 frames a second is 30.6 frames, so the sound ends within the 31st.
    EXPECT_EQ(frames, 31);
    EXPECT_EQ(Count(manager->m_playingAudios, "hit"), 1);  // the source stopped after the walk of this frame
    Frames(1);
    EXPECT_EQ(Count(manager->m_playingAudios, "hit"), 0);
    EXPECT_EQ(Count(manager->m_playingAudios, "late"), 1);  // waiting for its delay counts as playing
}

TEST_F(AudioManagerTest, AnEntryPlaysWithItsSpreadOfVolumeAndPitchTimesTheFactors) {
    SoundDesc spread = Entry("spread", 1);
    spread.volume = 0.5f;
    spread.volumeVariance = 0.4f;
    spread.pitch = 2;
    spread.pitchVariance = 0.5f;
    MakeManager({spread});
    TavAudioManager::SetVolumeFactor(0.8f);
    std::set<float> volumes;
    std::set<float> pitches;
    for (int i = 0; i < 40; ++i) {
        TavAudioManager::Play("spread", 0.5f, 0, false);
        const engine::SilentVoice& voice = backend.Voices().back();
        // The factors multiply: entry volume 0.5, spread 0.8 to 1.2, volume factor 0.8, requested
        // volume 0.5. That gives 0.16 to 0.24, with a small allowance for float rounding.
        EXPECT_GE(voice.volume, 0.5f * 0.8f * 0.8f * 0.5f - 1e-6f);
        EXPECT_LE(voice.volume, 0.5f * 1.2f * 0.8f * 0.5f + 1e-6f);
        // Pitch 2 with a variance of 0.5 ranges from 1.5 to 2.5. The volume factor and the
        // requested volume have no part in it.
        EXPECT_GE(voice.pitch, 2 * 0.75f - 1e-6f);
        EXPECT_LE(voice.pitch, 2 * 1.25f + 1e-6f);
        volumes.insert(voice.volume);
        pitches.insert(voice.pitch);
    }
    // Many different values show that the spread is drawn anew for each play. The bound is below
    // 40 because draws may coincide.
    EXPECT_GT(volumes.size(), 20u);
    EXPECT_GT(pitches.size(), 20u);
}

// What decides is the volume the source already has, not the one requested. A refused play does
// not raise that volume, so the source stays mute for the next play too.
TEST_F(AudioManagerTest, ASourceLeftAtVolumeZeroRefusesEveryLaterPlayThatLandsOnIt) {
    TavAudioManager* manager = MakeManager({Entry("hit", 5)});
    TavAudioManager::Play("hit", 0, 0, false);  // leaves source 0 at volume 0
    const engine::AudioSource* muted = manager->m_audioSources[0].Get();
    EXPECT_EQ(muted->Volume(), 0);
    // These nine take sources 1 to 9 and bring the ring back round to source 0.
    for (int i = 0; i < 9; ++i) TavAudioManager::Play("hit", 1, 0, false);
    const size_t voicesBefore = backend.Voices().size();

    TavAudioManager::Play("hit", 1, 0, true);  // lands on source 0 again
    EXPECT_EQ(manager->Find("hit")->source.Get(), muted);
    // No voice starts, and the source keeps its old volume and loop flag although the request
    // asked for volume 1 and a loop. The entry, however, has already been pointed at this source.
    EXPECT_EQ(backend.Voices().size(), voicesBefore);
    EXPECT_EQ(muted->Volume(), 0);
    EXPECT_FALSE(muted->Loop());
    EXPECT_EQ(Count(manager->m_loopAudios, "hit"), 1);  // listed as a loop all the same
}

TEST_F(AudioManagerTest, APlayBeforeTheFirstFrameBuildsTheRingAndIsHeard) {
    TavAudioManager* manager = engine::CreateObject("Audio")->AddComponent<TavAudioManager>();
    manager->sounds = {Entry("Click", 1)};
    // No frame has run yet, so this request itself has to make the ten sources.
    Tav::TavSoundManager::Click();
    EXPECT_EQ(manager->m_audioSources.size(), 10u);
    EXPECT_TRUE(backend.IsPlaying("Click"));
    Frames(1);
    EXPECT_EQ(manager->m_audioSources.size(), 10u);
    // The components on the object are counted as well as the list: a second set built by the
    // first frame could replace the list and leave twenty sources behind.
    EXPECT_EQ(manager->Object().GetComponents<engine::AudioSource>().size(), 10u);
}

// The manager that came first stays the instance, and the later one is gone after a frame.
TEST_F(AudioManagerTest, ASecondManagerRemovesItselfAndTheDestroyedInstanceStopsItsLoops) {
    TavAudioManager* first = MakeManager({Entry("amb", 1)});
    engine::SceneObject* duplicate = engine::CreateObject("Audio2");
    duplicate->AddComponent<TavAudioManager>()->sounds = {Entry("amb", 1)};
    Frames(1);
    EXPECT_EQ(TavAudioManager::instance, first);
    EXPECT_EQ(engine::FindObjectsOfType<TavAudioManager>().size(), 1u);

    TavAudioManager::Play("amb", 1, 0, true);
    EXPECT_TRUE(backend.IsPlaying("amb"));
    // The pointer to the first manager must not be used once the next frame has run, because its
    // object is gone by then.
    engine::Destroy(&first->Object());
    Frames(1);
    EXPECT_EQ(TavAudioManager::instance, nullptr);
    EXPECT_FALSE(backend.IsPlaying("amb"));
    TavAudioManager::Play("amb", 1, 0, true);
    // The count includes voices that have stopped, so 1 is the play from before the destruction
    // and the request after it started nothing.
    EXPECT_EQ(backend.StartCount("amb"), 1);
}

TEST_F(AudioManagerTest, TheSoundSwitchPausesTheListenerOnceAManagerExists) {
    // The switch runs here with a preference store in a temporary folder, so whatever it reads or
    // writes stays out of real settings.
    testsupport::TempDir folder;
    auto store = engine::PreferenceStore::Open(folder.Path() / "prefs.db").store;
    engine::Prefs::Install(store.get());
    TavMusicSave::Init();
    MakeManager({Entry("amb", 1)});
    TavAudioManager::Play("amb", 1, 0, true);

    TavMusicSave::ToggleSound();
    EXPECT_TRUE(engine::AudioListener::IsPaused());
    // The engine's flag alone would not show that the pause reached the backend, so both are
    // checked.
    EXPECT_TRUE(backend.ListenerPaused());
    const size_t voices = backend.Voices().size();
    TavAudioManager::Play("amb", 1, 0, true);
    // The pause covers the loop that is already playing, while a new request is refused and adds
    // no voice.
    EXPECT_EQ(backend.Voices().size(), voices);

    TavMusicSave::ToggleSound();
    EXPECT_FALSE(engine::AudioListener::IsPaused());
    EXPECT_FALSE(backend.ListenerPaused());
    // The store is a local object, so it must be uninstalled before it is destroyed at the end of
    // the test.
    engine::Prefs::Install(nullptr);
}

// The table the scene builder hands the interface's player: every sound made in code, no file read.
TEST_F(AudioManagerTest, TheGameSoundTablePlaysSoundsMadeInCodeWithoutReadingAFile) {
    testsupport::TempDir folder;
    const std::filesystem::path oldRoot = engine::Resources::Root();
    engine::Resources::SetRoot(folder.Path());  // an empty resource folder: nothing to load
    testsupport::LogCapture log(engine::LogLevel::Debug);
    TavAudioManager* manager = MakeManager(Tav::GameSounds());
    // The resource root is shared by the process. It is put back before the first check, so a
    // failed assertion cannot leave later tests with the empty folder.
    engine::Resources::SetRoot(oldRoot);

    // Both spellings are needed because names match by case: the menus ask for "Click" and the
    // button helper for "click".
    ASSERT_NE(manager->Find("Click"), nullptr);
    ASSERT_NE(manager->Find("click"), nullptr);
    for (const Tav::SoundDesc& sound : manager->sounds) {
        SCOPED_TRACE(sound.name);
        ASSERT_TRUE(sound.clip);
        EXPECT_FALSE(sound.clip->IsSilent());
    }
    // The log capture began before the table was built, so it covers the making of the sounds as
    // well as the manager's first frame.
    EXPECT_EQ(log.Count(std::nullopt, "silent"), 0);

    Tav::TavSoundManager::Click();
    TavAudioManager::ButtonClicked();
    EXPECT_EQ(backend.StartCount("Click"), 1);
    EXPECT_EQ(backend.StartCount("click"), 1);
}

}  // namespace
