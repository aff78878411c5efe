/*
 * Simulates particles from birth to death with three states (Stopped, Playing, Stopping) and a
 * separate pause flag. The play controls walk the transform tree and apply the same step to every
 * system found; Emit acts on this system alone. Update and Simulate both feed Step, which ages the
 * live particles and then emits new ones. Emission runs from AdvanceEmission, which splits time
 * into spans within a cycle, through EmitDuring, which counts the particles due, to EmitParticles,
 * which creates them. Stopping lasts until the last particle has died.
 */
#include "engine/fx/ParticleSystem.h"

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr double MIN_DURATION = 0.001;            // a shorter cycle would loop without end within one frame
constexpr double CYCLE_END_TOLERANCE = 1e-9;      // summed frame times land this close to the duration
constexpr double RATE_TOLERANCE = 1e-6;           // so that ten frames of 0.1 particles make exactly one
constexpr double SIMULATE_STEP = 1.0 / 60.0;      // the step Simulate advances in, like one frame
constexpr int MAX_SIMULATE_STEPS = 60 * 60 * 10;  // ten minutes of simulation at most per call

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// A uniform height with a uniform azimuth spreads directions evenly over the sphere; a uniform
// polar angle would crowd them at the poles. A height of 0.6 gives a ring radius of 0.8. The max
// keeps rounding from handing sqrt a negative number.
Vector3 RandomUnitVector() {
    const float z = Random::Range(-1.0f, 1.0f);
    const float azimuth = Random::Range(0.0f, 2.0f * math::PI);
    const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {ring * std::cos(azimuth), ring * std::sin(azimuth), z};
}

// A start point and a unit direction in the emitter's local frame.
void SampleShape(const ParticleShapeModule& shape, Vector3& position, Vector3& direction) {
    if (!shape.enabled) {
        position = Vector3{0};
        direction = math::FORWARD;
        return;
    }
    const float radius = std::max(0.0f, shape.radius);
    switch (shape.type) {
    case ParticleShapeType::Sphere:
        direction = RandomUnitVector();
        // The cube root offsets the volume growing with the cube of the radius: a draw of 0.125
        // lands at half the radius, which encloses one eighth of the volume.
        position = direction * (radius * std::cbrt(Random::Value()));  // even over the volume
        return;
    case ParticleShapeType::Cone: {
        const float azimuth = Random::Range(0.0f, 2.0f * math::PI);
        const float fraction = std::sqrt(Random::Value());  // even over the base disc
        const Vector3 radial{std::cos(azimuth), std::sin(azimuth), 0.0f};
        // The same fraction sets both the distance from the centre and the tilt, so the stream
        // opens without crossing itself. With radius 1 and angle 25, a draw of 0.25 gives fraction
        // 0.5: half a unit out, tilted 12.5 degrees.
        const float tilt = math::Clamp(shape.angle, 0.0f, 90.0f) * math::DEG2RAD * fraction;
        position = radial * (radius * fraction);
        direction = radial * std::sin(tilt) + math::FORWARD * std::cos(tilt);  // wider towards the rim
        return;
    }
    case ParticleShapeType::Box:
        position =
            Vector3{Random::Range(-0.5f, 0.5f), Random::Range(-0.5f, 0.5f), Random::Range(-0.5f, 0.5f)} *
            shape.boxSize;
        direction = math::FORWARD;
        return;
    }
    position = Vector3{0};
    direction = math::FORWARD;
}

}  // namespace

float MinMaxFloat::Draw() const { return min == max ? min : Random::Range(min, max); }

Color MinMaxColor::Draw() const { return min == max ? min : math::Lerp(min, max, Random::Value()); }

// Children without a particle system are still descended into, so a system further down is
// reached. The callback runs while the child lists are being walked and must not add or remove
// objects.
template <class Fn> void ParticleSystem::ForEachInTree(bool withChildren, Fn&& fn) {
    fn(*this);
    if (!withChildren) return;
    // Visits descendants depth first without building a list, so it is safe to call every frame.
    auto visit = [&fn, this](auto& self, const Transform& node) -> void {
        for (const Transform* child : node.Children()) {
            if (ParticleSystem* system = child->Object().GetComponent<ParticleSystem>();
                system && system != this)
                fn(*system);
            self(self, *child);
        }
    };
    visit(visit, GetTransform());
}

