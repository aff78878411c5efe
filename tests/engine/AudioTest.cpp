/*
 * Checks that audio sources start, time, pause and stop voices correctly on a backend that makes
 * no sound but records each voice, and that WAV files decode or fail in the expected way. Most
 * source tests run engine frames of 1/60 s and compare the frame in which a source stops with the
 * length of its clip. The clip tests build WAV bytes in memory or write them to a temporary
 * resource root. The last group starts the engine's own audio with SDL drivers chosen through the
 * environment and checks the change between device and silent backend.
 */
#include "support/Checks.h"
#include "support/EngineFixture.h"
#include "support/RunProgram.h"

#include <engine/audio/AudioBackend.h>
#include <engine/audio/AudioClip.h>
#include <engine/audio/AudioSource.h>
#include <engine/core/Log.h>
#include <engine/core/Time.h>
#include <engine/storage/Resources.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int CLIP_RATE = 100;  // sample frames per second of the test clips: lengths are exact

// A mono clip of that many seconds (a multiple of 0.01).
std::shared_ptr<engine::AudioClip> MakeClip(const std::string& name, float seconds) {
    // Rounds to the nearest frame, because a product such as 0.51 * 100 may fall just below 51 in
    // floating point and would be cut to 50.
    const auto frames = static_cast<size_t>(seconds * CLIP_RATE + 0.5f);
    return engine::AudioClip::FromSamples(name, std::vector<float>(frames, 0.25f), 1, CLIP_RATE);
}

// Bytes of a WAV file with the given format fields and sample data, and optional chunks before the data.
std::string MakeWav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data,
                    const std::string& extraChunks = "", bool extensible = false) {
    // RIFF numbers are little-endian, so the low byte goes first whatever the byte order of the
    // machine.
    auto u16 = [](uint32_t v) { return std::string{char(v & 0xff), char((v >> 8) & 0xff)}; };
    auto u32 = [&](uint32_t v) { return u16(v & 0xffff) + u16(v >> 16); };
    // The basic format chunk is 16 bytes: format, channels, rate, bytes per second, bytes per
    // sample frame and bits per sample.
    std::string fmt = u16(extensible ? 0xFFFE : format) + u16(channels) + u32(rate) +
                      u32(rate * channels * bits / 8) + u16(channels * bits / 8) + u16(bits);
    // The extensible form announces 22 more bytes: valid bits (2), channel mask (4) and a 16-byte
    // sub-format, whose first two bytes carry the real format code. The other 14 are zeros here,
    // so a decoder that compares the whole sub-format would refuse these files.
    if (extensible) fmt += u16(22) + u16(bits) + u32(0) + u16(format) + std::string(14, '\0');
    std::string body = "WAVE" + std::string("fmt ") + u32(static_cast<uint32_t>(fmt.size())) + fmt +
                       extraChunks + "data" + u32(static_cast<uint32_t>(data.size())) + data;
    // The RIFF size counts everything after itself, including the "WAVE" tag, which is why that
    // tag is part of the body.
    return "RIFF" + u32(static_cast<uint32_t>(body.size())) + body;
}

// Takes int values so that bytes from 128 up can be written in braces without a narrowing error.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// A headless engine whose sources play on a fresh silent backend; listener state is put back afterwards.
class AudioTest : public testsupport::EngineTest {
protected:
    // The backend is a member and outlives the registration: the destructor takes it out again
    // before the member is destroyed.
    AudioTest() { engine::Audio::SetBackend(&backend); }
    ~AudioTest() override {
        engine::AudioListener::SetPause(false);
        engine::AudioListener::SetVolume(1);
        engine::Time::SetTimeScale(1);
        engine::Audio::SetBackend(nullptr);
    }

    engine::AudioSource* MakeSource(std::shared_ptr<engine::AudioClip> clip, bool loop = false) {
        engine::AudioSource* source = engine::CreateObject("Speaker")->AddComponent<engine::AudioSource>();
        // Switched off so that a voice starts only when a test asks for one. The clip may be null,
        // for a source that plays one-shots alone.
        source->SetPlayOnAwake(false);
        source->SetClip(std::move(clip));
        source->SetLoop(loop);
        return source;
    }

