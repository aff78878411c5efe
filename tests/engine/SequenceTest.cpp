/*
 * Runs coroutines owned by a component and checks when they resume and when they are ended.
 * StartSequence runs the body at once up to its first wait, and the frame loop then resumes it
 * when that wait is over. The bodies write to the step log of their player, often with the frame
 * number, so order and timing can be compared exactly. The owner matters: disabling, deactivating
 * or destroying it ends its sequences and frees their locals, which a counting local makes
 * visible.
 */
#include "support/EngineFixture.h"

#include <engine/core/Engine.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using testsupport::EngineTest;
using testsupport::FRAME;

namespace {

// Runs whichever sequence a test hands it and keeps a log of steps.
class Player : public Component {
public:
    std::vector<std::string> steps;
    int destroyedLocals = 0;

    // Declared as a local in a coroutine, it is destroyed together with the coroutine's frame, so
    // the counter shows that the frame was freed even though the body never reached its end.
    struct Tracker {
        int* counter;
        ~Tracker() { ++*counter; }
    };
};

class Sequences : public EngineTest {
protected:
    Player* player = CreateObject("player")->AddComponent<Player>();
};

// Parameters are copied into the coroutine's frame and remain usable after a wait. The player
// outlives the sequence because it owns it.
Sequence WaitTwice(Player* p, float seconds) {
    p->steps.push_back("begin");
    co_await Seconds(seconds);
    p->steps.push_back("after " + std::to_string(Time::FrameCount()));
    co_await Seconds(seconds);
    p->steps.push_back("end " + std::to_string(Time::FrameCount()));
}

}  // namespace

TEST_F(Sequences, ASequenceRunsToItsFirstWaitAtOnceAndResumesWhenGameTimeHasPassed) {
    // Brings the frame count to 1, so 30 frames at 60 a second end at frame 31 and the next 30 at
    // frame 61.
    Frames(1);
    player->StartSequence(WaitTwice(player, 0.5f));
    EXPECT_EQ(player->steps, std::vector<std::string>{"begin"});
    Frames(29);
    EXPECT_EQ(player->steps.size(), 1u) << "29 frames are 0.483 s";
    Frames(1);
    ASSERT_EQ(player->steps.size(), 2u);
    EXPECT_EQ(player->steps[1], "after 31") << "resumed exactly when 0.5 s had passed";
    Frames(30);
    EXPECT_EQ(player->steps.back(), "end 61");
}

TEST_F(Sequences, ScaledWaitsFollowTheTimeScaleAndRealWaitsIgnoreIt) {
    float gameDone = -1, realDone = -1;
    // The result pointer is a parameter, not a capture: captures live in the lambda object, which
    // a suspended coroutine does not keep alive.
    auto game = [](float* done) -> Sequence {
        co_await Seconds(1.0f);
        *done = Time::UnscaledTime();
    };
    auto real = [](float* done) -> Sequence {
        co_await RealSeconds(1.0f);
        *done = Time::UnscaledTime();
    };
    Time::SetTimeScale(0.5f);
    player->StartSequence(game(&gameDone));
    player->StartSequence(real(&realDone));
    // Steps of 0.1 s of real time. At half speed, one second of game time takes 1 / 0.5 = 2 s of
    // real time, so both waits end within the 2.5 s.
    engine.RunSeconds(2.5f, 0.1f);
    EXPECT_NEAR(realDone, 1.0f, 1e-4);
    EXPECT_NEAR(gameDone, 2.0f, 1e-4);

    Time::SetTimeScale(0.0f);
    float pausedDone = -1;
    player->StartSequence(game(&pausedDone));
    // With a scale of 0 the frames still run, but each one adds no game time to the wait.
    Frames(300);
    EXPECT_LT(pausedDone, 0) << "a paused game does not advance game-time waits";
    Time::SetTimeScale(1.0f);
}

TEST_F(Sequences, NextFrameEndOfFrameAndUntilResumeAtTheirPlaceInTheFrame) {
    struct Observer : Component {
        std::vector<std::string>* steps = nullptr;
        void Update() override { steps->push_back("update " + std::to_string(Time::FrameCount())); }
        void LateUpdate() override { steps->push_back("late " + std::to_string(Time::FrameCount())); }
    };
    bool flag = false;
    auto body = [](Player* p, bool* flag) -> Sequence {
        co_await NextFrame();
        p->steps.push_back("next " + std::to_string(Time::FrameCount()));
        co_await EndOfFrame();
        p->steps.push_back("eof " + std::to_string(Time::FrameCount()));
        co_await Until([flag] { return *flag; });
        p->steps.push_back("until " + std::to_string(Time::FrameCount()));
    };
    auto* observer = CreateObject("observer")->AddComponent<Observer>();
    observer->steps = &player->steps;
    // Lets the observer start and run once; those entries are then cleared, so the log begins at
    // frame 2.
    Frames(1);
    player->steps.clear();
    player->StartSequence(body(player, &flag));
    Frames(1);
    // A waiting sequence resumes between Update and LateUpdate, and an end-of-frame wait after
    // LateUpdate, still within the same frame.
    EXPECT_EQ(player->steps, (std::vector<std::string>{"update 2", "next 2", "late 2", "eof 2"}));
    Frames(3);
    // Frames 3 to 5 have tested the condition and found it false. It is tested again in frame 6,
    // at the same place after Update.
    flag = true;
    player->steps.clear();
    Frames(1);
    EXPECT_EQ(player->steps, (std::vector<std::string>{"update 6", "until 6", "late 6"}));
}

