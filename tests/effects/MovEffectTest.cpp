/*
 * Plays a scene-built effect timeline frame by frame and checks in which frame its helpers start,
 * travel, trigger one another and end. A test adds and configures helpers first, then Build()
 * wakes them together and attaches a driver, and Play() starts the timeline and the driver's frame
 * count. From then on the driver calls OnUpdate() once per engine frame and records what it sees,
 * and the expectations are frame numbers worked out from STEP. Markers and scale have to be set
 * before Build(), while start times, movement and travel points may change between plays.
 */
#include "effects/MovEffect.h"

#include "effects/EffectHelper.h"
#include "engine/core/Engine.h"
#include "engine/fx/ParticleSystem.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

using engine::ParticleSystem;
using engine::SceneObject;
using engine::Vector3;

constexpr float STEP = 1.0f / 16.0f;  // exact in binary, so timeline times land on frame boundaries

// The timeline's owner: updates it once per frame and notes the frame in which each helper started and
// ended and in which the timeline finished, counting from the last Play.
class TimelineDriver : public engine::Component {
public:
    // Frames count from 1, so -1 can stand for "has not happened yet".
    struct Marks {
        int started = -1;
        int ended = -1;
    };

    // Has to follow the timeline's Play directly, with no frame between them, or the frame numbers
    // no longer count from the start of the play.
    void Restart() {
        m_frame = 0;
        m_finished = -1;
        m_marks.clear();
    }

    // Not owned. Build() sets it straight after adding the component, before a frame can run
    // Update().
    MovEffect* m_timeline = nullptr;
    int m_frame = 0;
    int m_finished = -1;
    std::map<const EffectHelper*, Marks> m_marks;

protected:
    // Counts the frame before updating, so the first update after Restart() is frame 1. The
    // helpers are read after OnUpdate(), so a mark names the frame whose update caused the change.
    void Update() override {
        ++m_frame;
        m_timeline->OnUpdate();
        for (const auto& ref : m_timeline->m_spellHelpers) {
            const EffectHelper* helper = ref.Get();
            // The reference of a destroyed helper yields null and is skipped, which also keeps a
            // null key out of the map.
            if (!helper) continue;
            Marks& marks = m_marks[helper];
            // Keeps the first frame in which the helper was seen started; later frames leave the
            // mark alone.
            if (helper->m_started && marks.started < 0) marks.started = m_frame;
            // A helper that is still waiting is not running either, so m_started is needed to tell
            // an ended helper from one that has yet to begin.
            if (helper->m_started && !helper->m_running && marks.ended < 0) marks.ended = m_frame;
        }
        if (m_timeline->IsFinished() && m_finished < 0) m_finished = m_frame;
    }
};

// A timeline "Spell" with its three markers; helpers are added as children before Build() wakes them all
// together, the way the scene code authors an effect template.
class MovEffectTest : public testsupport::EngineTest {
protected:
    // The batch has to exist before the first object is created, because it holds back the waking
    // of everything made until Build() releases it.
    MovEffectTest() : m_batch(std::make_unique<engine::CreationBatch>()) {
        m_root = engine.CreateObject("Spell");
        for (const char* marker : {"StartPos", "EndPos", "LookPos"})
            engine.CreateObject(marker, &m_root->GetTransform());
        m_timeline = m_root->AddComponent<MovEffect>();
    }

    // A helper whose particle system emits steadily while it runs, with particles that live 0.25 s.
    EffectHelper* AddHelper(const std::string& name) {
        // At 32 particles per second and STEP long frames a running helper emits 2 particles a
        // frame, and each lives 4 frames. That tail is why a timeline finishes later than its last
        // helper ends.
        SceneObject* object = engine.CreateObject(name, &m_root->GetTransform());
        auto* system = object->AddComponent<ParticleSystem>();
        system->Main().playOnAwake = true;  // the helper's creation step must stop it
        system->Main().startLifetime = 0.25f;
        system->Main().startSpeed = 0.0f;
        system->Emission().rateOverTime = 32;
        system->Shape().enabled = false;
        auto* helper = object->AddComponent<EffectHelper>();
        helper->m_name = name;
        // The list order is the order of the AddHelper calls, which the lookups by index and by
        // name depend on.
        m_timeline->m_spellHelpers.push_back(helper->RefAs<EffectHelper>());
        return helper;
    }