    // Frames run until the source stops, at most limit; the count of frames it took.
    int FramesUntilStopped(const engine::AudioSource& source, int limit = 1000) {
        // The count starts at 1, so a source that stops during the first frame gives 1. A source
        // still playing after limit frames gives -1, which no expected count matches.
        for (int frame = 1; frame <= limit; ++frame) {
            Frames(1);
            if (!source.IsPlaying()) return frame;
        }
        return -1;
    }

    engine::SilentAudioBackend backend;
};

TEST_F(AudioTest, AClipPlaysForItsLengthInGameTimeScaledByPitch) {
    struct Case {
        const char* name;
        float pitch;
        float timeScale;
        int frames;  // frames of 1/60 s until a 0.51-second clip has ended
    };
    // 0.51 s is 30.6 frames, so the end is noticed in frame 31. Double pitch halves it to 15.3
    // frames, and half pitch or half time scale doubles it to 61.2. None of these falls on a frame
    // boundary, so rounding cannot move the result by a frame.
    const Case cases[] = {
        {"normal pitch", 1, 1, 31},
        {"double pitch", 2, 1, 16},
        {"half pitch", 0.5f, 1, 62},
        {"half time scale", 1, 0.5f, 62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the voices of the previous case, so that index 0 is this case's voice.
        backend.Clear();
        engine::Time::SetTimeScale(c.timeScale);
        engine::AudioSource* source = MakeSource(MakeClip("beep", 0.51f));
        source->SetPitch(c.pitch);
        source->Play();
        ASSERT_EQ(backend.Voices().size(), 1u);
        // The voice gets the source's pitch alone; the time scale changes how fast the source
        // counts, not what the backend is told.
        EXPECT_EQ(backend.Voices()[0].pitch, c.pitch);
        EXPECT_EQ(FramesUntilStopped(*source), c.frames);
        EXPECT_TRUE(backend.Voices()[0].stopped);
        EXPECT_EQ(source->Time(), 0);
    }
}

TEST_F(AudioTest, ALoopWrapsAroundItsClipUntilStopped) {
    engine::AudioSource* source = MakeSource(MakeClip("hum", 0.51f), true);
    source->Play();
    Frames(100);
    EXPECT_TRUE(source->IsPlaying());
    // 100 frames are 1.6667 s, which is three whole laps of 0.51 s and 0.1367 s into the fourth.
    EXPECT_NEAR(source->Time(), 100.0f / 60.0f - 3 * 0.51f, 1e-3f);
    // One voice serves all the laps; wrapping around does not start another.
    ASSERT_EQ(backend.Playing().size(), 1u);
    EXPECT_TRUE(backend.Playing()[0].loop);

    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(backend.Playing().empty());
    Frames(1);
    EXPECT_EQ(backend.Voices().size(), 1u);  // nothing starts again by itself
}

TEST_F(AudioTest, PlayingAgainCutsThePlayAlreadyGoingAndStartsFromTheBeginning) {
    engine::AudioSource* source = MakeSource(MakeClip("beep", 0.51f));
    source->Play();
    Frames(20);
    source->Play();
    // The record keeps stopped voices too, so both plays can be inspected, the first one as cut
    // off.
    ASSERT_EQ(backend.Voices().size(), 2u);
    EXPECT_TRUE(backend.Voices()[0].stopped);
    EXPECT_FALSE(backend.Voices()[1].stopped);
    EXPECT_EQ(source->Time(), 0);
    // The full 31 frames again: the 20 frames played before the restart do not count.
    EXPECT_EQ(FramesUntilStopped(*source), 31);
}

TEST_F(AudioTest, AOneShotOverlapsTheClipAndEndsByItselfWhileTheLoopGoesOn) {
    engine::AudioSource* source = MakeSource(MakeClip("hum", 0.5f), true);
    source->SetVolume(0.8f);
    source->Play();
    source->PlayOneShot(MakeClip("ping", 0.21f), 0.5f);
    ASSERT_EQ(backend.Playing().size(), 2u);
    // Copied, so that its id is still at hand after the voice has ended.
    const engine::SilentVoice ping = backend.Playing()[1];
    EXPECT_EQ(ping.clip, "ping");
    EXPECT_FALSE(ping.loop);
    // A one-shot's own volume is multiplied by the source's: 0.5 * 0.8 = 0.4.
    EXPECT_FLOAT_EQ(ping.volume, 0.4f);
    EXPECT_EQ(source->Clip()->Name(), "hum");  // a one-shot leaves the clip alone

    Frames(13);  // 0.2167 s: past the one-shot's 0.21 s
    EXPECT_TRUE(backend.Find(ping.id)->stopped);
    EXPECT_TRUE(backend.IsPlaying("hum"));
    EXPECT_TRUE(source->IsPlaying());

    // Started afresh so that Stop() has two voices to end, the loop and a one-shot in mid-play.
    source->PlayOneShot(MakeClip("ping", 0.21f), 1);
    source->Stop();
    EXPECT_TRUE(backend.Playing().empty());
}

TEST_F(AudioTest, AOneShotAloneCountsAsPlayingUntilItEnds) {
    // With no clip on the source, its playing state can come from the one-shot alone.
    engine::AudioSource* source = MakeSource(nullptr);
    source->PlayOneShot(MakeClip("ping", 0.21f), 1);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(FramesUntilStopped(*source), 13);
}

TEST_F(AudioTest, ADelayedPlayWaitsInGameTimeThenPlaysTheWholeClip) {
    engine::AudioSource* source = MakeSource(MakeClip("beep", 0.51f));
    source->PlayDelayed(0.26f);
    EXPECT_TRUE(source->IsPlaying());  // a waiting play counts as playing
    EXPECT_TRUE(backend.Voices().empty());

    Frames(15);  // 0.25 s
    EXPECT_TRUE(backend.Voices().empty());
    EXPECT_EQ(source->Time(), 0);
    Frames(1);  // 0.2667 s: started, and the rest of the frame already played
    ASSERT_EQ(backend.Voices().size(), 1u);
    // The start falls inside frame 16, and the part of that frame after the delay, 0.0067 s,
    // already counts as played. Without that carry-over each delayed play would start late by up
    // to a frame.
    EXPECT_NEAR(source->Time(), 16.0f / 60.0f - 0.26f, 1e-4f);
    EXPECT_EQ(FramesUntilStopped(*source), 31);  // ends 0.77 s after the request, at frame 47
}

TEST_F(AudioTest, StoppingADelayedPlayBeforeItStartsMeansItNeverStarts) {
    struct Case {
        const char* name;
        float delay;
        bool startsAtOnce;
    };
    // A delay of zero or less starts the voice within the call itself, with no frame needed.
    const Case cases[] = {{"waiting", 0.5f, false}, {"no delay", 0, true}, {"negative delay", -1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.Clear();
        // The clip lasts 2 s and the test runs for 1 s, so a voice that is no longer playing was
        // stopped and did not simply run out. The 1 s also passes the 0.5 s delay of the waiting
        // case.
        engine::AudioSource* source = MakeSource(MakeClip("beep", 2));
        source->PlayDelayed(c.delay);
        EXPECT_EQ(backend.Voices().size(), c.startsAtOnce ? 1u : 0u);
        source->Stop();
        Frames(60);
        EXPECT_FALSE(source->IsPlaying());
        EXPECT_TRUE(backend.Playing().empty());
    }
}

TEST_F(AudioTest, TheListenerPauseHoldsEverySourceAndItsDelayAndTellsTheBackend) {
    engine::AudioSource* playing = MakeSource(MakeClip("beep", 0.51f));
    engine::AudioSource* waiting = MakeSource(MakeClip("late", 0.51f));
    playing->Play();
    waiting->PlayDelayed(0.5f);
    Frames(10);
    const float heldAt = playing->Time();

    engine::AudioListener::SetPause(true);
    EXPECT_TRUE(backend.ListenerPaused());
    // 2 s, longer than both the clip and the delay, so either would have run out if the pause did
    // not hold it.
    Frames(120);
    EXPECT_EQ(playing->Time(), heldAt);
    EXPECT_TRUE(playing->IsPlaying());
    EXPECT_FALSE(backend.IsPlaying("late"));
    engine::AudioSource* startedWhilePaused = MakeSource(MakeClip("new", 0.51f));
    // Playing during the pause is accepted, but the source's time stays at 0 until the pause ends.
    startedWhilePaused->Play();
    Frames(10);
    EXPECT_EQ(startedWhilePaused->Time(), 0);

    engine::AudioListener::SetPause(false);
    EXPECT_FALSE(backend.ListenerPaused());
    // 31 frames for the clip less the 10 before the pause leaves 21. Those 21 also bring the
    // waiting source to 31 frames, past its delay of 30, so its voice has started by the next
    // check.
    EXPECT_EQ(FramesUntilStopped(*playing), 21);  // the 10 frames before the pause still count
    EXPECT_TRUE(backend.IsPlaying("late"));
}

TEST_F(AudioTest, PausingASourceHoldsItsClipAndOneShotsUntilUnpaused) {
    engine::AudioSource* source = MakeSource(MakeClip("beep", 0.51f));
    source->Play();
    source->PlayOneShot(MakeClip("ping", 0.51f), 1);
    Frames(10);
    source->Pause();
    // A source pause reports the source as not playing, whereas the listener's pause leaves
    // IsPlaying() true. The voices are marked as paused but not stopped, so Playing() still lists
    // them.
    EXPECT_FALSE(source->IsPlaying());
    for (const engine::SilentVoice& voice : backend.Playing()) EXPECT_TRUE(voice.paused) << voice.clip;
    Frames(100);
    source->UnPause();
    for (const engine::SilentVoice& voice : backend.Playing()) EXPECT_FALSE(voice.paused) << voice.clip;
    // 10 frames before the pause and 21 after make the 31 of a 0.51 s clip; the 100 paused frames
    // add nothing, for the one-shot as well.
    EXPECT_EQ(FramesUntilStopped(*source), 21);
    EXPECT_TRUE(backend.Playing().empty());
}

TEST_F(AudioTest, VolumePitchAndLoopChangesReachThePlayingVoiceWithinRange) {
    engine::AudioSource* source = MakeSource(MakeClip("beep", 0.51f));
    source->Play();
    // Volume is held between 0 and 1, so 1.7 becomes 1 and -0.5 becomes 0. A negative pitch
    // becomes 0, since playing backwards is not offered.
    source->SetVolume(1.7f);
    source->SetPitch(-2);
    source->SetLoop(true);
    const engine::SilentVoice voice = backend.Playing().at(0);
    EXPECT_EQ(voice.volume, 1);
    EXPECT_EQ(voice.pitch, 0);
    EXPECT_TRUE(voice.loop);
    source->SetVolume(-0.5f);
    EXPECT_EQ(backend.Playing().at(0).volume, 0);
    // The listener's volume goes to the backend as a value of its own and is not multiplied into
    // the voices.
    engine::AudioListener::SetVolume(0.25f);
    EXPECT_EQ(backend.ListenerVolume(), 0.25f);
}

TEST_F(AudioTest, PlayOnAwakePlaysWheneverTheSourceIsEnabledAndDisablingStopsIt) {
    struct Case {
        const char* name;
        bool playOnAwake;
    };
    for (const Case& c : {Case{"play on awake", true}, Case{"not on awake", false}}) {
        SCOPED_TRACE(c.name);
        backend.Clear();
        engine::SceneObject* object = engine::CreateObject("Speaker");
        // Made inactive before the source is added, so that the clip and the setting are in place
        // when the source is first enabled.
        object->SetActive(false);
        engine::AudioSource* source = object->AddComponent<engine::AudioSource>();
        source->SetClip(MakeClip("intro", 5));
        source->SetPlayOnAwake(c.playOnAwake);
        object->SetActive(true);
        EXPECT_EQ(source->IsPlaying(), c.playOnAwake);
        object->SetActive(false);
        EXPECT_FALSE(source->IsPlaying());
        EXPECT_TRUE(backend.Playing().empty());
        object->SetActive(true);
        // Each activation starts the clip anew, so two activations give two starts. Clear() at the
        // top of the loop also empties the start counts of the previous case.
        EXPECT_EQ(backend.StartCount("intro"), c.playOnAwake ? 2 : 0);
    }
}

TEST_F(AudioTest, ADestroyedSourceStopsItsVoices) {
    engine::AudioSource* source = MakeSource(MakeClip("hum", 1), true);
    source->Play();
    source->PlayOneShot(MakeClip("ping", 1), 1);
    engine::Destroy(&source->Object());
    // Runs a frame so that the destruction has been carried out before the voices are checked.
    Frames(1);
    EXPECT_TRUE(backend.Playing().empty());
}

TEST_F(AudioTest, ANewBackendGetsTheListenerStateAndIsNeverAskedAboutOldVoices) {
    engine::AudioSource* source = MakeSource(MakeClip("hum", 1), true);
    source->Play();
    engine::AudioListener::SetPause(true);
    engine::AudioListener::SetVolume(0.5f);

    engine::SilentAudioBackend next;
    engine::Audio::SetBackend(&next);
    // The new backend learns the pause and volume on being installed, although both were set
    // before it was known.
    EXPECT_TRUE(next.ListenerPaused());
    EXPECT_EQ(next.ListenerVolume(), 0.5f);
    // The source's voice belongs to the old backend, so its id means nothing to the new one.
    // Stop() must forget it without asking either of them.
    source->Stop();
    EXPECT_TRUE(backend.IsPlaying("hum"));  // the old backend is no longer touched
    source->Play();
    EXPECT_TRUE(next.IsPlaying("hum"));
    // The local backend goes out of scope before the fixture is torn down, so it has to be
    // replaced here.
    engine::Audio::SetBackend(&backend);
}

TEST_F(AudioTest, ASilentClipIsStillTrackedAndALoopOfItPlaysUntilStopped) {
    engine::AudioSource* once = MakeSource(engine::AudioClip::Silent("nothing"));
    engine::AudioSource* loop = MakeSource(engine::AudioClip::Silent("nothing"), true);
    once->Play();
    loop->Play();
    EXPECT_EQ(backend.StartCount("nothing"), 2);
    // A silent clip has length 0, so a single play ends in the first frame. A loop of it has no
    // length to wrap around and must simply carry on.
    Frames(1);
    EXPECT_FALSE(once->IsPlaying());
    EXPECT_TRUE(loop->IsPlaying());
}

// The headless game plays on the silent backend for thousands of levels: what it keeps on record must stay
// bounded, while the voices still playing, the latest stopped ones and the start counts stay right.
TEST(SilentBackendRecord, ALongSessionKeepsPlayingVoicesAndTheLatestStoppedOnesOnly) {
    engine::SilentAudioBackend backend;
    const auto hum = MakeClip("hum", 1);
    const auto tick = MakeClip("tick", 0.1f);
    // Started first and never stopped, so it is the oldest entry and the first to go if old voices
    // were dropped without regard to their state.
    const engine::VoiceId loop = backend.StartVoice(hum, 1, 1, true);  // never stopped
    constexpr int TICKS = 20000;
    engine::VoiceId last = 0;
    for (int i = 0; i < TICKS; ++i) {
        last = backend.StartVoice(tick, 0.5f, 1, false);
        backend.StopVoice(last);
    }
    // Room for twice KEPT_STOPPED stopped voices, plus one for the loop that still plays.
    EXPECT_LE(backend.Voices().size(), 2 * engine::SilentAudioBackend::KEPT_STOPPED + 1);
    // The counts cover voices whose records are long gone, so they cannot be taken from the list
    // of voices.
    EXPECT_EQ(backend.StartCount("tick"), TICKS);
    EXPECT_EQ(backend.StartCount("hum"), 1);
    ASSERT_NE(backend.Find(loop), nullptr);
    EXPECT_FALSE(backend.Find(loop)->stopped);
    EXPECT_TRUE(backend.IsPlaying("hum"));
    ASSERT_NE(backend.Find(last), nullptr);
    EXPECT_TRUE(backend.Find(last)->stopped);
    EXPECT_EQ(backend.Playing().size(), 1u);
    for (size_t i = 1; i < backend.Voices().size(); ++i)
        EXPECT_LT(backend.Voices()[i - 1].id, backend.Voices()[i].id) << "still in start order";
    // The loop must still be reachable by its id after the dropped entries have changed its place
    // in the list.
    backend.SetVoiceVolume(loop, 0.25f);
    EXPECT_EQ(backend.Find(loop)->volume, 0.25f);
    backend.Clear();
    EXPECT_EQ(backend.StartCount("tick"), 0);
}

TEST(AudioClipDecode, ReadsEveryPcmAndFloatLayoutIntoSixteenBitSamples) {
    struct Case {
        const char* name;
        std::string file;
        int channels;
        int frequency;
        std::vector<int16_t> samples;
    };
    // The size field says 3, and the padding byte that follows is not included in it. A reader
    // that does not skip that byte looks for the data chunk one byte off.
    const std::string oddChunk = "LIST" + Bytes({3, 0, 0, 0}) + "abc" + Bytes({0});  // padded to even
    // 8-bit samples are unsigned around 128, so 255 becomes 127 * 256 = 32512. The 24-bit sample
    // 0x123499 loses its low byte. Floats are scaled by 32767 and rounded: 0.5 gives 16383.5 and
    // so 16384, and -1 gives -32767. The cut file holds 5 bytes of 4-byte frames, so one whole
    // frame remains.
    const Case cases[] = {
        {"8-bit unsigned", MakeWav(1, 1, 8000, 8, Bytes({0, 128, 255})), 1, 8000, {-32768, 0, 32512}},
        {"16-bit stereo", MakeWav(1, 2, 22050, 16, Bytes({0x01, 0x02, 0xff, 0xff})), 2, 22050, {0x0201, -1}},
        {"24-bit keeps the top bits",
         MakeWav(1, 1, 48000, 24, Bytes({0x99, 0x34, 0x12})),
         1,
         48000,
         {0x1234}},
        {"32-bit float",
         MakeWav(3, 1, 44100, 32, Bytes({0, 0, 0, 0x3f, 0, 0, 0x80, 0xbf})),
         1,
         44100,
         {16384, -32767}},
        {"extensible PCM", MakeWav(1, 1, 8000, 16, Bytes({0x10, 0x00}), "", true), 1, 8000, {16}},
        {"a chunk of odd size before the data",
         MakeWav(1, 1, 8000, 16, Bytes({0x10, 0x00}), oddChunk),
         1,
         8000,
         {16}},
        {"a cut frame at the end is dropped",
         MakeWav(1, 2, 8000, 16, Bytes({1, 0, 2, 0, 3})),
         2,
         8000,
         {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::DecodeResult result = engine::DecodeWav(c.file);
        ASSERT_TRUE(result.sound) << result.error;
        EXPECT_EQ(result.sound->channels, c.channels);
        EXPECT_EQ(result.sound->frequency, c.frequency);
        EXPECT_EQ(result.sound->samples, c.samples);
    }
}

TEST(AudioClipDecode, RefusesFilesItCannotPlayAndSaysWhy) {
    std::string cutData = MakeWav(1, 1, 8000, 16, Bytes({1, 0, 2, 0}));
    cutData.resize(cutData.size() - 2);  // the data size now claims more than the file holds
    struct Case {
        const char* name;
        std::string file;
        bool ok;
    };
    // The first cases fail on the container itself, the next on format fields that cannot be
    // played. The last one succeeds: its header claims 4 bytes of data and the file holds 2, which
    // is one whole sample.
    const Case cases[] = {
        {"empty", "", false},
        {"not RIFF", "RIFX0000WAVE", false},
        {"no chunks", "RIFF" + Bytes({4, 0, 0, 0}) + "WAVE", false},
        {"data before format", "RIFF" + Bytes({12, 0, 0, 0}) + "WAVEdata" + Bytes({0, 0, 0, 0}), false},
        {"12-bit samples", MakeWav(1, 1, 8000, 12, Bytes({0, 0})), false},
        {"no channels", MakeWav(1, 0, 8000, 16, Bytes({0, 0})), false},
        {"no rate", MakeWav(1, 1, 0, 16, Bytes({0, 0})), false},
        {"compressed", MakeWav(2, 1, 8000, 4, Bytes({0, 0})), false},
        {"a data size beyond the file reads what is there", cutData, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::DecodeResult result = engine::DecodeWav(c.file);
        // A result carries either a sound or an error text, never both and never neither.
        EXPECT_EQ(result.sound.has_value(), c.ok);
        EXPECT_EQ(result.error.empty(), c.ok);
    }
}

// Sound files under a temporary resource root; the previous root comes back afterwards.
class AudioClipLoadTest : public ::testing::Test {
protected:
    // The old root is read in the initialiser list, before the body replaces it.
    AudioClipLoadTest() : m_oldRoot(engine::Resources::Root()) {
        engine::Resources::SetRoot(folder.Path());
        std::filesystem::create_directories(folder.Path() / "Sounds");
    }
    ~AudioClipLoadTest() override { engine::Resources::SetRoot(m_oldRoot); }

    void Write(const std::string& path, const std::string& bytes) {
        // Binary mode keeps the bytes as they are. The stream is a temporary, so the file is
        // written out and closed by the end of the statement, before a test loads it.
        std::ofstream(folder.Path() / path, std::ios::binary) << bytes;
    }

    testsupport::TempDir folder;

private:
    std::filesystem::path m_oldRoot;
};

TEST_F(AudioClipLoadTest, AGoodFileLoadsUnderItsNameWithTheLengthOfItsSamples) {
    // 100 bytes at 4 bytes per stereo frame are 25 frames, and at 10 Hz that lasts 2.5 s. The
    // samples are all zero, yet the clip does not count as silent: IsSilent() is about a clip
    // without sound data, not about quiet samples.
    Write("Sounds/Pop.wav", MakeWav(1, 2, 10, 16, std::string(4 * 25, '\0')));  // 25 stereo frames at 10 Hz
    Write("Sounds/Raw", MakeWav(1, 1, 10, 8, std::string(5, '\x80')));
    testsupport::LogCapture log(engine::LogLevel::Debug);
    const auto pop = engine::AudioClip::Load("Sounds/Pop");
    EXPECT_EQ(pop->Name(), "Pop");
    EXPECT_FALSE(pop->IsSilent());
    EXPECT_FLOAT_EQ(pop->Length(), 2.5f);
    // The path works with or without the extension, and the clip has the same length either way.
    EXPECT_EQ(engine::AudioClip::Load("Sounds/Pop.wav")->Length(), pop->Length());
    EXPECT_FLOAT_EQ(engine::AudioClip::Load("Sounds/Raw")->Length(), 0.5f);  // the exact name, no extension
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(AudioClipLoadTest, AClipThatFailsToLoadIsSilentUnderItsNameWithOneLogLine) {
    Write("Sounds/Broken.wav", "RIFF junk");
    struct Case {
        const char* path;
        const char* name;
        const char* logged;  // part of the one line
    };
    // A missing file, a file that does not decode and two paths that lead out of the resource root
    // all end the same way. The clip is named after the last part of the path, and the caller gets
    // a usable clip rather than null.
    const Case cases[] = {
        {"Sounds/Missing", "Missing", "Sounds/Missing"},
        {"Sounds/Broken", "Broken", "Broken.wav"},
        {"../Sounds/Escape", "Escape", "../Sounds/Escape"},
        {"/etc/passwd", "passwd", "/etc/passwd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A new capture for each case, so the single line expected below belongs to this load
        // alone.
        testsupport::LogCapture log(engine::LogLevel::Debug);
        const auto clip = engine::AudioClip::Load(c.path);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->Name(), c.name);
        EXPECT_TRUE(clip->IsSilent());
        EXPECT_EQ(clip->Length(), 0);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find(c.logged), std::string::npos) << log.Lines()[0];
        EXPECT_NE(log.Lines()[0].find("silent"), std::string::npos) << log.Lines()[0];
    }
}

// Sets an environment variable for its scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        // The old value is copied because setenv may overwrite or free the text getenv points to.
        // An empty optional means the variable was not set, which is different from being set to
        // an empty text.
        if (const char* old = std::getenv(name)) m_old = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    // A copy would put the old value back a second time, possibly in the middle of another scope.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Kept as a bare pointer, so the name has to outlive the object; the tests pass string
    // literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

// The device path, with SDL's own drivers: the dummy one always opens, an unknown one never does.
class AudioDeviceTest : public testsupport::EngineTest {
protected:
    ~AudioDeviceTest() override {
        // Closes the device even when a test stopped early at a failed assertion. The driver
        // variable has already been put back by then, as it is local to the test.
        engine::Audio::Shutdown();
        engine::Audio::SetBackend(nullptr);
    }
};

TEST_F(AudioDeviceTest, HeadlessRunsUseTheSilentBackend) {
    engine::Audio::Start(true);
    EXPECT_EQ(&engine::Audio::Backend(), &engine::Audio::BuiltInSilent());
    EXPECT_FALSE(engine::Audio::Backend().HasDevice());
}

TEST_F(AudioDeviceTest, WithNoDeviceTheGamePlaysSilentAfterOneLogLine) {
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    testsupport::LogCapture log(engine::LogLevel::Debug);
    engine::Audio::Start(false);
    EXPECT_EQ(&engine::Audio::Backend(), &engine::Audio::BuiltInSilent());
    // The missing device is reported once and is not an error for the caller.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("silent"), std::string::npos);

    // The built-in backend is shared by the whole process, so voices recorded by earlier tests are
    // dropped first.
    engine::Audio::BuiltInSilent().Clear();
    engine::AudioSource* source = engine::CreateObject("Speaker")->AddComponent<engine::AudioSource>();
    source->SetClip(MakeClip("beep", 0.5f));
    source->Play();
    EXPECT_TRUE(engine::Audio::BuiltInSilent().IsPlaying("beep"));
}

TEST_F(AudioDeviceTest, AnOpenedDevicePlaysStopsAndPausesSourcesWithoutFailing) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    engine::Audio::Start(false);
    ASSERT_TRUE(engine::Audio::Backend().HasDevice());
    engine::AudioSource* source = engine::CreateObject("Speaker")->AddComponent<engine::AudioSource>();
    source->SetClip(MakeClip("hum", 0.5f));
    source->SetLoop(true);
    source->Play();
    // A clip without samples must also be accepted by a real device.
    source->PlayOneShot(engine::AudioClip::Silent("nothing"), 1);
    engine::AudioListener::SetPause(true);
    engine::AudioListener::SetPause(false);
    // 40 frames are 0.67 s, longer than the 0.5 s clip, so the loop has wrapped at least once.
    Frames(40);
    EXPECT_TRUE(source->IsPlaying());
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    engine::Audio::Shutdown();
    EXPECT_FALSE(engine::Audio::Backend().HasDevice());
    engine::Audio::BuiltInSilent().Clear();
    // The source was last played on the device that has now been closed. Playing it again must
    // start a voice on the silent backend without first stopping the old one.
    source->Play();  // the voices of the closed device are forgotten, not touched
    EXPECT_TRUE(engine::Audio::BuiltInSilent().IsPlaying("hum"));
}

TEST_F(AudioDeviceTest, ADeviceClosingBehindTheGameIsSilentAtOnceAndOpensAgainWhenAsked) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    // Several rounds, because from the second on Start() comes while the device of the round
    // before may still be closing, and it has to wait for that before opening again.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        engine::Audio::Start(false);
        ASSERT_TRUE(engine::Audio::Backend().HasDevice()) << "a device still closing is waited for";
        engine::AudioSource* source = engine::CreateObject("Speaker")->AddComponent<engine::AudioSource>();
        source->SetClip(MakeClip("hum", 0.5f));
        source->SetLoop(true);
        source->Play();
        Frames(3);
        // Switches to the silent backend before returning and leaves the closing of the device to
        // go on behind the game, whereas Shutdown() waits for it.
        engine::Audio::BeginShutdown();
        EXPECT_FALSE(engine::Audio::Backend().HasDevice()) << "the silent backend from the same moment";
        engine::Audio::BuiltInSilent().Clear();
        // Called after the switch, with a voice id that came from the device. The record was
        // cleared just before, so the check below shows that stopping left nothing in it.
        source->Stop();  // the closing device's voices are forgotten, not touched
        EXPECT_TRUE(engine::Audio::BuiltInSilent().Voices().empty());
    }
    engine::Audio::Shutdown();  // waits for the last close
    EXPECT_FALSE(engine::Audio::Backend().HasDevice());
}

}  // namespace
