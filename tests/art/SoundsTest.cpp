// The synthesised game sounds: their shape, the table built from them, the pacing of repeated sounds, and
// the sounds a level played to its end through the real scene starts on the silent backend.

#include "art/Sounds.h"

#include "audio/TavAudioManager.h"
#include "data/TavMusicSave.h"
#include "gameplay/LevelEntity.h"
#include "gameplay/TaskEntity.h"
#include "startup/Autoplay.h"
#include "support/IngameFixture.h"

#include <engine/audio/AudioBackend.h>
#include <engine/audio/AudioSource.h>
#include <engine/core/Random.h>
#include <engine/core/SceneObject.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using Tool = ToolEntity::Tool;

TEST(GameSounds, EverySoundIsAudibleCleanAndWithinItsBudget) {
    for (const Tav::SoundRecipe& recipe : Tav::SoundRecipes()) {
        SCOPED_TRACE(recipe.name);
        const std::vector<float> samples = recipe.make();
        ASSERT_FALSE(samples.empty());
        EXPECT_LE(static_cast<float>(samples.size()) / Tav::SOUND_RATE, recipe.maxSeconds);
        EXPECT_GE(static_cast<float>(samples.size()) / Tav::SOUND_RATE, 0.04f);  // long enough to be heard
        float peak = 0;
        double energy = 0;
        int broken = 0;
        for (float s : samples) {
            if (!std::isfinite(s)) ++broken;
            peak = std::max(peak, std::abs(s));
            energy += static_cast<double>(s) * s;
        }
        EXPECT_EQ(broken, 0);
        EXPECT_LE(peak, Tav::SOUND_PEAK);
        EXPECT_GE(peak, 0.3f);                                                     // not near silence
        EXPECT_GT(std::sqrt(energy / static_cast<double>(samples.size())), 0.02);  // not a lone spike
        // Starting and stopping in silence: no click at either end of the sound.
        EXPECT_LT(std::abs(samples.front()), 0.01f);
        EXPECT_LT(std::abs(samples.back()), 0.01f);
    }
}

TEST(GameSounds, AreMadeTheSameEveryTimeWithoutTouchingTheGameRandomSource) {
    engine::Random::Seed(5);
    const float expected = engine::Random::Value();
    engine::Random::Seed(5);
    const std::vector<float> first = Tav::MakeSoundSamples(Tav::SOUND_PEEL);
    const std::vector<Tav::SoundDesc> table = Tav::GameSounds();
    EXPECT_EQ(engine::Random::Value(), expected);
    EXPECT_EQ(Tav::MakeSoundSamples(Tav::SOUND_PEEL), first);
    EXPECT_TRUE(Tav::MakeSoundSamples("NoSuchSound").empty());
    engine::Random::Reseed();
}

TEST(GameSounds, TheTableHoldsEachNameOnceWithAPlayableClipNamedAfterIt) {
    const std::vector<Tav::SoundDesc> table = Tav::GameSounds();
    std::set<std::string> names;
    for (const Tav::SoundDesc& entry : table) {
        SCOPED_TRACE(entry.name);
        EXPECT_TRUE(names.insert(entry.name).second) << "named twice";
        ASSERT_NE(entry.clip, nullptr);
        EXPECT_FALSE(entry.clip->IsSilent());
        EXPECT_EQ(entry.clip->Name(), entry.name);  // the backend reports voices by clip name
        EXPECT_EQ(entry.clip->Channels(), 1);
        EXPECT_EQ(entry.clip->Frequency(), Tav::SOUND_RATE);
        EXPECT_GT(entry.volume, 0);
        EXPECT_LE(entry.volume, 1);
        EXPECT_EQ(entry.pitchVariance, 0);  // a spread would draw from the seeded random source
        EXPECT_EQ(entry.volumeVariance, 0);
    }
    const char* required[] = {
        Tav::SOUND_CLICK, Tav::SOUND_BUTTON_CLICK, Tav::SOUND_SQUEEZE, Tav::SOUND_POP, Tav::SOUND_SUCTION,
        Tav::SOUND_PEEL,  Tav::SOUND_SHAVE,        Tav::SOUND_COIN,    Tav::SOUND_WIN, "Click"};
    for (const char* name : required) EXPECT_EQ(names.count(name), 1u) << name;
}

// Counts the beats of one interval, asked once every frame as gameplay asks them.
class BeatCounter : public engine::Component {
public:
    float interval = 0.25f;
    int beats = 0;

protected:
    void Update() override { beats += Tav::SoundBeat(interval) ? 1 : 0; }
};

class SoundBeatTest : public testsupport::EngineTest {};

TEST_F(SoundBeatTest, ComesOncePerIntervalWhateverTheFrameRateButNeverTwiceInAFrame) {
    struct Case {
        float frame;
        float interval;
        int beatsInSixSeconds;
    };
    const Case cases[] = {
        {1 / 60.0f, 0.25f, 24},
        {1 / 30.0f, 0.35f, 17},
        {1 / 144.0f, 0.2f, 30},
        {0.3f, 0.25f, 20},  // frames longer than the beat: one sound a frame, not two on top of each other
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << " s frames, " << c.interval << " s beat");
        auto* counter = engine::CreateObject("Beats")->AddComponent<BeatCounter>();
        counter->interval = c.interval;
        engine.RunFrames(static_cast<int>(std::lround(6.0 / c.frame)), c.frame);
        EXPECT_NEAR(counter->beats, c.beatsInSixSeconds, 1);  // the counter joined mid-interval
        engine::Destroy(&counter->Object());
        Frames(1);
    }
}