    // Call it once, after the last AddHelper and after the settings that creation reads. TEST is
    // switched on first so that a test can see creation switch it off. The driver sits on an
    // object of its own, outside the effect's root, so it keeps updating while Stop() has the root
    // inactive.
    void Build() {
        m_timeline->TEST = true;
        m_batch.reset();
        m_driver = engine.CreateObject("Owner")->AddComponent<TimelineDriver>();
        m_driver->m_timeline = m_timeline;
    }

    // Restarts the driver along with the timeline, so the marks and m_finished of an earlier play
    // are gone once this returns.
    void Play(float delay) {
        m_timeline->Play(delay);
        m_driver->Restart();
    }

    void Steps(int n) { engine.RunFrames(n, STEP); }
    // Gives up after limit frames, 200 * 1/16 = 12.5 s by default, and then leaves m_finished at
    // -1. It runs no frame at all if the current play has already finished.
    void RunUntilFinished(int limit = 200) {
        for (int i = 0; i < limit && m_driver->m_finished < 0; ++i) Steps(1);
    }
    // Asking for a helper that was never seen adds an entry with both marks at -1, so the result
    // is valid before the first frame too.
    TimelineDriver::Marks MarksOf(const EffectHelper* helper) { return m_driver->m_marks[helper]; }

    std::unique_ptr<engine::CreationBatch> m_batch;
    SceneObject* m_root = nullptr;
    MovEffect* m_timeline = nullptr;
    TimelineDriver* m_driver = nullptr;
};

TEST_F(MovEffectTest, CreationFindsTheMarkersAndLendsThemToHelpersWithoutTheirOwn) {
    EffectHelper* plain = AddHelper("Plain");
    EffectHelper* own = AddHelper("Own");
    SceneObject* ownStart = engine.CreateObject("OwnStart", &own->GetTransform());
    // Set before Build(), so creation finds a start marker already there and lends this helper the
    // other markers only.
    own->m_startMarker = &ownStart->GetTransform();
    own->m_scale = {2, 3, 1};
    Build();

    EXPECT_FALSE(m_timeline->TEST);
    ASSERT_NE(m_timeline->m_startMarker, nullptr);
    EXPECT_EQ(m_timeline->m_startMarker->Object().Name(), "StartPos");
    EXPECT_EQ(m_timeline->m_endMarker->Object().Name(), "EndPos");
    EXPECT_EQ(m_timeline->m_lookAtMarker->Object().Name(), "LookPos");
    EXPECT_EQ(plain->m_startMarker, m_timeline->m_startMarker);
    EXPECT_EQ(plain->m_lookAtMarker, m_timeline->m_lookAtMarker);
    EXPECT_EQ(own->m_startMarker, &ownStart->GetTransform());
    EXPECT_EQ(own->m_endMarker, m_timeline->m_endMarker);
    EXPECT_FALSE(ownStart->ActiveSelf()) << "markers are hidden when the helper is created";
    EXPECT_FALSE(own->m_effect->IsPlaying()) << "a helper's particles wait for its start";
    EXPECT_EQ(own->GetTransform().LocalScale(), (Vector3{2, 3, 1}));

    // Shown again by hand first, so that HideTestNodes() has something to hide.
    m_timeline->m_startMarker->Object().SetActive(true);
    m_timeline->HideTestNodes();
    EXPECT_FALSE(m_timeline->m_startMarker->Object().ActiveSelf());
}

