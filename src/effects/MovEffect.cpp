/*
 * Advances a shared clock and passes each frame to the helpers in list order, until all of them
 * report done in the same frame. Helpers call back during their update to find each other by name
 * and to add reported triggers, which the owner reads through IsTriggerActivated. Play must come
 * before the updates, since it resets the helpers and clears the finished flag.
 */
#include "effects/MovEffect.h"

#include "effects/EffectHelper.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/fx/ParticleSystem.h"

void MovEffect::Awake() {
    m_startMarker = GetTransform().Find("StartPos");
    m_endMarker = GetTransform().Find("EndPos");
    m_lookAtMarker = GetTransform().Find("LookPos");
    for (const auto& ref : m_spellHelpers) {
        EffectHelper* helper = ref.Get();
        if (!helper) continue;
        helper->SetUp();
        if (!helper->m_startMarker) helper->m_startMarker = m_startMarker;
        if (!helper->m_endMarker) helper->m_endMarker = m_endMarker;
        if (!helper->m_lookAtMarker) helper->m_lookAtMarker = m_lookAtMarker;
    }
    TEST = false;
}

void MovEffect::Play(float delayTimer) {
    // Must come first: Stop marks the timeline finished and switches the object off, and the lines
    // below undo both.
    Stop();
    m_bTriggered = false;
    m_paused = false;
    m_bFinished = false;
    m_time = 0;
    m_fDelayTime = delayTimer;
    Object().SetActive(true);
}

bool MovEffect::OnUpdate() {
    // Paused and finished both return true; IsFinished tells them apart.
    if (m_bFinished || m_paused) return true;
    const float dt = engine::Time::DeltaTime();
    if (m_fDelayTime > 0) {
        // The frame that uses up the delay does not advance the clock, and its surplus is dropped.
        // A delay of 0.05 with frames of 0.02 s takes three waiting calls; the fourth sets m_time
        // to 0.02.
        m_fDelayTime -= dt;
        return false;
    }
    if (!Object().ActiveSelf()) Object().SetActive(true);
    m_time += dt;
    bool allDone = true;
    for (const auto& ref : m_spellHelpers) {
        EffectHelper* helper = ref.Get();
        if (!helper) continue;  // a destroyed helper has nothing left to show
        // Every helper is updated even after one is not done. A trigger aimed at a later helper is
        // seen in this same frame, one aimed at an earlier helper in the next.
        if (!helper->OnUpdate(*this)) allDone = false;
    }
    // This call still returns false; the next returns true. A list without live helpers finishes
    // on its first update after the delay.
    if (allDone) m_bFinished = true;
    return false;
}

void MovEffect::Stop() {
    m_paused = false;
    m_bFinished = true;
    m_bTriggered = false;
    m_activatedTriggers.clear();
    for (const auto& ref : m_spellHelpers) {
        if (EffectHelper* helper = ref.Get()) helper->Stop();
    }
    Object().SetActive(false);
}

bool MovEffect::IsTriggerActivated(int nIndex, bool bRemove) {
    for (auto it = m_activatedTriggers.begin(); it != m_activatedTriggers.end(); ++it) {
        if (it->m_effectID != nIndex) continue;
        // Only the first match goes, so an id reported twice answers true to two removing calls.
        // The erase invalidates the iterator, hence the immediate return.
        if (bRemove) m_activatedTriggers.erase(it);
        return true;
    }
    return false;
}

EffectHelper* MovEffect::GetEffectHelperByName(const std::string& name) const {
    for (const auto& ref : m_spellHelpers) {
        EffectHelper* helper = ref.Get();
        if (helper && helper->m_name == name) return helper;
    }
    return nullptr;
}

EffectHelper* MovEffect::GetEffectHelperByIndex(int i) const {
    if (i < 0 || i >= static_cast<int>(m_spellHelpers.size())) return nullptr;
    // Destroyed helpers keep their slot, so an index within range can still give null.
    return m_spellHelpers[static_cast<size_t>(i)].Get();
}

// Helpers read the stored points on each running frame, so calling this during play redirects them
// from their next update.
void MovEffect::SetFromToPos(engine::Vector3 from, engine::Vector3 to) {
    for (const auto& ref : m_spellHelpers) {
        if (EffectHelper* helper = ref.Get()) helper->SetFromToPos(from, to);
    }
}

void MovEffect::SetFromPos(engine::Vector3 pos) {
    for (const auto& ref : m_spellHelpers) {
        if (EffectHelper* helper = ref.Get()) helper->SetFromPos(pos);
    }
}

void MovEffect::SetToPos(engine::Vector3 pos) {
    for (const auto& ref : m_spellHelpers) {
        if (EffectHelper* helper = ref.Get()) helper->SetToPos(pos);
    }
}

void MovEffect::HideTestNodes() {
    for (const auto& ref : m_spellHelpers) {
        EffectHelper* helper = ref.Get();
        if (!helper) continue;
        if (helper->m_startMarker) helper->m_startMarker->Object().SetActive(false);
        if (helper->m_endMarker) helper->m_endMarker->Object().SetActive(false);
    }
}

void MovEffect::SetName(std::string name) { Object().SetName(std::move(name)); }

void MovEffect::Unload(engine::ParticleSystem* effect) {
    if (!effect) return;
    effect->Stop(true, engine::ParticleStopBehavior::StopEmittingAndClear);
}
