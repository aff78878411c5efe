/*
 * Drives a combined particle effect through its life: gathering the particle systems below it,
 * playing them together at a place or beside a followed object, and switching its own object off
 * once they are done. The fixture builds a small hierarchy of three systems, and the tests step
 * the engine by frames, because following and switching off happen in the effect's frame update
 * and not inside Play(). Playing, paused, stopped and idle are told apart by what IsPlaying(), the
 * systems and the object's active state say together. Stop() lets living particles finish, while
 * ResetMe() removes them at once.
 */
#include "effects/CombineEffect.h"

#include "engine/core/Engine.h"
#include "engine/fx/ParticleSystem.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::ParticleSystem;
using engine::SceneObject;
using engine::Vector3;

// An effect object "Sparkle" with its own particle system and two below it (one on an inactive child),
// each emitting one burst of particles that live 0.5 s, authored and validated as the scene code does.
class CombineEffectTest : public testsupport::EngineTest {
protected:
    CombineEffectTest() {
        engine::CreationBatch batch;
        SceneObject* root = engine.CreateObject("Sparkle");
        m_main = AddSystem(root);
        SceneObject* ring = engine.CreateObject("Ring", &root->GetTransform());
        m_ring = AddSystem(ring);
        SceneObject* hidden = engine.CreateObject("Smoke", &ring->GetTransform());
        // Inactive on purpose: a search that visits only active children would miss this system
        // and gather two instead of three.
        hidden->SetActive(false);
        m_smoke = AddSystem(hidden);
        m_effect = root->AddComponent<CombineEffect>();
        // Called by hand after the hierarchy is complete, since the effect keeps the list it
        // gathers here and does not notice systems added later.
        m_effect->OnValidate();
        m_target = engine.CreateObject("Pimple");
        m_target->GetTransform().SetPosition({1, 2, 3});
    }

    // The timing is fixed so that tests can reason about it: four particles at time zero and none
    // after, gone at 0.5 s. Play on awake is off so that a system starts only when a test or the
    // effect starts it, and looping is off so that it comes to an end.
    static ParticleSystem* AddSystem(SceneObject* object) {
        auto* system = object->AddComponent<ParticleSystem>();
        system->Main().playOnAwake = false;
        system->Main().looping = false;
        system->Main().duration = 0.25f;
        system->Main().startLifetime = 0.5f;
        system->Main().startSpeed = 0.0f;
        system->Emission().rateOverTime = 0;
        system->Emission().bursts = {{0.0f, 4}};
        system->Shape().enabled = false;
        return system;
    }

    SceneObject& EffectObject() const { return m_effect->Object(); }
    Vector3 EffectPosition() const { return m_effect->GetTransform().Position(); }

    // These point to objects made through the engine, so the fixture never deletes them.
    CombineEffect* m_effect = nullptr;
    ParticleSystem* m_main = nullptr;
    ParticleSystem* m_ring = nullptr;
    ParticleSystem* m_smoke = nullptr;
    SceneObject* m_target = nullptr;
};

// Gathering is a one-shot step guarded by m_validate. The first call, in the fixture, uses it up,
// so a later call returns false and leaves the list alone until the flag is set again. The list is
// then rebuilt, giving 4 entries and not 3 + 4 = 7.
TEST_F(CombineEffectTest, ValidatingGathersEverySystemBelowOnceUntilRearmed) {
    ASSERT_EQ(m_effect->m_particles.size(), 3u) << "its own, the child's and the inactive grandchild's";
    EXPECT_EQ(m_effect->m_particles[0].Get(), m_main);

    SceneObject* late = engine.CreateObject("Late", &EffectObject().GetTransform());
    AddSystem(late);
    EXPECT_FALSE(m_effect->OnValidate());
    EXPECT_EQ(m_effect->m_particles.size(), 3u) << "a disarmed effect keeps what it gathered";

    m_effect->m_validate = true;
    EXPECT_TRUE(m_effect->OnValidate());
    EXPECT_EQ(m_effect->m_particles.size(), 4u) << "re-arming gathers afresh, without duplicates";
}

TEST_F(CombineEffectTest, AnIdleEffectSwitchesItselfOffOnItsFirstFrame) {
    Frames(1);
    EXPECT_FALSE(EffectObject().ActiveSelf());
}