TEST_F(MovEffectTest, ATimedHelperStartsWhenTheTimelineTimeAfterTheDelayReachesItsStart) {
    struct Case {
        float delay;
        float startTime;
        int frame;  // first frame, counted from Play, in which the helper has started
    };
    // Delay 0.25 s is 4 frames and start 0.5 s is 8, so the helper starts in frame 12. A start
    // time of 0 still needs one frame in which the timeline itself moves: a delay of 0.5 s uses up
    // frames 1 to 8 and the start comes in frame 9.
    const Case cases[] = {{0.0f, 0.0f, 1}, {0.25f, 0.5f, 12}, {0.5f, 0.0f, 9}, {0.0f, 0.5f, 8}};
    EffectHelper* helper = AddHelper("Spark");
    Build();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay << ", start " << c.startTime);
        helper->m_startTime = c.startTime;
        Play(c.delay);
        // Runs one frame more than expected, so a start that comes a frame late shows up with its
        // number instead of as -1.
        Steps(c.frame + 1);
        EXPECT_EQ(MarksOf(helper).started, c.frame);
    }
}

TEST_F(MovEffectTest, AStartAtHalfASecondAfterADelayOfAFifthComesSevenTenthsAfterPlay) {
    EffectHelper* helper = AddHelper("Spark");
    helper->m_startTime = 0.5f;
    Build();
    m_timeline->Play(0.2f);
    m_driver->Restart();
    Frames(50);
    // Unlike STEP, 0.2 s has no exact binary value, so the start may land one frame to either
    // side. The extra hundredth of a frame absorbs rounding in the comparison itself.
    EXPECT_NEAR(MarksOf(helper).started * testsupport::FRAME, 0.7f, testsupport::FRAME * 1.01f);
}

TEST_F(MovEffectTest, ATravellingHelperArrivesAtItsEndPointAndEndsThere) {
    struct Case {
        engine::Vector2 movement;  // initial speed in path fractions per second, and its change per second
        int arrival;               // frame of arrival
    };
    // With acceleration the speed of a frame is the one it had before that frame: 0, 2/16, 4/16 ...
    const Case cases[] = {{{1, 0}, 16}, {{2, 0}, 8}, {{0.5f, 0}, 32}, {{0, 2}, 17}};
    EffectHelper* helper = AddHelper("Bolt");
    helper->m_endType = EffectHelper::END::Move;
    Build();
    // Set once for all the cases, so the travel points have to survive each new Play.
    m_timeline->SetFromToPos({0, 0, 0}, {4, 0, 8});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "movement " << c.movement.x << ", " << c.movement.y);
        helper->m_vMovementFactor = c.movement;
        Play(0);
        // Stops one frame short of arrival, which catches a helper that arrives early as well as
        // one that arrives late.
        Steps(c.arrival - 1);
        EXPECT_TRUE(helper->m_running);
        EXPECT_LT(helper->GetTransform().Position().x, 4.0f);
        Steps(1);
        EXPECT_EQ(MarksOf(helper).ended, c.arrival);
        EXPECT_EQ(helper->GetTransform().Position(), (Vector3{4, 0, 8}));
        EXPECT_FALSE(helper->m_effect->IsEmitting());
        Steps(4);
        EXPECT_EQ(helper->GetTransform().Position(), (Vector3{4, 0, 8})) << "stays where it arrived";
    }
}

TEST_F(MovEffectTest, AHelperAtOneFractionPerSecondIsHalfwayAfterHalfASecond) {
    EffectHelper* helper = AddHelper("Bolt");
    helper->m_endType = EffectHelper::END::Move;
    Build();
    m_timeline->SetFromPos({2, 0, 0});
    m_timeline->SetToPos({2, 4, 0});
    Play(0);
    // 8 frames of 1/16 s are half the path at the default movement factor. These fractions are
    // exact in binary, so the position can be compared for equality.
    Steps(8);
    EXPECT_EQ(helper->GetTransform().Position(), (Vector3{2, 2, 0}));
}

TEST_F(MovEffectTest, TheTravelEndsFollowTheChosenStoredPoints) {
    struct Case {
        loc from;
        loc to;
        Vector3 expectedFrom;
        Vector3 expectedTo;
    };
    const Vector3 a{1, 0, 0}, b{0, 2, 0};
    // Each end is looked up on its own: Invalid falls back to the natural point for that end, a
    // for the start and b for the destination. A value outside the enumeration gives the zero
    // vector, and the call still returns true.
    const Case cases[] = {{loc::Invalid, loc::Invalid, a, b},
                          {loc::FromPos, loc::ToPos, a, b},
                          {loc::ToPos, loc::FromPos, b, a},
                          {loc::ToPos, loc::ToPos, b, b},
                          {static_cast<loc>(7), static_cast<loc>(7), Vector3{0}, Vector3{0}}};
    EffectHelper* helper = AddHelper("Bolt");
    Build();
    helper->SetFromToPos(a, b);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.from));
        helper->m_from = c.from;
        helper->m_to = c.to;
        Vector3 from, to;
        EXPECT_TRUE(helper->GetPositionFromLoc(from, to));
        EXPECT_EQ(from, c.expectedFrom);
        EXPECT_EQ(to, c.expectedTo);
    }
}

