/*
 * These tests drive particle systems through an engine without a display, and read back particle
 * counts, state flags and the particles themselves. A helper builds each system with its emission
 * rate at zero, and the test then sets what it needs, starts it with Play, Emit or Simulate, and
 * advances time with Frames. The expected counts rest on sixty frames to a second, so a rate of 60
 * gives one particle per frame. Lifetimes are chosen against the number of frames run, either so
 * that no particle dies before it is counted or so that all of them have died.
 */
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/fx/ParticleSystem.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::ParticleShapeType;
using engine::ParticleSimulationSpace;
using engine::ParticleStopBehavior;
using engine::ParticleSystem;
using engine::Vector3;

// A headless engine with helpers that build quiet particle systems: nothing plays until a test says so,
// no rate, no motion, one-second lives.
class ParticleTest : public testsupport::EngineTest {
protected:
    // The fixed seed makes random directions and positions repeat from run to run, which the
    // spread check on cones relies on: it needs some of its samples to land near the edge.
    ParticleTest() { engine::Random::Seed(7); }

    ParticleSystem* AddSystem(const std::string& name, ParticleSystem* parent = nullptr) {
        engine::CreationBatch batch;  // configured before it wakes, as a scene builder would
        // Parenting goes through the transform, and this is the link that Play, Stop, Clear and
        // IsAlive follow to reach child systems. Without a parent the object is a root.
        engine::SceneObject* object = engine.CreateObject(name, parent ? &parent->GetTransform() : nullptr);
        auto* system = object->AddComponent<ParticleSystem>();
        system->Main().playOnAwake = false;
        system->Main().startLifetime = 1.0f;
        system->Main().startSpeed = 0.0f;
        // With the rate at zero, a count in a test comes only from the bursts, the rate or the
        // Emit calls that the test itself adds.
        system->Emission().rateOverTime = 0;
        system->Shape().enabled = false;
        return system;
    }
};

TEST_F(ParticleTest, AStoppedSystemKeepsItsParticlesUntilTheirLifetimeEnds) {
    ParticleSystem* system = AddSystem("Sparks");
    system->Main().duration = 0.5f;  // looping: the burst would come again at 0.5 s if it still emitted
    system->Emission().bursts = {{0.0f, 10}};
    system->Play();
    Frames(10);
    ASSERT_EQ(system->ParticleCount(), 10);

    system->Stop();
    EXPECT_FALSE(system->IsEmitting());
    EXPECT_TRUE(system->IsPlaying()) << "a stopping system plays on while its particles live";
    EXPECT_TRUE(system->IsAlive());
    EXPECT_FALSE(system->IsStopped());

    // With the first 10 frames this makes 55, about 0.92 s. The cycle boundary at 0.5 s fell on
    // frame 30, so a system that still emitted would now hold 20 particles instead of 10.
    Frames(45);  // about 0.9 s of life used, and one cycle boundary passed
    EXPECT_EQ(system->ParticleCount(), 10);
    // 65 frames are about 1.08 s, just past the one-second life of the burst.
    Frames(10);
    EXPECT_EQ(system->ParticleCount(), 0);
    EXPECT_FALSE(system->IsAlive());
    EXPECT_FALSE(system->IsPlaying());
    EXPECT_TRUE(system->IsStopped());
}

TEST_F(ParticleTest, ClearingRemovesParticlesAtOnceAndStopWithClearEndsEverything) {
    ParticleSystem* system = AddSystem("Dust");
    system->Emission().rateOverTime = 60;
    // Ten seconds outlast the 90 frames of this test, so particles can vanish only through a
    // clear.
    system->Main().startLifetime = 10.0f;
    system->Play();
    Frames(30);
    ASSERT_EQ(system->ParticleCount(), 30);

    system->Clear();
    EXPECT_EQ(system->ParticleCount(), 0);
    EXPECT_TRUE(system->IsEmitting()) << "clearing does not stop emission";
    // The count starts again from zero, and 30 frames at one particle each bring it back to 30,
    // which shows that the cycle ran on through the clear.
    Frames(30);
    EXPECT_EQ(system->ParticleCount(), 30);

    system->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(system->ParticleCount(), 0);
    EXPECT_TRUE(system->IsStopped());
    EXPECT_FALSE(system->IsAlive());
    // Running on proves that emission has ended too; a system that was merely emptied would be
    // back at 30.
    Frames(30);
    EXPECT_EQ(system->ParticleCount(), 0);
}

