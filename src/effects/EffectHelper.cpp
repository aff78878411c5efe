/*
 * Steps one helper through waiting, running and ending, one call of OnUpdate at a time. A waiting
 * helper compares the owner's clock, or its own trigger flag and wait, with its start settings;
 * Begin then makes it run, and each running frame moves it, fires what is due and tests for the
 * end. Fire links helpers by setting flags on a target found by name, and the target acts on them
 * in its own OnUpdate. SetUp has to come before the first update, because timed sound cues stay
 * silent until it sets their start flag. Stop leads back to waiting and keeps what SetUp derived
 * for the triggers.
 */
#include "effects/EffectHelper.h"

#include "effects/MovEffect.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/fx/ParticleSystem.h"

void EffectHelper::Awake() {
    m_effect = GetComponent<engine::ParticleSystem>();
    if (m_effect) m_effect->Stop();
    HideMarkers();
}

void EffectHelper::SetUp() {
    // Multiplies into the scale already there, so a second call would scale again: a factor of 2
    // gives 2, then 4.
    GetTransform().SetLocalScale(GetTransform().LocalScale() * m_scale);
    m_movementFactor = m_vMovementFactor.x;
    m_movementFactorAcc = m_vMovementFactor.y;
    for (EffectTrigger& trigger : m_triggers) {
        trigger.m_triggered = false;
        // Derived here once; Stop leaves it alone, so a replay needs no new set-up.
        trigger.m_startEffect = !trigger.m_stopEffect;
        if (trigger.m_nTriggerType == TRIGGER::End) {
            trigger.m_val = 0;
            trigger.m_effectID = -1;  // end triggers act on helpers only, never on the owner
        }
    }
    for (EffectSoundTrigger& sound : m_soundTriggers) sound.m_startEffect = true;
}

void EffectHelper::Stop() {
    m_effect = GetComponent<engine::ParticleSystem>();
    m_started = false;
    m_running = false;
    m_triggered = false;
    m_endTriggered = false;
    m_timer = 0;
    m_movementTimer = 0;
    m_movementFactor = m_vMovementFactor.x;
    m_movementFactorAcc = m_vMovementFactor.y;
    if (m_effect) {
        m_effect->Stop(true, engine::ParticleStopBehavior::StopEmittingAndClear);
        m_effect->Clear();
    }
    for (EffectTrigger& trigger : m_triggers) {
        trigger.m_triggered = false;
        trigger.m_effectTriggered = false;
    }
    for (EffectSoundTrigger& sound : m_soundTriggers) {
        sound.m_triggered = false;
        sound.m_bSoundTriggered = false;
    }
    HideMarkers();
}

void EffectHelper::SetFromToPos(engine::Vector3 from, engine::Vector3 to) {
    m_fromPos = from;
    m_toPos = to;
}

void EffectHelper::SetFromPos(engine::Vector3 pos) { m_fromPos = pos; }

void EffectHelper::SetToPos(engine::Vector3 pos) { m_toPos = pos; }

// Invalid falls back to the natural end: the stored start for from, the stored end for to.
// Choosing ToPos and FromPos the other way round makes the helper travel backwards.
bool EffectHelper::GetPositionFromLoc(engine::Vector3& from, engine::Vector3& to) const {
    switch (m_from) {
    case loc::Invalid:
    case loc::FromPos: from = m_fromPos; break;
    case loc::ToPos: from = m_toPos; break;
    default: from = engine::Vector3{0}; break;
    }
    switch (m_to) {
    case loc::FromPos: to = m_fromPos; break;
    case loc::Invalid:
    case loc::ToPos: to = m_toPos; break;
    default: to = engine::Vector3{0}; break;
    }
    return true;
}

