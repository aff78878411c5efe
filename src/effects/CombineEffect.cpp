/*
 * Drives a gathered list of particle systems as one effect. OnValidate fills the list, Play
 * switches the object on and starts the systems, and Update keeps it at the followed object until
 * nothing plays or is paused, then has ResetMe switch it off. Stop and Pause leave the object on,
 * so Update still decides when it is done.
 */
#include "effects/CombineEffect.h"

#include "engine/core/Transform.h"
#include "engine/fx/ParticleSystem.h"

bool CombineEffect::OnValidate() {
    if (!TavOnValidate::OnValidate()) return false;
    // Emptied first, so that gathering again does not list a system twice.
    m_particles.clear();
    for (engine::ParticleSystem* system : Object().GetComponentsInChildren<engine::ParticleSystem>(true))
        m_particles.push_back(system->RefAs<engine::ParticleSystem>());
    return true;
}

void CombineEffect::Play() {
    if (m_isPlaying) return;
    m_followObj.Reset();
    m_offsetPos = engine::Vector3{0};
    Object().SetActive(true);
    m_isPlaying = true;
    for (const auto& system : m_particles) {
        if (system) system->Play(false);  // the gathered list already holds every system below
    }
}

void CombineEffect::Play(engine::Vector3 pos, engine::Transform* followObj) {
    if (m_isPlaying) return;
    m_followObj = followObj ? followObj->Object().SelfRef() : engine::Ref<engine::SceneObject>();
    m_offsetPos = pos;
    // With followObj at (2, 0, 0) and pos (0, 1, 0) the effect starts at (2, 1, 0).
    const engine::Vector3 place = followObj ? followObj->Position() + pos : pos;
    GetTransform().SetPosition(place);
    Object().SetActive(true);
    m_isPlaying = true;
    for (const auto& system : m_particles) {
        if (system) system->Play(false);
    }
    GetTransform().SetPosition(place);
}

// The reset argument only lets the call through when idle; it clears nothing. The follow object is
// kept, so the effect moves on with it while the last particles play out.
void CombineEffect::Stop(bool reset) {
    if (!m_isPlaying && !reset) return;
    m_isPlaying = false;
    for (const auto& system : m_particles) {
        if (system) system->Stop(false);
    }
}

void CombineEffect::Pause() {
    m_isPlaying = false;
    for (const auto& system : m_particles) {
        if (system) system->Pause(false);
    }
}

bool CombineEffect::IsAnyParticlePlaying() const {
    for (const auto& system : m_particles) {
        if (system && system->IsPlaying()) return true;
    }
    return false;
}

bool CombineEffect::IsAnyParticlePaused() const {
    for (const auto& system : m_particles) {
        if (system && system->IsPaused()) return true;
    }
    return false;
}

void CombineEffect::ResetMe() {
    m_followObj.Reset();
    m_isPlaying = false;
    for (const auto& system : m_particles) {
        if (system) system->Clear(true);
    }
    Object().SetActive(false);
}

void CombineEffect::Update() {
    // A paused system reports that it is not playing; holding it is what Pause asks for, so only an
    // effect with nothing playing and nothing paused is done.
    if (!IsAnyParticlePlaying() && !IsAnyParticlePaused()) {
        // An effect whose list is empty also ends here, on its first Update.
        ResetMe();
        return;
    }
    // Once the followed object is gone the reference gives null, and the effect stays where it was
    // last placed.
    if (engine::SceneObject* followed = m_followObj.Get())
        GetTransform().SetPosition(followed->GetTransform().Position() + m_offsetPos);
}
