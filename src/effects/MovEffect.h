#pragma once
// A timeline of effect helpers driven by its owner, who calls OnUpdate once per frame. The children named
// "StartPos", "EndPos" and "LookPos" are its markers.

#include "effects/EffectTrigger.h"

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/math/Math.h>

#include <string>
#include <vector>

namespace engine {
class ParticleSystem;
class Transform;
}  // namespace engine

class EffectHelper;

class MovEffect : public engine::Component {
public:
    void Play(float delayTimer);         // restarts the timeline after delayTimer seconds and switches it on
    bool OnUpdate();                     // one frame of the timeline; true when finished or paused
    void Stop();                         // every helper back to waiting; the object is switched off
    void Pause() { m_paused = true; }    // holds the timeline where it is
    void Resume() { m_paused = false; }  // lets a held timeline go on
    bool IsPlaying() const { return !m_bFinished && !m_paused; }  // neither finished nor paused
    bool IsFinished() const { return m_bFinished; }               // stopped, or every helper done
    bool IsTriggered() const { return m_bTriggered; }             // the owner's flag

    std::vector<EffectTrigger>& GetActivatedTriggers() { return m_activatedTriggers; }  // reported so far
    bool IsTriggerActivated(int nIndex, bool bRemove);  // some reported trigger has that id; removes one
    EffectHelper* GetEffectHelperByName(const std::string& name) const;  // first exact match, or null
    EffectHelper* GetEffectHelperByIndex(int i) const;                   // null when out of range

    void SetFromToPos(engine::Vector3 from, engine::Vector3 to);  // for every helper
    void SetFromPos(engine::Vector3 pos);                         // for every helper
    void SetToPos(engine::Vector3 pos);                           // for every helper
    void HideTestNodes();                                         // every helper's start and end markers off

    int GetHandle() const { return m_nHandle; }                     // the owner's number for this timeline
    void SetHandle(int handle) { m_nHandle = handle; }              // sets that number
    void SetDelayTime(float delay) { m_fDelayTime = delay; }        // seconds to wait before the next update
    void SetName(std::string name);                                 // renames the object; Name() reads it
    bool IsImmediate() const { return m_immediate; }                // free for the owner
    void SetImmediate(bool immediate) { m_immediate = immediate; }  // sets that flag

    static void Unload(engine::ParticleSystem* effect);  // stops it and drops every particle it holds

    std::vector<engine::Ref<EffectHelper>> m_spellHelpers;  // the timeline's helpers, updated in this order
    std::vector<EffectTrigger> m_activatedTriggers;         // triggers reported by the helpers
    float m_time = 0;                                       // seconds since the timeline started
    bool m_paused = false;
    bool m_bFinished = false;
    bool m_bTriggered = false;                    // cleared by Play and Stop; free for the owner
    int m_nHandle = 0;                            // free for the owner
    float m_fDelayTime = 0;                       // seconds still to wait before the first update
    bool TEST = false;                            // authoring switch; cleared when the component is created
    bool m_immediate = false;                     // read through IsImmediate
    engine::Transform* m_startMarker = nullptr;   // the child "StartPos"
    engine::Transform* m_endMarker = nullptr;     // the child "EndPos"
    engine::Transform* m_lookAtMarker = nullptr;  // the child "LookPos"

protected:
    void Awake() override;  // finds the markers, sets every helper up and lends it missing markers
};