bool EffectHelper::OnUpdate(MovEffect& owner) {
    const float dt = engine::Time::DeltaTime();

    if (!m_started) {
        bool start = false;
        if (m_startType == START::Time) {
            start = owner.m_time >= m_startTime;
        } else if (m_startType == START::Trigger && m_triggered && m_timer >= m_stateTime) {
            // The request is used up here. m_timer held the wait until now, and Begin sets it to
            // zero so that the wait does not count as running time.
            m_triggered = false;
            start = true;
        }
        if (start) Begin();
    }

    if (m_running) {
        // The speed is read before it is accelerated, so a frame moves at the speed it began with.
        // With factors {1, 2} and frames of 0.5 s, the fraction grows by 0.5, then by 1.0.
        const float speed = m_movementFactor;
        // The values from before this frame are kept for the end branch, which uses them to pick
        // out the triggers that had not come due earlier.
        const float previousTime = m_timer;
        const float previousFraction = m_movementTimer;
        m_movementFactor += dt * m_movementFactorAcc;
        m_timer += dt;
        m_movementTimer += dt * speed;

        engine::Vector3 from, to;
        GetPositionFromLoc(from, to);
        // Only the position is clamped; m_movementTimer itself may pass 1, which the arrival test
        // and Move triggers compare against.
        GetTransform().SetPosition(engine::math::Lerp(from, to, engine::math::Clamp01(m_movementTimer)));

        // A due trigger without an id stays unmarked, so it fires again every frame until this helper ends.
        for (EffectTrigger& trigger : m_triggers) {
            // Triggers that stop their target are passed over here, so they act only through the
            // End type when the helper ends.
            if (trigger.m_triggered || trigger.m_effectTriggered || !trigger.m_startEffect) continue;
            if ((trigger.m_nTriggerType == TRIGGER::Time && m_timer >= trigger.m_val) ||
                (trigger.m_nTriggerType == TRIGGER::Move && m_movementTimer >= trigger.m_val))
                Fire(trigger, owner);
        }
        for (EffectSoundTrigger& sound : m_soundTriggers) {
            if (sound.m_bSoundTriggered) continue;
            if ((sound.m_nTriggerType == TRIGGER::Time && sound.m_startEffect && m_timer >= sound.m_val) ||
                (sound.m_nTriggerType == TRIGGER::Move && m_movementTimer >= sound.m_val))
                sound.m_bSoundTriggered = true;
        }

        // With a missing or dead particle system the end test is skipped and the helper ends in
        // this frame, whatever m_endType says.
        if (IsEffectAlive()) {
            bool end = false;
            switch (m_endType) {
            case END::Move: end = m_movementTimer >= 1; break;
            case END::Trigger:
                end = m_endTriggered;
                // Cleared once read, so one end request ends one run.
                m_endTriggered = false;
                break;
            case END::Time: end = m_timer >= m_endTime; break;
            }
            if (!end) return false;
            m_effect->Stop();
        }

        m_running = false;
        for (EffectSoundTrigger& sound : m_soundTriggers) {
            if (sound.m_bSoundTriggered) continue;
            if (sound.m_nTriggerType == TRIGGER::End ||
                (sound.m_nTriggerType == TRIGGER::Time && sound.m_startEffect && m_timer >= sound.m_val))
                sound.m_bSoundTriggered = true;
        }
        // Ending fires the end triggers and every timed one that was not yet due before this frame.
        for (EffectTrigger& trigger : m_triggers) {
            if (trigger.m_triggered || trigger.m_effectTriggered) continue;
            const bool due = trigger.m_nTriggerType == TRIGGER::End ||
                             (trigger.m_startEffect && trigger.m_nTriggerType == TRIGGER::Time &&
                              trigger.m_val >= previousTime) ||
                             (trigger.m_startEffect && trigger.m_nTriggerType == TRIGGER::Move &&
                              trigger.m_val >= previousFraction);
            if (!due) continue;
            trigger.m_effectTriggered = true;
            Fire(trigger, owner);
        }
        // The ending frame still reports false; the earliest a helper can report done is its next
        // update.
        return false;
    }

    // With m_stateTime 0.5 and frames of 0.25 s, the timer reads 0, 0.25 and 0.5 on successive
    // updates, so the third one starts the helper.
    if (m_triggered) m_timer += dt;  // the wait of a triggered helper
    // A helper that has not started reports false, so one still waiting for its trigger keeps the
    // whole timeline from finishing.
    return m_started && !IsEffectAlive();
}

void EffectHelper::Begin() {
    Object().SetActive(true);
    if (!m_effect) m_effect = GetComponent<engine::ParticleSystem>();
    if (m_effect) m_effect->Play();
    m_started = true;
    m_running = true;
    m_timer = 0;
    m_movementTimer = 0;
}

void EffectHelper::Fire(EffectTrigger& trigger, MovEffect& owner) {
    // A name without a match skips the target, but the report to the owner below still goes out.
    if (EffectHelper* target = owner.GetEffectHelperByName(trigger.m_effectName)) {
        if (trigger.m_startEffect) {
            target->m_triggered = true;
            // Makes the target's m_stateTime wait count from this moment.
            target->m_timer = 0;
            if (trigger.m_inheritMovement) {
                target->m_startMarker = m_startMarker;
                target->m_endMarker = m_endMarker;
            }
        } else {
            target->m_endTriggered = true;
        }
    }
    if (trigger.m_effectID >= 0) {
        // The owner receives a copy taken before the mark is set, so m_triggered in the copy does
        // not show that it was reported.
        owner.m_activatedTriggers.push_back(trigger);
        trigger.m_triggered = true;
        m_triggered = true;
    }
}

bool EffectHelper::IsEffectAlive() const {
    return m_effect && (m_effect->IsAlive() || m_effect->IsPlaying());
}

void EffectHelper::HideMarkers() {
    if (m_startMarker) m_startMarker->Object().SetActive(false);
    if (m_endMarker) m_endMarker->Object().SetActive(false);
}