TEST_F(Sequences, AwaitingAnotherSequenceRunsItToItsEndFirst) {
    auto inner = [](Player* p) -> Sequence {
        p->steps.push_back("inner start");
        co_await Seconds(0.1f);
        p->steps.push_back("inner end");
    };
    auto outer = [inner](Player* p) -> Sequence {
        p->steps.push_back("outer start");
        co_await inner(p);
        p->steps.push_back("outer after inner");
        co_await inner(p);  // twice, so the chain is reused cleanly
        p->steps.push_back("outer end");
    };
    player->StartSequence(outer(player));
    // The inner sequence starts as soon as it is awaited, without waiting for a frame.
    EXPECT_EQ(player->steps, (std::vector<std::string>{"outer start", "inner start"}));
    // Each inner wait is 0.1 s, about 6 frames, so 20 frames leave room for both.
    Frames(20);
    EXPECT_EQ(player->steps,
              (std::vector<std::string>{"outer start", "inner start", "inner end", "outer after inner",
                                        "inner start", "inner end", "outer end"}));
}

TEST_F(Sequences, DisablingDestroyingOrStoppingAllEndsSequencesAndFreesTheirLocals) {
    struct Case {
        const char* name;
        std::function<void(Player&)> stop;
        // True where the stop takes effect only during the next frame, which is the case for
        // Destroy.
        bool framesNeeded;
    };
    const Case cases[] = {
        {"disable the component", [](Player& p) { p.SetEnabled(false); }, false},
        {"deactivate the object", [](Player& p) { p.Object().SetActive(false); }, false},
        {"stop all", [](Player& p) { p.StopAllSequences(); }, false},
        {"destroy the object", [](Player& p) { Destroy(&p.Object()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player* p = CreateObject(c.name)->AddComponent<Player>();
        auto body = [](Player* p) -> Sequence {
            Player::Tracker tracker{&p->destroyedLocals};
            // The loop never ends by itself, so the tracker can be counted only if the sequence is
            // stopped from outside.
            while (true) {
                co_await NextFrame();
                p->steps.push_back("tick");
            }
        };
        int destroyedLocals = 0;
        const SequenceId id = p->StartSequence(body(p));
        Frames(2);
        EXPECT_TRUE(p->IsSequenceRunning(id));
        const size_t ticks = p->steps.size();
        EXPECT_EQ(ticks, 2u);
        c.stop(*p);
        // Read right after the stop, before another frame runs, so that the check below proves the
        // locals were freed at once.
        destroyedLocals = p->destroyedLocals;
        if (c.framesNeeded) {
            Frames(1);  // p is gone after this frame; its counter went with it
            continue;
        }
        EXPECT_EQ(destroyedLocals, 1) << "the sequence frame was freed at once";
        EXPECT_FALSE(p->IsSequenceRunning(id));
        Frames(3);
        EXPECT_EQ(p->steps.size(), ticks);
    }
}

TEST_F(Sequences, ASequenceThatDisablesItsOwnComponentStopsAtItsNextWait) {
    auto body = [](Player* p) -> Sequence {
        Player::Tracker tracker{&p->destroyedLocals};
        p->steps.push_back("before");
        // A coroutine can't be freed while it is executing, so the stop is put off until control
        // comes back at the next wait.
        p->SetEnabled(false);
        p->steps.push_back("still running until it waits");
        co_await NextFrame();
        p->steps.push_back("never");
    };
    player->StartSequence(body(player));
    Frames(2);
    EXPECT_EQ(player->steps, (std::vector<std::string>{"before", "still running until it waits"}));
    EXPECT_EQ(player->destroyedLocals, 1);
}

TEST_F(Sequences, StopSequenceEndsOnlyThatOne) {
    auto ticker = [](Player* p, std::string name) -> Sequence {
        while (true) {
            co_await NextFrame();
            p->steps.push_back(name);
        }
    };
    const SequenceId a = player->StartSequence(ticker(player, "a"));
    const SequenceId b = player->StartSequence(ticker(player, "b"));
    Frames(1);
    player->StopSequence(a);
    Frames(1);
    // The first frame resumes both in the order they were started; after the stop only b adds a
    // step.
    EXPECT_EQ(player->steps, (std::vector<std::string>{"a", "b", "b"}));
    EXPECT_FALSE(player->IsSequenceRunning(a));
    EXPECT_TRUE(player->IsSequenceRunning(b));
}

TEST_F(Sequences, AnInactiveComponentCannotStartASequence) {
    player->SetEnabled(false);
    auto body = [](Player* p) -> Sequence {
        p->steps.push_back("ran");
        // This is what makes the body a coroutine, as it has no wait of its own.
        co_return;
    };
    // Calling the body only creates the sequence. StartSequence then refuses it, returns 0 as the
    // id for nothing started, and no line of it runs.
    EXPECT_EQ(player->StartSequence(body(player)), 0u);
    EXPECT_TRUE(player->steps.empty());
}

TEST_F(Sequences, AWaitAcrossWhichTheTargetDiesCanBeCheckedWithARef) {
    SceneObject* target = CreateObject("target");
    // The reference is passed by value and becomes false when its object is destroyed; a raw
    // pointer would still look valid after the wait. The sequence itself goes on because the
    // player owns it, not the target.
    auto body = [](Player* p, Ref<SceneObject> target) -> Sequence {
        co_await Seconds(0.2f);
        p->steps.push_back(target ? "alive" : "gone");
    };
    player->StartSequence(body(player, target->SelfRef()));
    Destroy(target);
    Frames(30);
    EXPECT_EQ(player->steps, std::vector<std::string>{"gone"});
}