// "Trail" travels for 1 s. Halfway it triggers "Burst" (after a 0.25 s wait) and reports id 3; as it ends
// it ends "Glow", starts "Impact", and fires its never-reached 5 s trigger, which reports id 7.
class TravellingTimelineTest : public MovEffectTest {
protected:
    TravellingTimelineTest() {
        m_trail = AddHelper("Trail");
        m_trail->m_endType = EffectHelper::END::Move;
        // The trail gets a start marker of its own, so a helper that inherits from it can be told
        // apart from one that still uses the timeline's marker.
        m_trailStart = engine.CreateObject("TrailStart", &m_trail->GetTransform());
        m_trail->m_startMarker = &m_trailStart->GetTransform();
        // The value is a path fraction for Move and seconds for Time. Id 9 sits on an end trigger
        // to show that such an id is not reported, and "Nobody" names no helper, so the last
        // trigger can be noticed by its id alone.
        m_trail->m_triggers = {
            Trigger(EffectHelper::TRIGGER::Move, 0.5f, 3, "Burst", true, false),
            Trigger(EffectHelper::TRIGGER::End, 0, -1, "Glow", false, true),
            Trigger(EffectHelper::TRIGGER::End, 0, 9, "Impact", false, false),
            Trigger(EffectHelper::TRIGGER::Time, 5.0f, 7, "Nobody", false, false),
        };
        // One sound trigger fires at 0.5 s, in frame 8, and the other as the trail ends in frame
        // 16, so each can be seen both before and after its moment.
        EffectSoundTrigger halfway;
        halfway.m_nTriggerType = EffectHelper::TRIGGER::Time;
        halfway.m_val = 0.5f;
        EffectSoundTrigger atEnd;
        atEnd.m_nTriggerType = EffectHelper::TRIGGER::End;
        m_trail->m_soundTriggers = {halfway, atEnd};

        m_burst = AddHelper("Burst");
        m_burst->m_startType = EffectHelper::START::Trigger;
        m_burst->m_stateTime = 0.25f;
        m_burst->m_endTime = 0.25f;

        // It starts with the timeline and has no end of its own, so it runs until the trail's end
        // trigger stops it.
        m_glow = AddHelper("Glow");
        m_glow->m_endType = EffectHelper::END::Trigger;

        m_impact = AddHelper("Impact");
        m_impact->m_startType = EffectHelper::START::Trigger;
        m_impact->m_endTime = 0.125f;
        Build();
        m_timeline->SetFromToPos({0, 0, 0}, {0, 0, 4});
    }

    static EffectTrigger Trigger(EffectHelper::TRIGGER type, float val, int id, const char* target,
                                 bool inherit, bool stop) {
        EffectTrigger trigger;
        trigger.m_nTriggerType = type;
        trigger.m_val = val;
        trigger.m_effectID = id;
        trigger.m_effectName = target;
        trigger.m_inheritMovement = inherit;
        trigger.m_stopEffect = stop;
        return trigger;
    }

    EffectHelper* m_trail = nullptr;
    EffectHelper* m_burst = nullptr;
    EffectHelper* m_glow = nullptr;
    EffectHelper* m_impact = nullptr;
    SceneObject* m_trailStart = nullptr;
};

