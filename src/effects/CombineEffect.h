#pragma once
// A group of particle systems under one effect object, played, stopped and reset as one. It can follow a
// moving object at an offset and switches its object off once none of its particle systems plays any more.

#include "framework/TavOnValidate.h"

#include <engine/core/Ref.h>
#include <engine/core/SceneObject.h>
#include <engine/math/Math.h>

#include <vector>

namespace engine {
class ParticleSystem;
class Transform;
}  // namespace engine

class CombineEffect : public Tav::TavOnValidate {
public:
    // Gathers every particle system under the effect object, inactive ones included, once per arming; the
    // scene code calls it after building the effect's tree.
    bool OnValidate() override;

    void Play();  // plays where it stands, following nothing; ignored while playing
    // Plays at followObj's position + pos (at pos when followObj is null) and keeps following; ignored
    // while playing.
    void Play(engine::Vector3 pos, engine::Transform* followObj);
    void Stop(bool reset);  // stops emission; particles live on; does nothing when idle unless reset
    void Pause();           // freezes every particle system; a later Play resumes them
    bool IsPlaying() const { return m_isPlaying; }  // between Play and Stop, Pause or the reset
    bool IsAnyParticlePlaying() const;              // some gathered particle system reports playing
    void ResetMe();  // forgets the follow object, clears every particle, switches off

    bool m_isPlaying = false;                                      // from Play until Stop, Pause or the reset
    std::vector<engine::Ref<engine::ParticleSystem>> m_particles;  // gathered by OnValidate
    engine::Ref<engine::SceneObject> m_followObj;  // followed while playing; null once that object is gone
    engine::Vector3 m_offsetPos{0};                // added to the followed position, or the absolute place

protected:
    void Update() override;  // the switch-off when nothing plays, then the following

private:
    bool IsAnyParticlePaused() const;  // some gathered particle system is held by Pause
};
