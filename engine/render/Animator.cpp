/*
 * Steps named animation states on numbered layers and hands their clip times and weights to pose
 * functions. Each layer holds one current state and at most one outgoing state, both as indices
 * into a state list that only grows, so an index stays valid. CrossFade only records the change
 * and resets the clocks. Advance does the rest: it moves the clocks on, derives the blend weight
 * and calls the poses.
 */
#include "engine/render/Animator.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// CurrentState and PreviousState return references, so their empty answer has to be an object that
// outlives the call.
const std::string NONE;

// Turns seconds into passes through the clip: 0.5 s at animator speed 1 and state speed 2 over a 4
// s clip gives 0.25. A length of 0 or less counts as 1 s, which avoids dividing by zero, and a
// negative state speed counts as 0, so clips never run backwards.
float StepOf(const AnimatorStateMotion& motion, float seconds, float animatorSpeed) {
    const float length = motion.length > 0 ? motion.length : 1;
    return seconds * animatorSpeed * std::max(motion.speed, 0.0f) / length;
}

}  // namespace

Animator::Layer* Animator::FindLayer(int layer) {
    auto it = m_layers.find(layer);
    return it == m_layers.end() ? nullptr : &it->second;
}

const Animator::Layer* Animator::FindLayer(int layer) const {
    auto it = m_layers.find(layer);
    return it == m_layers.end() ? nullptr : &it->second;
}

int Animator::FindState(const Layer& layer, const std::string& name) {
    for (size_t i = 0; i < layer.states.size(); ++i) {
        if (layer.states[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

void Animator::AddState(const std::string& name, int layer) {
    AddState(name, AnimatorStateMotion{}, nullptr, layer);
}

// Creates the layer on first use. Adding a known name again replaces its motion in place, keeping
// its index, and a null pose leaves the earlier pose function there.
void Animator::AddState(const std::string& name, AnimatorStateMotion motion, PoseFunction pose, int layer) {
    Layer& l = m_layers[layer];
    const int existing = FindState(l, name);
    if (existing >= 0) {
        l.states[static_cast<size_t>(existing)].motion = motion;
        if (pose) l.states[static_cast<size_t>(existing)].pose = std::move(pose);
        return;
    }
    // Growing the vector can move the states, including the pose function being called from it,
    // which is why a pose must not add states.
    l.states.push_back({name, motion, std::move(pose)});
}

bool Animator::HasState(const std::string& name, int layer) const {
    const Layer* l = FindLayer(layer);
    return l && FindState(*l, name) >= 0;
}

void Animator::Play(const std::string& name, int layer) { CrossFade(name, 0, layer); }

// An unknown name leaves the layer and the play count untouched. Replaying the current state is
// allowed: it restarts at 0 while its old clock fades out as the previous one.
void Animator::CrossFade(const std::string& name, float normalizedTransition, int layer) {
    Layer* l = FindLayer(layer);
    const int target = l ? FindState(*l, name) : -1;
    if (target < 0) {
        Log::Warning("Animator", "'" + Name() + "' has no state '" + name + "'; it keeps its current state");
        return;
    }
    const float fraction = std::isfinite(normalizedTransition) ? std::max(normalizedTransition, 0.0f) : 0.0f;
    // The fade lasts that fraction of the outgoing state's clip; with nothing playing there is nothing to
    // fade.
    if (l->current >= 0 && fraction > 0) {
        // A layer remembers one outgoing state, so a fade begun during another drops the older
        // one. A fraction of 0.25 out of a 2 s clip fades for 0.5 s, whatever the speed of that
        // state.
        const State& from = l->states[static_cast<size_t>(l->current)];
        l->previous = l->current;
        l->previousTime = l->currentTime;
        l->fadeSeconds = fraction * (from.motion.length > 0 ? from.motion.length : 1);
    } else {
        l->previous = -1;
        l->fadeSeconds = 0;
    }
    l->fadeElapsed = 0;
    l->current = target;
    l->currentTime = 0;
    l->currentName = name;
    l->transition = fraction;
    ++m_playCount;
}

const std::string& Animator::CurrentState(int layer) const {
    const Layer* l = FindLayer(layer);
    return l ? l->currentName : NONE;
}

const std::string& Animator::PreviousState(int layer) const {
    const Layer* l = FindLayer(layer);
    if (!l || l->previous < 0) return NONE;
    return l->states[static_cast<size_t>(l->previous)].name;
}

float Animator::TransitionDuration(int layer) const {
    const Layer* l = FindLayer(layer);
    return l ? l->transition : 0;
}

bool Animator::IsInTransition(int layer) const {
    const Layer* l = FindLayer(layer);
    return l && l->previous >= 0;
}

float Animator::TransitionWeight(int layer) const {
    const Layer* l = FindLayer(layer);
    if (!l || l->previous < 0 || l->fadeSeconds <= 0) return 1;
    return math::Clamp01(l->fadeElapsed / l->fadeSeconds);
}

AnimatorStateInfo Animator::GetCurrentStateInfo(int layer) const {
    const Layer* l = FindLayer(layer);
    if (!l || l->current < 0) return {};
    const State& s = l->states[static_cast<size_t>(l->current)];
    return {s.name, l->currentTime, s.motion.length, s.motion.loop, s.motion.speed};
}

void Animator::SetFloat(const std::string& parameter, float value) { m_floats[parameter] = value; }

float Animator::GetFloat(const std::string& parameter) const {
    auto it = m_floats.find(parameter);
    return it == m_floats.end() ? 0.0f : it->second;
}

void Animator::Pose(const State& state, float normalizedTime, float weight) {
    if (!state.pose) return;
    // At 2.25 passes a looping clip shows 0.25, while one that doesn't loop holds at 1.
    const float clipTime =
        state.motion.loop ? normalizedTime - std::floor(normalizedTime) : math::Clamp01(normalizedTime);
    state.pose(clipTime, weight);
}

void Animator::Advance(float seconds) {
    const float dt = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
    for (auto& [index, l] : m_layers) {
        if (l.current < 0) continue;
        // Pose functions may call CrossFade, which changes l.current, so the index is kept to
        // notice that.
        const int current = l.current;
        l.currentTime += StepOf(l.states[static_cast<size_t>(current)].motion, dt, m_speed);
        float weight = 1;
        if (l.previous >= 0) {
            l.previousTime += StepOf(l.states[static_cast<size_t>(l.previous)].motion, dt, m_speed);
            // The fade runs on the animator's speed but not on the states' own speeds, so a speed
            // of 0 freezes the blend along with the clips.
            l.fadeElapsed += dt * m_speed;
            weight = l.fadeSeconds > 0 ? math::Clamp01(l.fadeElapsed / l.fadeSeconds) : 1;
            if (weight >= 1) {
                l.previous = -1;
            } else {
                // The two weights add up to 1: 0.125 s into a 0.5 s fade the outgoing state gets
                // 0.75 and the current one 0.25. Once the weight reaches 1 the outgoing state is
                // no longer posed.
                Pose(l.states[static_cast<size_t>(l.previous)], l.previousTime, 1 - weight);
            }
        }
        // A pose that played another state leaves the new one to the next frame, from its start.
        if (l.current != current) continue;
        Pose(l.states[static_cast<size_t>(current)], l.currentTime, weight);
    }
}

void Animator::LateUpdate() { Advance(Time::DeltaTime()); }

}  // namespace engine
