/*
 * Checks the log, the random numbers, the frame clock and the hooks on frame stages. Log tests
 * read back the captured lines, random tests fix a seed, and the clock and hook tests build an
 * Engine of their own and pass it frame lengths, so no result depends on real time. Secrets and
 * seeds are shared by the whole process, so the tests that set them undo it.
 */
#include "support/Checks.h"
#include "support/EngineFixture.h"

#include <engine/core/Engine.h>
#include <engine/core/Log.h>
#include <engine/core/Random.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace engine;

namespace {

using testsupport::LogCapture;

}  // namespace

TEST(Log, LinesCarryTheirTagAndLevelAndCanBeSwitchedOff) {
    LogCapture capture;
    Log::Warning("Prefs", "moved aside");
    Log::Debug("Prefs", "below the minimum level");
    Log::SetEnabled(false);
    Log::Error("Prefs", "not printed while off");
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0], "[Prefs] warning: moved aside");
}

TEST(Log, ARegisteredSecretNeverLeavesTheLog) {
    // A guard object, so the secret is forgotten even when an ASSERT leaves the test early.
    struct ForgetSecrets {
        ~ForgetSecrets() { Log::ClearSecrets(); }
    } forget;
    LogCapture capture;
    Log::AddSecret("hunter2");
    Log::Info("Save", "password hunter2 and again hunter2hunter2");
    Log::Info("hunter2", "in the tag too");
    ASSERT_EQ(capture.Lines().size(), 2u);
    for (const std::string& line : capture.Lines())
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    // Each occurrence becomes three stars whatever its length, so two in a row give six.
    EXPECT_EQ(capture.Lines()[0], "[Save] info: password *** and again ******");
}

TEST(Random, IntegerRangesExcludeTheirTopAndFloatRangesIncludeBothEnds) {
    Random::Seed(7);
    std::set<int> ints;
    // With 2000 draws from three values each one turns up, so the set shows both that 2 is reached
    // and that 3 is not.
    for (int i = 0; i < 2000; ++i) ints.insert(Random::Range(0, 3));
    EXPECT_EQ(ints, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(Random::Range(5, 5), 5) << "an empty range gives its bottom";
    // A top below the bottom is treated like an empty range.
    EXPECT_EQ(Random::Range(5, 2), 5);
    std::set<int> inclusive;
    for (int i = 0; i < 2000; ++i) inclusive.insert(Random::RangeInclusive(1, 2));
    EXPECT_EQ(inclusive, (std::set<int>{1, 2}));
    for (int i = 0; i < 2000; ++i) {
        const float f = Random::Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    // Leaves the fixed seed, so later tests do not go on with this sequence.
    Random::Reseed();
}

TEST(Random, TheSameSeedGivesTheSameDraws) {
    // Adds a float draw and an integer draw, so both kinds have to follow the seed.
    auto draw = [] {
        std::vector<float> out;
        for (int i = 0; i < 20; ++i)
            out.push_back(Random::Value() + static_cast<float>(Random::Range(0, 100)));
        return out;
    };
    Random::Seed(42);
    const auto first = draw();
    Random::Seed(42);
    EXPECT_EQ(draw(), first);
    Random::Reseed();
}

TEST(FrameClock, ScaledTimeFollowsTheTimeScaleAndLongFramesAreClamped) {
    Engine engine;
    engine.RunFrames(10, 0.1f);
    EXPECT_NEAR(Time::GameTime(), 1.0f, 1e-5);
    Time::SetTimeScale(0.5f);
    engine.RunFrame(0.1f);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.1f);
    // Back to 1 so that the clamped delta can be compared with the maximum directly.
    Time::SetTimeScale(1.0f);
    engine.RunFrame(5.0f);  // a stall
    EXPECT_FLOAT_EQ(Time::DeltaTime(), Time::MaximumDeltaTime());
    // Only the scaled delta is clamped; the unscaled one reports the whole stall.
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 5.0f);
    // Ten frames, then one at half speed and one stall.
    EXPECT_EQ(Time::FrameCount(), 12);
}

TEST(FrameClock, FixedStepsRunAtTheirOwnRateWhateverTheFrameRate) {
    Engine engine;
    struct Stepper : Component {
        int steps = 0;
        void FixedUpdate() override { ++steps; }
    };
    auto* stepper = CreateObject("stepper")->AddComponent<Stepper>();
    int hookSteps = 0;
    engine.AddStageHook(FrameStage::FixedStep, [&](float dt) {
        EXPECT_FLOAT_EQ(dt, 0.02f);
        ++hookSteps;
    });
    // A frame of zero length gets Start out of the way without adding time, so the second measured
    // below begins at zero.
    engine.RunFrame(0.0f);  // Start
    // Frames of about 0.0167 s are shorter than a step, so some frames run no step at all while 1
    // / 0.02 = 50 are due in total.
    engine.RunFrames(60, 1.0f / 60.0f);
    EXPECT_EQ(hookSteps, 50) << "one second of 0.02 s steps";
    EXPECT_EQ(stepper->steps, 50);
}

TEST(StageHooks, AHookMayRemoveItselfOrAddAnotherWhileItsStageRuns) {
    Engine engine;
    std::vector<std::string> calls;
    int selfId = 0;
    // Captured by reference, because the id is known only after AddStageHook has returned, while
    // the hook reads it later.
    selfId = engine.AddStageHook(FrameStage::Interface, [&](float) {
        calls.push_back("once");
        engine.RemoveStageHook(selfId);  // its own function object must survive until it returns
        engine.AddStageHook(FrameStage::Interface, [&](float) { calls.push_back("added"); });
    });
    engine.AddStageHook(FrameStage::Render, [&](float) { calls.push_back("render"); });
    engine.RunFrame(0.016f);
    EXPECT_EQ(calls, (std::vector<std::string>{"once", "render"}))
        << "a hook added in a pass waits for the next";
    calls.clear();
    engine.RunFrame(0.016f);
    EXPECT_EQ(calls, (std::vector<std::string>{"added", "render"}));
}
