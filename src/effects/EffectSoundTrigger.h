#pragma once
// A sound cue of an effect helper. The timeline only marks it as due; whoever owns the timeline decides
// what to play.

#include "effects/EffectTrigger.h"

#include <string>

struct EffectSoundTrigger {
    EffectHelperKinds::TRIGGER m_nTriggerType = EffectHelperKinds::TRIGGER::Time;  // when it becomes due
    float m_val = 0;                 // seconds for Time, travel fraction for Move
    bool m_loop = false;             // the sound is meant to loop
    bool m_startEffect = false;      // runtime: set by the helper's set-up
    std::string m_soundEvent;        // name of the sound to play
    bool m_triggered = false;        // runtime
    bool m_bSoundTriggered = false;  // runtime: due

    bool OnTrigger() { return true; }  // a due cue always counts as handled
    void OnEnd() {}                    // nothing to release when its helper ends
};