TEST_F(CombineEffectTest, PlayPlacesTheEffectAndFollowsUntilTheParticlesHaveDied) {
    struct Case {
        const char* name;
        bool follow;
        Vector3 expected;
    };
    // With a target at (1, 2, 3) the same argument (0.5, 0, 0) is an offset and gives (1.5, 2, 3);
    // without a target it is the position itself.
    const Case cases[] = {{"no follow object: absolute place", false, {0.5f, 0, 0}},
                          {"follow object: its position plus the offset", true, {1.5f, 2, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use the same effect, and Play() is ignored while it is playing, so each case
        // starts from a reset.
        m_effect->ResetMe();
        m_target->GetTransform().SetPosition({1, 2, 3});
        m_effect->Play({0.5f, 0, 0}, c.follow ? &m_target->GetTransform() : nullptr);
        EXPECT_TRUE(EffectObject().ActiveSelf());
        EXPECT_TRUE(m_effect->IsPlaying());
        EXPECT_TRUE(m_main->IsEmitting());
        EXPECT_TRUE(m_ring->IsEmitting());
        EXPECT_EQ(EffectPosition(), c.expected);

        Frames(5);
        m_target->GetTransform().SetPosition({-1, 0, 4});
        Frames(1);
        // The offset is applied again to the target's new place: (-1, 0, 4) + (0.5, 0, 0) = (-0.5,
        // 0, 4). Without a target the effect has to stay where it was put.
        const Vector3 moved = c.follow ? Vector3{-0.5f, 0, 4} : c.expected;
        EXPECT_EQ(EffectPosition(), moved);

        Frames(40);  // the systems stopped emitting at 0.25 s and their particles died at 0.5 s
        EXPECT_FALSE(EffectObject().ActiveSelf()) << "switched itself off";
        EXPECT_FALSE(m_effect->IsPlaying());
        EXPECT_FALSE(m_effect->m_followObj) << "forgets what it followed";
        m_target->GetTransform().SetPosition({9, 9, 9});
        // Switched on by hand so that the effect gets one more frame. If it still held the target,
        // that frame would carry it off to the neighbourhood of (9, 9, 9).
        EffectObject().SetActive(true);
        Frames(1);
        EXPECT_EQ(EffectPosition(), moved) << "no longer follows";
    }
}

TEST_F(CombineEffectTest, PlayingAgainWhilePlayingChangesNothing) {
    m_effect->Play({0, 1, 0}, &m_target->GetTransform());
    Frames(2);
    const int particles = m_main->ParticleCount();

    // Both forms of Play() have to be ignored here, including the place and the null target of the
    // second one. The effect stays at (1, 2, 3) + (0, 1, 0) = (1, 3, 3).
    m_effect->Play();
    m_effect->Play({5, 5, 5}, nullptr);
    EXPECT_EQ(EffectPosition(), (Vector3{1, 3, 3}));
    EXPECT_EQ(m_effect->m_followObj.Get(), m_target);
    EXPECT_EQ(m_effect->m_offsetPos, (Vector3{0, 1, 0}));
    Frames(1);
    EXPECT_EQ(m_main->ParticleCount(), particles) << "no second burst";
}

TEST_F(CombineEffectTest, StopLetsParticlesLiveOnAndARestartNeedsStopFirst) {
    m_effect->Play();
    Frames(3);
    m_effect->Stop(false);
    EXPECT_FALSE(m_effect->IsPlaying());
    EXPECT_FALSE(m_main->IsEmitting());
    EXPECT_GT(m_main->ParticleCount(), 0) << "emitted particles live on";
    Frames(1);
    // Switching off waits for the last particle and not for the end of playing, or the particles
    // still in view would vanish.
    EXPECT_TRUE(EffectObject().ActiveSelf()) << "still on while particles live";

    m_effect->Play();
    EXPECT_TRUE(m_main->IsEmitting()) << "a stopped effect plays again";
    Frames(60);
    EXPECT_FALSE(EffectObject().ActiveSelf());
}

TEST_F(CombineEffectTest, StopWithoutResetLeavesAnIdleEffectAloneAndWithResetStopsItsSystems) {
    EffectObject().SetActive(true);
    // Looping keeps the system emitting for as long as nobody stops it, so the two calls below are
    // the only thing that can end it.
    m_main->Main().looping = true;
    m_main->Play(false);  // playing behind the effect's back: the effect itself is idle
    ASSERT_FALSE(m_effect->IsPlaying());

    m_effect->Stop(false);
    EXPECT_TRUE(m_main->IsEmitting());

    // With the argument true the call reaches the systems even though the effect does not count
    // itself as playing; with false an idle effect returns without touching them.
    m_effect->Stop(true);
    EXPECT_FALSE(m_main->IsEmitting());
}

TEST_F(CombineEffectTest, APausedEffectStaysOnAndPlayResumesIt) {
    m_effect->Play();
    Frames(3);
    const int particles = m_main->ParticleCount();
    m_effect->Pause();
    EXPECT_FALSE(m_effect->IsPlaying());
    // Longer than the 40 frames in which a running effect finishes elsewhere in these tests, so
    // only the pause can be keeping it on. The frame check must not take "not playing" for
    // "finished".
    Frames(60);
    EXPECT_TRUE(EffectObject().ActiveSelf()) << "a pause is not the end of the effect";
    EXPECT_EQ(m_main->ParticleCount(), particles) << "paused particles neither age nor die";

    m_effect->Play();
    EXPECT_TRUE(m_effect->IsPlaying());
    EXPECT_TRUE(m_main->IsPlaying());
    Frames(60);
    EXPECT_FALSE(EffectObject().ActiveSelf());
}

TEST_F(CombineEffectTest, ResetClearsEveryParticleAndSwitchesOff) {
    m_effect->Play({0, 0, 0}, &m_target->GetTransform());
    Frames(2);
    // Checked first, because a count of zero after the reset would prove nothing if no particle
    // had existed.
    ASSERT_GT(m_ring->ParticleCount(), 0);
    m_effect->ResetMe();
    EXPECT_FALSE(EffectObject().ActiveSelf());
    EXPECT_FALSE(m_effect->IsPlaying());
    EXPECT_FALSE(m_effect->m_followObj);
    EXPECT_EQ(m_main->ParticleCount() + m_ring->ParticleCount(), 0);
}

TEST_F(CombineEffectTest, ADestroyedFollowObjectLeavesTheEffectWhereItWas) {
    m_effect->Play({0, 1, 0}, &m_target->GetTransform());
    Frames(1);
    // The effect keeps a reference that turns empty when its target is destroyed. It goes on
    // playing at its last place, (1, 3, 3), and does not fall back to the bare offset.
    engine.Destroy(m_target);
    Frames(2);
    EXPECT_TRUE(EffectObject().ActiveSelf());
    EXPECT_EQ(EffectPosition(), (Vector3{1, 3, 3}));
    EXPECT_FALSE(m_effect->m_followObj);
}

}  // namespace