TEST_F(TravellingTimelineTest, TriggersStartAndEndHelpersByFractionTimeAndEnding) {
    Play(0);
    EXPECT_TRUE(m_timeline->IsPlaying());
    EXPECT_EQ(m_burst->m_startMarker, m_timeline->m_startMarker);
    // Frame 7 is the last one before halfway; the next brings the trail to 8/16 of its path.
    Steps(7);
    EXPECT_FALSE(m_timeline->IsTriggerActivated(3, false));
    EXPECT_FALSE(m_trail->m_soundTriggers[0].m_bSoundTriggered);
    Steps(1);
    EXPECT_TRUE(m_timeline->IsTriggerActivated(3, false)) << "reported as the trail passed halfway";
    EXPECT_TRUE(m_trail->m_soundTriggers[0].m_bSoundTriggered);
    EXPECT_EQ(m_burst->m_startMarker, &m_trailStart->GetTransform()) << "inherits the trail's markers";
    EXPECT_EQ(m_burst->m_endMarker, m_trail->m_endMarker);
    // Frame 15, one short of the trail's end, so neither the end sound nor the unreached trigger
    // may have fired.
    Steps(7);
    EXPECT_FALSE(m_timeline->IsTriggerActivated(7, false));
    EXPECT_FALSE(m_trail->m_soundTriggers[1].m_bSoundTriggered);
    RunUntilFinished();

    EXPECT_EQ(MarksOf(m_trail).started, 1);
    EXPECT_EQ(MarksOf(m_trail).ended, 16);
    EXPECT_EQ(MarksOf(m_burst).started, 12) << "0.25 s after the trigger of frame 8";
    // The frame in which a helper starts counts towards its running time: frames 12 to 15 make up
    // the 0.25 s, just as frames 16 and 17 make up the 0.125 s of "Impact".
    EXPECT_EQ(MarksOf(m_burst).ended, 15);
    EXPECT_EQ(MarksOf(m_glow).started, 1);
    EXPECT_EQ(MarksOf(m_glow).ended, 16) << "ended by the trail's end trigger";
    EXPECT_EQ(MarksOf(m_impact).started, 16) << "started by the trail's end trigger";
    EXPECT_EQ(MarksOf(m_impact).ended, 17);
    EXPECT_TRUE(m_trail->m_soundTriggers[1].m_bSoundTriggered);
    EXPECT_TRUE(m_timeline->IsTriggerActivated(7, false)) << "an unreached trigger fires as its helper ends";
    EXPECT_FALSE(m_timeline->IsTriggerActivated(9, false)) << "end triggers are never reported";
}

TEST_F(TravellingTimelineTest, TheTimelineFinishesOnlyOnceEveryParticleHasDied) {
    Play(0);
    RunUntilFinished();
    // "Impact" ends in frame 17, but its particles outlive it, so the timeline has to finish in a
    // later frame.
    ASSERT_GT(m_driver->m_finished, 17);
    for (EffectHelper* helper : {m_trail, m_burst, m_glow, m_impact}) {
        SCOPED_TRACE(helper->m_name);
        EXPECT_FALSE(helper->m_effect->IsAlive());
    }
    EXPECT_TRUE(m_timeline->OnUpdate()) << "a finished timeline has nothing to do";
    EXPECT_FALSE(m_timeline->IsPlaying());

    Play(0);
    Steps(m_driver->m_finished - 2);
    EXPECT_FALSE(m_timeline->IsFinished());
}

TEST_F(TravellingTimelineTest, AReportedTriggerIsTakenOnceWhenRemoved) {
    Play(0);
    Steps(8);
    EXPECT_TRUE(m_timeline->IsTriggerActivated(3, true));
    EXPECT_FALSE(m_timeline->IsTriggerActivated(3, true));
    // Frame 12: the trail is still travelling beyond halfway, so the trigger's condition still
    // holds, yet its id must not come back after it was taken.
    Steps(4);
    EXPECT_FALSE(m_timeline->IsTriggerActivated(3, false)) << "a reported trigger is reported once";
}