TEST_F(SoundBeatTest, StaysQuietWhileTheGameIsPausedOrTheIntervalIsNone) {
    auto* paced = engine::CreateObject("Beats")->AddComponent<BeatCounter>();
    auto* none = engine::CreateObject("NoBeats")->AddComponent<BeatCounter>();
    none->interval = 0;
    engine::Time::SetTimeScale(0);
    Frames(120);
    EXPECT_EQ(paced->beats, 0);
    engine::Time::SetTimeScale(1);
    Frames(120);
    EXPECT_GT(paced->beats, 0);
    EXPECT_EQ(none->beats, 0);
}

// A level played to its end by the bot, with the named-sound player of the interface alive and every voice
// recorded on the built-in silent backend.
struct LevelSounds {
    const char* label;
    int levelsWon;                      // the progress the level is composed from
    std::vector<const char*> expected;  // sounds the level must start
    bool popPerTarget;                  // every target removed pops on its own
};

void PrintTo(const LevelSounds& level, std::ostream* out) { *out << level.label; }

class LevelSoundsTest : public testsupport::IngameFixture, public testing::WithParamInterface<LevelSounds> {
protected:
    LevelSoundsTest() : IngameFixture(GetParam().levelsWon) {
        engine::Audio::SetBackend(nullptr);
        TavMusicSave::SoundIsOn = true;
        engine::CreateObject("Services")->AddComponent<Tav::TavAudioManager>()->sounds = Tav::GameSounds();
        Frames(1);
        Silent().Clear();
    }
    ~LevelSoundsTest() override {
        TavMusicSave::SoundIsOn = true;
        TavMusicSave::SetListenerPause(nullptr);
        engine::AudioListener::SetPause(false);
        Silent().Clear();
    }

    static engine::SilentAudioBackend& Silent() { return engine::Audio::BuiltInSilent(); }

    void PlayToTheEnd() {
        std::FILE* log = std::tmpfile();
        ASSERT_NE(log, nullptr);
        Autoplay bot(pointer, 1, log);
        for (int frame = 0; frame < 60 * 60 && !manager->m_isGameFinished; ++frame) {
            bot.BeforeFrame();
            Frames(1);
        }
        std::fclose(log);
        ASSERT_TRUE(manager->m_isGameFinished);
        ASSERT_TRUE(manager->m_isWin);
    }

    int GameVoices() const {
        int count = 0;
        for (const Tav::SoundRecipe& recipe : Tav::SoundRecipes()) count += Silent().StartCount(recipe.name);
        return count;
    }
};

TEST_P(LevelSoundsTest, AWonLevelStartsItsToolsSoundsAndTheWinOnce) {
    ASSERT_NE(Tav::TavAudioManager::instance, nullptr);
    size_t targets = 0;
    for (const engine::Ref<TaskEntity>& task : manager->m_level->m_taskList)
        targets += task->m_currList.size();
    ASSERT_GT(targets, 0u);
    PlayToTheEnd();
    if (GetParam().popPerTarget) {
        EXPECT_EQ(Silent().StartCount(Tav::SOUND_POP), static_cast<int>(targets));
    }
    for (const char* name : GetParam().expected) EXPECT_GE(Silent().StartCount(name), 1) << name;
    EXPECT_EQ(Silent().StartCount(Tav::SOUND_WIN), 1);
    // The repeating sounds are paced, not started every frame of the level.
    const int squeezes = Silent().StartCount(Tav::SOUND_SQUEEZE) + Silent().StartCount(Tav::SOUND_SUCTION) +
                         Silent().StartCount(Tav::SOUND_SHAVE);
    EXPECT_LT(squeezes, static_cast<int>(engine::Time::FrameCount() / 8));
}

TEST_P(LevelSoundsTest, AWonLevelStartsNoSoundWhileTheSoundSwitchIsOff) {
    TavMusicSave::SoundIsOn = false;
    PlayToTheEnd();
    EXPECT_EQ(GameVoices(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EachTool, LevelSoundsTest,
    testing::Values(LevelSounds{"Pin", 0, {Tav::SOUND_POP, Tav::SOUND_SQUEEZE}, true},
                    LevelSounds{"Strips", 4, {Tav::SOUND_PEEL}, false},
                    LevelSounds{"Vacuum", 8, {Tav::SOUND_POP, Tav::SOUND_SUCTION}, false},
                    LevelSounds{"Shaver", 12, {Tav::SOUND_SHAVE}, false},
                    LevelSounds{"Tweezers", 16, {Tav::SOUND_POP, Tav::SOUND_SQUEEZE}, true}),
    [](const testing::TestParamInfo<LevelSounds>& info) { return std::string(info.param.label); });

}  // namespace
