#pragma once
// What an effect helper fires while it runs or as it ends: start or end another effect helper, and report
// itself to the timeline's owner.

#include <string>

// The timing kinds of an effect helper; EffectHelper carries them as its own nested names.
struct EffectHelperKinds {
    enum class START { Time = 0, Trigger = 1 };          // starts at a timeline time, or when triggered
    enum class END { Time = 0, Trigger = 1, Move = 2 };  // ends after a time, by trigger, or on arrival
    enum class TRIGGER { Time = 0, End = 1, Move = 2 };  // fires after a time, at the end, or at a fraction
};

struct EffectTrigger {
    EffectHelperKinds::TRIGGER m_nTriggerType = EffectHelperKinds::TRIGGER::Time;  // when it fires
    float m_val = 0;                 // seconds for Time, travel fraction for Move
    int m_effectID = -1;             // 0 or more: reported to the timeline's owner when it fires
    std::string m_effectName;        // the effect helper it starts or ends
    bool m_inheritMovement = false;  // hands the firing helper's start and end markers to the target
    bool m_stopEffect = false;       // ends the target instead of starting it
    bool m_startEffect = true;       // runtime: the opposite of m_stopEffect
    bool m_triggered = false;        // runtime: reported to the owner
    bool m_effectTriggered = false;  // runtime: fired as its helper ended
};