TEST_F(TravellingTimelineTest, PlayingAgainReplaysTheSameTimelineFromWaiting) {
    Play(0);
    RunUntilFinished();
    // Copied out because Play() resets the driver's count.
    const int finished = m_driver->m_finished;
    ASSERT_FALSE(m_timeline->GetActivatedTriggers().empty());

    m_timeline->Stop();
    EXPECT_FALSE(m_root->ActiveSelf());
    EXPECT_TRUE(m_timeline->GetActivatedTriggers().empty());
    EXPECT_FALSE(m_trail->m_started);
    EXPECT_FALSE(m_trail->m_soundTriggers[0].m_bSoundTriggered);

    Play(0.125f);
    EXPECT_TRUE(m_root->ActiveSelf());
    RunUntilFinished();
    // A delay of 0.125 s is 2 frames, so everything moves by two: "Burst" from 12 to 14, "Impact"
    // from 16 to 18, and the finish likewise.
    EXPECT_EQ(m_driver->m_finished, finished + 2);
    EXPECT_EQ(MarksOf(m_burst).started, 14);
    EXPECT_EQ(MarksOf(m_impact).started, 18);
    EXPECT_TRUE(m_timeline->IsTriggerActivated(3, false));
}

TEST_F(TravellingTimelineTest, APausedTimelineHoldsItsTime) {
    Play(0);
    Steps(4);
    m_timeline->Pause();
    EXPECT_FALSE(m_timeline->IsPlaying());
    // The driver goes on calling OnUpdate() during these frames, so it is the timeline itself that
    // must hold its time.
    Steps(10);
    EXPECT_EQ(m_timeline->m_time, 4 * STEP);
    EXPECT_EQ(m_trail->m_movementTimer, 4 * STEP);
    m_timeline->Resume();
    // 4 frames before the pause and 4 after make 0.5 s, halfway along the trail, which is when id
    // 3 is reported.
    Steps(4);
    EXPECT_TRUE(m_timeline->IsTriggerActivated(3, false));
}

TEST_F(MovEffectTest, ADueTriggerWithoutAnIdKeepsRestartingItsTargetsWaitUntilItsHelperEnds) {
    EffectHelper* pulse = AddHelper("Pulse");
    EffectTrigger trigger;
    trigger.m_nTriggerType = EffectHelper::TRIGGER::Time;
    trigger.m_val = 0.25f;
    trigger.m_effectName = "Echo";
    pulse->m_triggers = {trigger};
    EffectHelper* echo = AddHelper("Echo");
    echo->m_startType = EffectHelper::START::Trigger;
    echo->m_stateTime = 0.125f;
    Build();
    Play(0);
    Steps(20);
    EXPECT_EQ(MarksOf(pulse).ended, 16);
    // The trigger is due from frame 4 and fires again in each frame up to 16, setting the 2-frame
    // wait back each time, so "Echo" starts in 16 + 2 = 18. Fired once, it would have started in
    // frame 6.
    EXPECT_EQ(MarksOf(echo).started, 18) << "the wait starts over from the trail's last running frame";
}

TEST_F(MovEffectTest, LookupsByNameAndIndexFindTheFirstMatchOrNothing) {
    EffectHelper* first = AddHelper("Spark");
    EffectHelper* twin = AddHelper("Spark");
    Build();
    EXPECT_EQ(m_timeline->GetEffectHelperByName("Spark"), first);
    // Names are matched with regard to case.
    EXPECT_EQ(m_timeline->GetEffectHelperByName("spark"), nullptr);
    EXPECT_EQ(m_timeline->GetEffectHelperByIndex(1), twin);
    EXPECT_EQ(m_timeline->GetEffectHelperByIndex(2), nullptr);
    EXPECT_EQ(m_timeline->GetEffectHelperByIndex(-1), nullptr);
}

TEST_F(MovEffectTest, ATimelineWhoseHelperWasDestroyedStillFinishes) {
    EffectHelper* keep = AddHelper("Keep");
    keep->m_endTime = 0.25f;
    EffectHelper* gone = AddHelper("Gone");
    gone->m_startTime = 100;  // would keep the timeline running for ever
    Build();
    // Destroyed after Build(), so the timeline's list still holds a reference, which now leads
    // nowhere.
    engine.Destroy(&gone->Object());
    Play(0);
    RunUntilFinished();
    // m_finished stays at -1 when the frame limit runs out, so any positive value means the
    // timeline did finish.
    EXPECT_GT(m_driver->m_finished, 0);
}

}  // namespace