TEST_F(ParticleTest, AOneShotSystemStopsByItselfOnceItsLastParticleHasDied) {
    ParticleSystem* system = AddSystem("Puff");
    system->Main().looping = false;
    system->Main().duration = 0.25f;
    system->Emission().rateOverTime = 40;  // ten particles over the quarter second
    system->Play();
    // Half a second is twice the duration, so emission is over, while even the oldest particle has
    // half of its life left.
    Frames(30);
    EXPECT_EQ(system->ParticleCount(), 10);
    EXPECT_FALSE(system->IsEmitting());
    EXPECT_TRUE(system->IsAlive());
    // At 90 frames, 1.5 s have passed. The last particle is born no later than 0.25 s and so is
    // dead by about 1.25 s.
    Frames(60);
    EXPECT_EQ(system->ParticleCount(), 0);
    EXPECT_TRUE(system->IsStopped());
    EXPECT_FALSE(system->IsAlive());
}

TEST_F(ParticleTest, EmitsTheRateAndTheBurstsOverAFixedNumberOfFrames) {
    struct Case {
        const char* name;
        float rate;
        std::vector<engine::ParticleBurst> bursts;
        float duration;
        bool looping;
        float startDelay;
        int maxParticles;
        int frames;
        int expected;
    };
    // The expected counts follow from rate times emitting time plus the bursts reached. A rate of
    // 0.5 over 240 frames (4 s) gives 2, so fractions of a particle must carry over between
    // frames. A burst at 0.1 s in a 0.5 s loop fires at 0.1 and 0.6 s, giving 8 in one second. A
    // delay of 0.5 s leaves half a second at 20, giving 10. With a cap of 6, the burst of 20 fills
    // the system and the surplus is lost.
    const Case cases[] = {
        {"rate alone", 30, {}, 5, true, 0, 1000, 60, 30},
        {"fractional rate", 0.5f, {}, 5, true, 0, 1000, 240, 2},
        {"two bursts", 0, {{0.1f, 5}, {0.3f, 7}}, 5, true, 0, 1000, 60, 12},
        {"bursts on every cycle", 0, {{0.1f, 4}}, 0.5f, true, 0, 1000, 60, 8},
        {"rate with a burst at the start", 10, {{0.0f, 3}}, 5, true, 0, 1000, 60, 13},
        {"rate ends with a one-shot cycle", 20, {}, 0.5f, false, 0, 1000, 60, 10},
        {"a burst past the end of a one-shot cycle", 0, {{0.7f, 5}}, 0.5f, false, 0, 1000, 60, 0},
        {"start delay holds emission back", 20, {}, 5, true, 0.5f, 1000, 60, 10},
        {"the cap drops the rest", 60, {{0.05f, 20}}, 5, true, 0, 6, 60, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem* system = AddSystem(c.name);
        // The longest case runs for 4 s, so nothing dies and the live count equals the number
        // emitted.
        system->Main().startLifetime = 100.0f;
        system->Main().duration = c.duration;
        system->Main().looping = c.looping;
        system->Main().startDelay = c.startDelay;
        system->Main().maxParticles = c.maxParticles;
        system->Emission().rateOverTime = c.rate;
        system->Emission().bursts = c.bursts;
        system->Play();
        Frames(c.frames);
        EXPECT_EQ(system->ParticleCount(), c.expected);
        engine.Destroy(&system->Object());
    }
}

TEST_F(ParticleTest, ChildrenFollowPlayStopAndClearOfTheirParent) {
    ParticleSystem* root = AddSystem("Effect");
    ParticleSystem* child = AddSystem("Ring", root);
    ParticleSystem* grandchild = AddSystem("Glow", child);
    for (ParticleSystem* system : {root, child, grandchild}) {
        system->Emission().rateOverTime = 60;
        system->Main().startLifetime = 10.0f;
    }

    // Starting from the middle of the chain shows that the flag limits the call to this one
    // system.
    child->Play(false);
    EXPECT_TRUE(child->IsPlaying());
    EXPECT_FALSE(grandchild->IsPlaying()) << "without children only the system itself plays";
    // The child goes back to stopped, so that the root's Play starts all three on a fresh cycle
    // and their counts can match.
    child->Stop(false, ParticleStopBehavior::StopEmittingAndClear);

    root->Play();
    for (ParticleSystem* system : {root, child, grandchild}) EXPECT_TRUE(system->IsEmitting());
    Frames(10);
    for (ParticleSystem* system : {root, child, grandchild}) EXPECT_EQ(system->ParticleCount(), 10);

    // Stop without arguments reaches the whole hierarchy and keeps the living particles, hence 10
    // in each system afterwards.
    root->Stop();
    for (ParticleSystem* system : {root, child, grandchild}) {
        EXPECT_FALSE(system->IsEmitting());
        EXPECT_EQ(system->ParticleCount(), 10);
    }

    root->Clear(false);
    EXPECT_EQ(root->ParticleCount(), 0);
    // With false, only the system's own particles count; the default also asks the children, which
    // still hold 10 each.
    EXPECT_FALSE(root->IsAlive(false));
    EXPECT_TRUE(root->IsAlive()) << "the children's particles still live";

    root->Clear();
    for (ParticleSystem* system : {root, child, grandchild}) EXPECT_EQ(system->ParticleCount(), 0);
    EXPECT_FALSE(root->IsAlive());
}

TEST_F(ParticleTest, PauseFreezesEverythingUntilPlayResumesOrStopLetsTheParticlesDie) {
    ParticleSystem* system = AddSystem("Smoke");
    system->Emission().rateOverTime = 60;
    // The particles need motion, or comparing positions would not show whether the pause froze
    // them.
    system->Main().startSpeed = 1.0f;
    system->Play();
    Frames(20);
    system->Pause();
    // This has to be a copy, because the comparison below needs the values from the moment of the
    // pause.
    const std::vector<engine::Particle> frozen(system->Particles().begin(), system->Particles().end());
    // Two seconds are twice a particle's life, so lifetimes that still ran during the pause would
    // leave the system empty.
    Frames(120);
    EXPECT_TRUE(system->IsPaused());
    EXPECT_FALSE(system->IsPlaying());
    EXPECT_TRUE(system->IsAlive());
    // The assertion also guards the loop, which indexes the live particles by the size of the
    // copy.
    ASSERT_EQ(system->ParticleCount(), 20);
    for (size_t i = 0; i < frozen.size(); ++i) {
        EXPECT_EQ(system->Particles()[i].position, frozen[i].position);
        EXPECT_EQ(system->Particles()[i].remainingLifetime, frozen[i].remainingLifetime);
    }

    system->Play();
    // Ten more join the 20. The oldest has then lived 30 unpaused frames, half of its life, so
    // none has died.
    Frames(10);
    EXPECT_EQ(system->ParticleCount(), 30) << "play resumes the same cycle";

    // Pausing must not lose the fact that the system was stopping: Play after it goes back to
    // dying out and does not start a new cycle.
    system->Stop();
    system->Pause();
    system->Play();
    EXPECT_FALSE(system->IsEmitting()) << "resuming a stopping system lets it die out";
    EXPECT_TRUE(system->IsPlaying());

    system->Pause();
    system->Stop();
    EXPECT_FALSE(system->IsPaused());
    // Stop ended the pause, so the remaining lives run down again; 70 frames exceed the full
    // second that any particle can have left.
    Frames(70);
    EXPECT_TRUE(system->IsStopped());
    system->Play();
    EXPECT_TRUE(system->IsEmitting()) << "a stopped system starts a new cycle";
}

TEST_F(ParticleTest, LocalParticlesMoveWithTheirObjectAndWorldParticlesStayBehind) {
    ParticleSystem* local = AddSystem("Local");
    ParticleSystem* world = AddSystem("World");
    world->Main().simulationSpace = ParticleSimulationSpace::World;
    for (ParticleSystem* system : {local, world}) {
        system->GetTransform().SetPosition({1, 2, 3});
        system->Emit(1);
        // The move comes after the emission, so the two spaces differ: the local particle is
        // carried 5 units along x, while the world one stays where it was born.
        system->GetTransform().SetPosition({6, 2, 3});
    }
    Frames(1);
    EXPECT_EQ(local->WorldPosition(local->Particles()[0]), Vector3(6, 2, 3));
    EXPECT_EQ(world->WorldPosition(world->Particles()[0]), Vector3(1, 2, 3));
}

TEST_F(ParticleTest, ParticlesFlyAtTheirStartSpeedAndFallWithTheGravityModifier) {
    ParticleSystem* system = AddSystem("Drop");
    system->Shape().enabled = true;
    system->Shape().type = ParticleShapeType::Box;
    // A box without extent puts the particle exactly at the object's origin, so its position later
    // is purely the distance flown.
    system->Shape().boxSize = Vector3{0};
    system->Main().startSpeed = 2.0f;
    system->Main().gravityModifier = 0.5f;
    system->Main().startLifetime = 5.0f;
    // The rotation is set before Emit because the particle takes its direction when it is born.
    system->GetTransform().SetEulerAngles({0, 90, 0});  // the box emits along local +z, now world +x
    system->Main().simulationSpace = ParticleSimulationSpace::World;
    system->Emit(1);
    // After one second x is 2 * 1 = 2 and the fall speed is 9.81 * 0.5 = 4.905. The exact drop
    // would be 4.905 / 2, about 2.45; stepping frame by frame shifts it by about 0.04 either way,
    // hence the range from 2.3 to 2.6.
    Frames(60);
    const engine::Particle& particle = system->Particles()[0];
    EXPECT_NEAR(particle.velocity.x, 2.0f, 1e-4f);
    EXPECT_NEAR(particle.velocity.y, -9.81f * 0.5f, 1e-3f);
    EXPECT_NEAR(particle.position.x, 2.0f, 1e-3f);
    EXPECT_LT(particle.position.y, -2.3f);
    EXPECT_GT(particle.position.y, -2.6f);
}

TEST_F(ParticleTest, ColourAndSizeFollowTheirLifetimeKeys) {
    ParticleSystem* system = AddSystem("Fade");
    system->Main().startSize = 2.0f;
    system->Main().startColor = engine::Color{1, 0.5f, 0, 1};
    // The keys multiply the start values. Halfway, white to (0, 1, 1, 0) is (0.5, 1, 1, 0.5), and
    // times the start colour (1, 0.5, 0, 1) that gives 0.5 for red, green and alpha. The size is 2
    // * 0.5 = 1.
    system->ColorOverLifetime() = {true, engine::Color::White(), engine::Color{0, 1, 1, 0}};
    system->SizeOverLifetime() = {true, 1.0f, 0.0f};
    system->Emit(1);
    EXPECT_FLOAT_EQ(system->Particles()[0].size, 2.0f);
    Frames(30);  // half of the one-second life
    const engine::Particle& particle = system->Particles()[0];
    EXPECT_NEAR(particle.size, 1.0f, 1e-3f);
    EXPECT_NEAR(particle.color.r, 0.5f, 1e-3f);
    EXPECT_NEAR(particle.color.g, 0.5f, 1e-3f);
    EXPECT_NEAR(particle.color.a, 0.5f, 1e-3f);
}

TEST_F(ParticleTest, EveryShapeEmitsInsideItsVolumeAndAlongItsDirections) {
    struct Case {
        const char* name;
        ParticleShapeType type;
        float radius;
        float angle;
        Vector3 boxSize;
    };
    const Case cases[] = {
        {"sphere", ParticleShapeType::Sphere, 2.0f, 0, {}},
        {"cone from a point", ParticleShapeType::Cone, 0.0f, 30.0f, {}},
        {"wide cone", ParticleShapeType::Cone, 1.5f, 60.0f, {}},
        {"box", ParticleShapeType::Box, 0, 0, {2, 4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem* system = AddSystem(c.name);
        system->Shape() = {true, c.type, c.radius, c.angle, c.boxSize};
        system->Main().startSpeed = 1.0f;
        // No frame runs after this, so positions are still the points of birth, and at speed 1
        // each velocity is a unit direction.
        system->Emit(300);
        ASSERT_EQ(system->ParticleCount(), 300);
        float largestAngle = 0;
        for (const engine::Particle& p : system->Particles()) {
            EXPECT_NEAR(glm::length(p.velocity), 1.0f, 1e-4f);
            switch (c.type) {
            case ParticleShapeType::Sphere:
                EXPECT_LE(glm::length(p.position), c.radius + 1e-4f);
                // A direction that points away from the centre has a dot product with the position
                // that is not negative; the small tolerance absorbs rounding.
                EXPECT_GT(glm::dot(p.velocity, p.position), -1e-5f) << "sphere particles head outwards";
                break;
            case ParticleShapeType::Cone:
                // Cone particles start on a disc in the local xy plane, which shrinks to a point
                // at radius 0.
                EXPECT_NEAR(p.position.z, 0.0f, 1e-6f);
                EXPECT_LE(glm::length(p.position), c.radius + 1e-4f);
                largestAngle = std::max(largestAngle, engine::math::Angle(engine::math::FORWARD, p.velocity));
                break;
            case ParticleShapeType::Box:
                for (int axis = 0; axis < 3; ++axis)
                    EXPECT_LE(std::abs(p.position[axis]), c.boxSize[axis] / 2);
                EXPECT_EQ(p.velocity, engine::math::FORWARD);
                break;
            }
        }
        if (c.type == ParticleShapeType::Cone) {
            EXPECT_LE(largestAngle, c.angle + 0.01f);
            // The upper bound alone would also pass if every particle flew straight ahead. For 30
            // degrees at least one of the 300 must lean more than 24, for 60 more than 48.
            EXPECT_GT(largestAngle, c.angle * 0.8f) << "the spread reaches out to the cone's angle";
        }
    }
}

TEST_F(ParticleTest, ActivationDecidesWhetherASystemRuns) {
    ParticleSystem* system = AddSystem("Aura");
    // The system has already woken with this off, so the flag takes effect at the next activation.
    system->Main().playOnAwake = true;
    system->Emission().rateOverTime = 60;
    system->Main().startLifetime = 10.0f;
    engine::SceneObject& object = system->Object();

    object.SetActive(false);
    system->Play();
    EXPECT_FALSE(system->IsPlaying()) << "an inactive system ignores Play";

    object.SetActive(true);
    EXPECT_TRUE(system->IsEmitting()) << "play on awake starts it when its object becomes active";
    Frames(10);
    EXPECT_EQ(system->ParticleCount(), 10);

    object.SetActive(false);
    // No frame has passed since the switch, so deactivation itself drops the particles.
    EXPECT_EQ(system->ParticleCount(), 0);
    EXPECT_FALSE(system->IsAlive()) << "a switched-off system neither emits nor keeps particles";
}

TEST_F(ParticleTest, SimulateRunsAheadAndLeavesTheSystemPaused) {
    ParticleSystem* system = AddSystem("Preview");
    system->Emission().rateOverTime = 20;
    system->Main().startLifetime = 10.0f;
    system->Emit(3);
    // Half a second at 20 per second gives 10; the three emitted by hand would make it 13 if the
    // restart kept them.
    system->Simulate(0.5f);
    EXPECT_EQ(system->ParticleCount(), 10) << "a restart drops what was there before";
    EXPECT_TRUE(system->IsPaused());
    Frames(30);
    EXPECT_EQ(system->ParticleCount(), 10);

    // The last argument turns the restart off, so another half second adds 10 to the 10 already
    // there.
    system->Simulate(0.5f, true, false);
    EXPECT_EQ(system->ParticleCount(), 20);
    // Play leaves the pause and continues from the simulated state: 20 plus half a second at rate
    // 20 is 30.
    system->Play();
    Frames(30);
    EXPECT_EQ(system->ParticleCount(), 30);
}

}  // namespace