// The const counterpart of ForEachInTree, which ends the walk at the first system that matches.
template <class Fn> bool ParticleSystem::AnyInTree(bool withChildren, Fn&& fn) const {
    if (fn(*this)) return true;
    if (!withChildren) return false;
    auto visit = [&fn, this](auto& self, const Transform& node) -> bool {
        for (const Transform* child : node.Children()) {
            const ParticleSystem* system = child->Object().GetComponent<ParticleSystem>();
            if (system && system != this && fn(*system)) return true;
            if (self(self, *child)) return true;
        }
        return false;
    };
    return visit(visit, GetTransform());
}

void ParticleSystem::Play(bool withChildren) {
    ForEachInTree(withChildren, [](ParticleSystem& system) { system.PlaySelf(); });
}

void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
    ForEachInTree(withChildren, [behavior](ParticleSystem& system) { system.StopSelf(behavior); });
}

void ParticleSystem::Pause(bool withChildren) {
    ForEachInTree(withChildren, [](ParticleSystem& system) {
        // A stopped system with no particles is left unpaused, so IsStopped stays true for it.
        if (system.m_state != State::Stopped || !system.m_particles.empty()) system.m_paused = true;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEachInTree(withChildren, [](ParticleSystem& system) { system.ClearSelf(); });
}

void ParticleSystem::Simulate(float seconds, bool withChildren, bool restart) {
    ForEachInTree(withChildren,
                  [seconds, restart](ParticleSystem& system) { system.SimulateSelf(seconds, restart); });
}

void ParticleSystem::Emit(int count) {
    if (count <= 0) return;
    ReserveParticles();
    // Particles emitted by hand keep a stopped system running until they have died.
    if (EmitParticles(count) > 0 && m_state == State::Stopped) m_state = State::Stopping;
}

bool ParticleSystem::IsPlaying() const { return !m_paused && m_state != State::Stopped; }

bool ParticleSystem::IsEmitting() const { return !m_paused && m_state == State::Playing; }

bool ParticleSystem::IsStopped() const { return !m_paused && m_state == State::Stopped; }

bool ParticleSystem::IsAlive(bool withChildren) const {
    return AnyInTree(withChildren, [](const ParticleSystem& system) {
        return system.m_state == State::Playing || !system.m_particles.empty();
    });
}

Vector3 ParticleSystem::WorldPosition(const Particle& particle) const {
    if (m_main.simulationSpace == ParticleSimulationSpace::World) return particle.position;
    return GetTransform().TransformPoint(particle.position);
}

void ParticleSystem::OnEnable() {
    if (m_main.playOnAwake && m_state == State::Stopped) PlaySelf();
}

// Clearing the particles takes the state all the way to Stopped, which OnEnable requires before it
// starts the system again.
void ParticleSystem::OnDisable() { StopSelf(ParticleStopBehavior::StopEmittingAndClear); }

void ParticleSystem::Update() {
    if (m_paused || (m_state == State::Stopped && m_particles.empty())) return;
    Step(Time::DeltaTime());
}

void ParticleSystem::PlaySelf() {
    if (!IsEnabled() || !Object().ActiveInHierarchy()) return;
    if (m_paused) {
        m_paused = false;  // a paused system resumes where it was, emitting or dying out
        // Clear can leave a paused system Stopped; there is nothing to resume then, so it goes on
        // to a fresh cycle.
        if (m_state != State::Stopped) return;
    }
    if (m_state == State::Playing) return;
    // A stopping system starts a fresh cycle; the particles it still has live on beside the new ones.
    BeginCycle();
    m_state = State::Playing;
    ReserveParticles();
}

void ParticleSystem::StopSelf(ParticleStopBehavior behavior) {
    m_paused = false;
    if (behavior == ParticleStopBehavior::StopEmittingAndClear) m_particles.clear();
    // The two checks run in this order so that a playing system without particles passes through
    // Stopping to Stopped in one call.
    if (m_state == State::Playing) m_state = State::Stopping;
    if (m_state == State::Stopping && m_particles.empty()) m_state = State::Stopped;
}

void ParticleSystem::ClearSelf() {
    m_particles.clear();
    if (m_state == State::Stopping) m_state = State::Stopped;
}

// Without a restart, a playing system continues its cycle, a stopping one only ages its particles,
// and a stopped one begins a new cycle. A request of 0.04 seconds takes two steps of 1/60 and a
// shorter last one.
void ParticleSystem::SimulateSelf(float seconds, bool restart) {
    if (restart) {
        m_particles.clear();
        m_state = State::Stopped;
    }
    if (m_state == State::Stopped) {
        BeginCycle();
        m_state = State::Playing;
    }
    ReserveParticles();
    m_paused = false;
    double left = std::max(0.0f, seconds);  // counted in double so that the steps add up to the request
    for (int steps = 0; left > 0 && steps < MAX_SIMULATE_STEPS; ++steps) {
        const double step = std::min(left, SIMULATE_STEP);
        Step(step);
        left -= step;
    }
    // A system that ran to its end during the call stays plainly stopped instead of paused.
    if (m_state != State::Stopped || !m_particles.empty()) m_paused = true;
}

void ParticleSystem::BeginCycle() {
    m_time = 0;
    m_delayElapsed = 0;
    m_rateCarry = 0;
}

// Ageing comes before emission so that particles born in this step keep their full lifetime and
// start position until the next one.
void ParticleSystem::Step(double deltaSeconds) {
    if (deltaSeconds <= 0) return;
    AgeParticles(static_cast<float>(deltaSeconds));
    if (m_state == State::Playing) AdvanceEmission(deltaSeconds);
    if (m_state == State::Stopping && m_particles.empty()) m_state = State::Stopped;
}

void ParticleSystem::AgeParticles(float deltaSeconds) {
    Vector3 gravity{0};
    if (m_main.gravityModifier != 0) {
        gravity = Physics::Gravity() * m_main.gravityModifier;
        // Local particles keep their velocity in the object's frame, so world gravity must be
        // turned into that frame or it would tilt with the object.
        if (m_main.simulationSpace == ParticleSimulationSpace::Local)
            gravity = GetTransform().InverseTransformDirection(gravity);
    }
    for (size_t i = 0; i < m_particles.size();) {
        Particle& particle = m_particles[i];
        particle.remainingLifetime -= deltaSeconds;
        if (particle.remainingLifetime <= 0) {
            // The index stays put after a removal, because the particle moved into this slot has
            // not been aged yet.
            particle = m_particles.back();  // order is free, so the last one fills the gap
            m_particles.pop_back();
            continue;
        }
        // Velocity changes first and the new value moves the particle: from rest, gravity of -10
        // over 0.1 seconds gives a velocity of -1 and a move of -0.1.
        particle.velocity += gravity * deltaSeconds;
        particle.position += particle.velocity * deltaSeconds;
        Refresh(particle);
        ++i;
    }
}

void ParticleSystem::AdvanceEmission(double deltaSeconds) {
    double left = deltaSeconds;
    const double delay = std::max(0.0f, m_main.startDelay);
    if (m_delayElapsed < delay) {
        // Only the unwaited part of the delay is taken from the step: with 0.05 seconds still to
        // wait, a step of 0.1 leaves 0.05 for emission. Looping does not reset the wait, so the
        // delay applies once per BeginCycle.
        const double wait = std::min(left, delay - m_delayElapsed);
        m_delayElapsed += wait;
        left -= wait;
        if (m_delayElapsed < delay) return;
    }
    ReserveParticles();
    const double duration = std::max<double>(m_main.duration, MIN_DURATION);
    // A step that crosses the cycle's end is split: with duration 1, time 0.9 and a step of 0.3, a
    // looping system emits for 0.9 to 1.0 and then for 0 to 0.2.
    while (left > 0 && m_state == State::Playing) {
        const double span = std::min(left, duration - m_time);
        EmitDuring(m_time, m_time + span);
        m_time += span;
        left -= span;
        if (duration - m_time > CYCLE_END_TOLERANCE) continue;
        if (m_main.looping) {
            m_time = 0;
        } else {
            m_time = duration;
            m_state = m_particles.empty() ? State::Stopped : State::Stopping;
        }
    }
}

void ParticleSystem::EmitDuring(double from, double to) {
    if (!m_emission.enabled) return;
    int count = 0;
    for (const ParticleBurst& burst : m_emission.bursts) {
        // The span includes its start and excludes its end, so a burst at 0.5 fires in the span
        // 0.5 to 0.6 and not also in 0.4 to 0.5.
        if (burst.time >= from && burst.time < to) count += std::max(0, burst.count);
    }
    if (m_emission.rateOverTime > 0) {
        // Fractions carry over between steps: at 10 per second, a step of 1/60 owes about 0.167,
        // so one particle appears every sixth step. When the tolerance rounds a sum up, the max
        // keeps the carry from going negative.
        m_rateCarry += m_emission.rateOverTime * (to - from);
        const double whole = std::floor(m_rateCarry + RATE_TOLERANCE);
        m_rateCarry = std::max(0.0, m_rateCarry - whole);
        count += static_cast<int>(whole);
    }
    EmitParticles(count);
}

// Returns how many were really created, which can be fewer than asked. With a maximum of 1000 and
// 990 alive, a count of 25 makes 10 attempts, and the rest are dropped, not postponed.
int ParticleSystem::EmitParticles(int count) {
    const int room = std::max(0, m_main.maxParticles - ParticleCount());
    const int attempts = std::min(count, room);
    int emitted = 0;
    const bool world = m_main.simulationSpace == ParticleSimulationSpace::World;
    const Transform& transform = GetTransform();
    for (int i = 0; i < attempts; ++i) {
        Particle particle;
        particle.startLifetime = m_main.startLifetime.Draw();
        // Also keeps Refresh from dividing by a zero lifetime. The skipped attempt is not made up
        // for.
        if (particle.startLifetime <= 0) continue;  // a particle without a lifetime dies before it shows
        Vector3 position, direction;
        SampleShape(m_shape, position, direction);
        const Vector3 velocity = direction * m_main.startSpeed.Draw();
        // World particles are converted once at birth, so later movement of the object leaves them
        // behind. Velocity goes through the direction transform because the object's position must
        // not be added to it.
        particle.position = world ? transform.TransformPoint(position) : position;
        particle.velocity = world ? transform.TransformDirection(velocity) : velocity;
        particle.remainingLifetime = particle.startLifetime;
        particle.startSize = m_main.startSize.Draw();
        particle.startColor = m_main.startColor.Draw();
        Refresh(particle);
        m_particles.push_back(particle);
        ++emitted;
    }
    return emitted;
}

// Capacity only grows here. AdvanceEmission calls this too, so a maximum raised during play is
// reserved before the next particles are emitted.
void ParticleSystem::ReserveParticles() {
    const size_t wanted = static_cast<size_t>(std::max(0, m_main.maxParticles));
    if (m_particles.capacity() < wanted) m_particles.reserve(wanted);
}

// Works from the start values each time, so tint and size factors do not compound over frames.
// With 2 of 5 seconds left the age is 0.6, and a size factor going from 1 to 0 yields 0.4. Both
// lifetimes must be set before the call.
void ParticleSystem::Refresh(Particle& particle) const {
    const float age = 1.0f - particle.remainingLifetime / particle.startLifetime;
    particle.color = particle.startColor;
    if (m_colorOverLifetime.enabled) {
        particle.color =
            Multiply(particle.color, math::Lerp(m_colorOverLifetime.start, m_colorOverLifetime.end, age));
    }
    particle.size = particle.startSize;
    if (m_sizeOverLifetime.enabled) {
        particle.size *= math::Lerp(m_sizeOverLifetime.start, m_sizeOverLifetime.end, age);
    }
}

}  // namespace engine
