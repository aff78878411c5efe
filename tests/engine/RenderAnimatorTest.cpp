/*
 * Steps an Animator through simulated frames and compares two outputs: the state info it reports
 * and the arguments it hands to its pose functions. The fixture's recorders write those arguments
 * into a map shared by the tests, so a test can see what a clip was last posed with. Expected
 * values come from frame counts at 60 frames a second, divided by the clip length. The tests start
 * a state first and then run frames, since time advances and poses are delivered only as frames
 * pass.
 */
#include "support/EngineFixture.h"

#include <engine/core/Engine.h>
#include <engine/render/Animator.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace engine;
using testsupport::EngineTest;
using testsupport::FRAME;

namespace {

// A face with an idle loop of 2 s and a one-shot pain clip of 0.5 s whose poses are recorded by name.
class Animators : public EngineTest {
protected:
    Animators() {
        animator = CreateObject("face")->AddComponent<Animator>();
        animator->AddState("IDLE", {2.0f, true, 1}, Recorder("IDLE"));
        animator->AddState("PAIN", {0.5f, false, 1}, Recorder("PAIN"));
    }

    // The lambda keeps its own copy of the name but only a pointer to the fixture, so it may be
    // called only while the fixture lives. Each call overwrites the entry of its state.
    Animator::PoseFunction Recorder(std::string name) {
        return [this, name](float clipTime, float weight) { poses[name] = {clipTime, weight}; };
    }

    struct Pose {
        // Reading a state that was never posed creates an entry with -1 in both fields, a value no
        // expectation here accepts.
        float clipTime = -1, weight = -1;
    };
    std::map<std::string, Pose> poses;  // the last pose of each state
    Animator* animator = nullptr;
};

}  // namespace

TEST_F(Animators, NormalisedTimeAdvancesWithFrameTimeOverTheClipLength) {
    struct Case {
        const char* what;
        float animatorSpeed;
        float stateSpeed;
        int frames;
        // Counts passes through the clip including finished loops, whereas clipTime is the place
        // within the current pass: 1.25 passes of a looping clip give a clipTime of 0.25.
        float normalizedTime;
        float clipTime;
    };
    // The second row runs 75 frames, or 1.25 s; at double speed that is 2.5 s of a 2 s clip, hence
    // 1.25.
    const Case cases[] = {
        {"half a pass", 1, 1, 60, 0.5f, 0.5f},
        {"twice as fast loops once", 2, 1, 75, 1.25f, 0.25f},
        {"a slow state", 1, 0.5f, 60, 0.25f, 0.25f},
        {"frozen", 0, 1, 30, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        animator->SetSpeed(c.animatorSpeed);
        // Adding the state again without a pose function changes its speed but must keep the
        // recorder given in the constructor, because the pose is read below.
        animator->AddState("IDLE", {2.0f, true, c.stateSpeed});
        animator->Play("IDLE");
        Frames(c.frames);
        const AnimatorStateInfo info = animator->GetCurrentStateInfo();
        EXPECT_TRUE(info.IsName("IDLE"));
        EXPECT_NEAR(info.normalizedTime, c.normalizedTime, 1e-3f);
        // The frozen row follows one that left 0.25 here, so its 0 shows that a pose is still
        // delivered at speed 0.
        EXPECT_NEAR(poses["IDLE"].clipTime, c.clipTime, 1e-3f);
        EXPECT_FLOAT_EQ(poses["IDLE"].weight, 1);
    }
}

TEST_F(Animators, AOneShotClipHoldsItsLastPoseWhileItsTimeRunsOn) {
    animator->Play("PAIN");
    Frames(45);  // 0.75 s of a 0.5 s clip
    EXPECT_NEAR(animator->GetCurrentStateInfo().normalizedTime, 1.5f, 1e-3f);
    EXPECT_FLOAT_EQ(poses["PAIN"].clipTime, 1);
}

TEST_F(Animators, ACrossFadeBlendsOverItsFractionOfTheOutgoingClip) {
    animator->Play("IDLE");
    Frames(1);
    animator->CrossFade("PAIN", 0.1f);  // 0.1 of the 2 s idle clip: 0.2 s
    EXPECT_EQ(animator->CurrentState(), "PAIN");
    EXPECT_EQ(animator->PreviousState(), "IDLE");
    Frames(6);  // 0.1 s in
    EXPECT_TRUE(animator->IsInTransition());
    EXPECT_NEAR(animator->TransitionWeight(), 0.5f, 1e-3f);
    EXPECT_NEAR(poses["PAIN"].weight + poses["IDLE"].weight, 1, 1e-5f);
    EXPECT_NEAR(poses["PAIN"].weight, 0.5f, 1e-3f);
    EXPECT_NEAR(poses["IDLE"].clipTime, 7 * FRAME / 2, 1e-3f) << "the outgoing clip keeps playing";
    // The fade lasts 12 frames; the thirteenth keeps float rounding from leaving it a hair short
    // of its end.
    Frames(7);
    EXPECT_FALSE(animator->IsInTransition());
    EXPECT_EQ(animator->PreviousState(), "");
    EXPECT_FLOAT_EQ(poses["PAIN"].weight, 1);
    EXPECT_NEAR(animator->GetCurrentStateInfo().normalizedTime, 13 * FRAME / 0.5f, 1e-3f);
}

TEST_F(Animators, PlayingAStateAgainStartsItOverAndUnknownStatesChangeNothing) {
    animator->Play("PAIN");
    Frames(15);
    animator->CrossFade("PAIN", 0.1f);
    // Fifteen frames had brought the clip to 0.5, so a fade to the state already playing restarts
    // it and counts as a play.
    EXPECT_FLOAT_EQ(animator->GetCurrentStateInfo().normalizedTime, 0);
    EXPECT_EQ(animator->PlayCount(), 2);
    animator->CrossFade("SMILE", 0.1f);
    EXPECT_EQ(animator->CurrentState(), "PAIN");
    EXPECT_EQ(animator->PlayCount(), 2);
    EXPECT_TRUE(animator->GetCurrentStateInfo(3).name.empty()) << "a layer without states reports nothing";
}

TEST_F(Animators, ADisabledAnimatorStandsStill) {
    animator->Play("IDLE");
    Frames(30);
    animator->SetEnabled(false);
    Frames(30);
    // Only the first 30 frames count: 0.5 s of a 2 s clip is 0.25.
    EXPECT_NEAR(animator->GetCurrentStateInfo().normalizedTime, 0.25f, 1e-3f);
}
