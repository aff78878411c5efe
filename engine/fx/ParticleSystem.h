#pragma once
// Particle systems as CPU simulations: emission, shapes, lifetimes and the play controls. The renderer draws
// the particle array as soft billboards; headless the simulation runs all the same.

#include <engine/core/Component.h>
#include <engine/math/Math.h>

#include <span>
#include <vector>

namespace engine {

// A value drawn once per particle: a constant, or uniformly between two bounds.
struct MinMaxFloat {
    float min = 0;
    float max = 0;

    constexpr MinMaxFloat() = default;
    constexpr MinMaxFloat(float constant)
        : min(constant), max(constant) {}  // a constant, written as a number
    constexpr MinMaxFloat(float lo, float hi) : min(lo), max(hi) {}
    float Draw() const;  // no random draw when both bounds are equal
};

// A colour drawn once per particle: a constant, or a random blend between two colours.
struct MinMaxColor {
    Color min = Color::White();
    Color max = Color::White();

    constexpr MinMaxColor() = default;
    constexpr MinMaxColor(Color constant) : min(constant), max(constant) {}  // a constant colour
    constexpr MinMaxColor(Color lo, Color hi) : min(lo), max(hi) {}
    Color Draw() const;  // no random draw when both colours are equal
};

enum class ParticleSimulationSpace { Local, World };  // where emitted particles live
enum class ParticleShapeType { Sphere, Cone, Box };   // the volume particles are emitted from
enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };

// Timing and the values every particle starts with.
struct ParticleMainModule {
    float duration = 5;            // seconds of one emission cycle
    bool looping = true;           // cycles again after the duration instead of stopping
    float startDelay = 0;          // seconds between Play and the first emission
    MinMaxFloat startLifetime{5};  // seconds a particle lives
    MinMaxFloat startSpeed{5};     // units per second along the shape's direction
    MinMaxFloat startSize{1};      // billboard size in units
    MinMaxColor startColor;        // tint at birth
    float gravityModifier = 0;     // multiple of the physics gravity applied to particles
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;  // moves with the object or not
    bool playOnAwake = true;  // plays whenever its object becomes active
    int maxParticles = 1000;  // live particles at most; further emission is dropped
};

// Particles emitted at one time of every cycle.
struct ParticleBurst {
    float time = 0;  // seconds into the cycle
    int count = 0;   // particles emitted at once
};

// How many particles are emitted while the system emits.
struct ParticleEmissionModule {
    bool enabled = true;                // off: neither rate nor bursts emit
    float rateOverTime = 10;            // particles per second
    std::vector<ParticleBurst> bursts;  // authoring data; fired once per cycle each
};

// Where particles appear and which way they set off, in the object's local frame (the cone opens along +z).
struct ParticleShapeModule {
    bool enabled = true;  // off: every particle starts at the origin heading along +z
    ParticleShapeType type = ParticleShapeType::Cone;
    float radius = 1;          // sphere radius, or the radius of the cone's base disc
    float angle = 25;          // cone half-angle in degrees at the rim of the disc
    Vector3 boxSize{1, 1, 1};  // full size of the box; box particles head along +z
};

// A tint multiplied into the start colour, blended from the first key at birth to the second at death.
struct ParticleColorOverLifetime {
    bool enabled = false;
    Color start = Color::White();
    Color end = Color::White();
};

// A factor on the start size, blended from the first key at birth to the second at death.
struct ParticleSizeOverLifetime {
    bool enabled = false;
    float start = 1;
    float end = 1;
};

// One live particle; position and velocity are in the system's simulation space.
struct Particle {
    Vector3 position{0};
    Vector3 velocity{0};          // units per second
    Color color;                  // current colour: start colour times the lifetime tint
    float size = 0;               // current size: start size times the lifetime factor
    float remainingLifetime = 0;  // seconds left to live
    float startLifetime = 0;      // seconds it was given at birth
    Color startColor;             // colour drawn at birth
    float startSize = 0;          // size drawn at birth
};

// A particle emitter on a scene object. "With children" means this system and the particle systems on the
// objects below it (one per object), inactive ones included.
class ParticleSystem : public Component {
public:
    ParticleMainModule& Main() { return m_main; }
    const ParticleMainModule& Main() const { return m_main; }
    ParticleEmissionModule& Emission() { return m_emission; }
    const ParticleEmissionModule& Emission() const { return m_emission; }
    ParticleShapeModule& Shape() { return m_shape; }
    const ParticleShapeModule& Shape() const { return m_shape; }
    ParticleColorOverLifetime& ColorOverLifetime() { return m_colorOverLifetime; }
    const ParticleColorOverLifetime& ColorOverLifetime() const { return m_colorOverLifetime; }
    ParticleSizeOverLifetime& SizeOverLifetime() { return m_sizeOverLifetime; }
    const ParticleSizeOverLifetime& SizeOverLifetime() const { return m_sizeOverLifetime; }

    // Starts a new cycle, or resumes from a pause; ignored while the object is inactive.
    void Play(bool withChildren = true);
    // Ends emission; emitted particles live out their lifetimes unless the behaviour clears them.
    void Stop(bool withChildren = true, ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
    void Pause(bool withChildren = true);  // freezes emission and particles until Play or Stop
    void Clear(bool withChildren = true);  // removes every live particle; emission goes on if playing
    // Runs the simulation ahead by that many seconds at once (restarting it first when asked), then pauses.
    void Simulate(float seconds, bool withChildren = true, bool restart = true);
    void Emit(int count);  // that many particles now, whatever the emission module says

    bool IsPlaying() const;   // emitting, or stopped with particles still alive; not while paused
    bool IsEmitting() const;  // playing and not yet stopped
    bool IsPaused() const { return m_paused; }
    bool IsStopped() const;                        // not emitting, no particle alive and not paused
    bool IsAlive(bool withChildren = true) const;  // emitting or some particle alive
    int ParticleCount() const { return static_cast<int>(m_particles.size()); }
    std::span<const Particle> Particles() const { return m_particles; }  // live particles, in no fixed order
    Vector3 WorldPosition(const Particle& particle) const;               // where the particle is drawn
    float PlaybackTime() const { return static_cast<float>(m_time); }    // seconds into the current cycle

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    enum class State { Stopped, Playing, Stopping };

    template <class Fn> void ForEachInTree(bool withChildren, Fn&& fn);
    template <class Fn> bool AnyInTree(bool withChildren, Fn&& fn) const;
    void PlaySelf();
    void StopSelf(ParticleStopBehavior behavior);
    void ClearSelf();
    void SimulateSelf(float seconds, bool restart);
    void BeginCycle();
    void Step(double deltaSeconds);
    void AgeParticles(float deltaSeconds);
    void AdvanceEmission(double deltaSeconds);
    void EmitDuring(double from, double to);
    int EmitParticles(int count);
    void ReserveParticles();
    void Refresh(Particle& particle) const;

    ParticleMainModule m_main;
    ParticleEmissionModule m_emission;
    ParticleShapeModule m_shape;
    ParticleColorOverLifetime m_colorOverLifetime;
    ParticleSizeOverLifetime m_sizeOverLifetime;

    std::vector<Particle> m_particles;  // reserved to the maximum, so a running system does not allocate
    State m_state = State::Stopped;
    bool m_paused = false;
    double m_time = 0;          // seconds into the current cycle
    double m_delayElapsed = 0;  // seconds of the start delay already waited
    double m_rateCarry = 0;     // fraction of a particle owed by the emission rate
};

}  // namespace engine
