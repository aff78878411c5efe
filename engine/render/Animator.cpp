#include "engine/render/Animator.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace engine {

Animator::Layer* Animator::FindLayer(int layer) {
    auto it = m_layers.find(layer);
    return it == m_layers.end() ? nullptr : &it->second;
}

const Animator::Layer* Animator::FindLayer(int layer) const {
    auto it = m_layers.find(layer);
    return it == m_layers.end() ? nullptr : &it->second;
}

void Animator::AddState(const std::string& name, int layer) {
    Layer& l = m_layers[layer];
    if (std::find(l.states.begin(), l.states.end(), name) == l.states.end()) l.states.push_back(name);
}

bool Animator::HasState(const std::string& name, int layer) const {
    const Layer* l = FindLayer(layer);
    return l && std::find(l->states.begin(), l->states.end(), name) != l->states.end();
}

void Animator::Play(const std::string& name, int layer) { CrossFade(name, 0, layer); }

void Animator::CrossFade(const std::string& name, float normalizedTransition, int layer) {
    Layer* l = FindLayer(layer);
    if (!l || !HasState(name, layer)) {
        Log::Warning("Animator", "'" + Name() + "' has no state '" + name + "'; it keeps its current state");
        return;
    }
    l->current = name;
    l->transition = std::max(normalizedTransition, 0.0f);
    ++m_playCount;
}

const std::string& Animator::CurrentState(int layer) const {
    static const std::string NONE;
    const Layer* l = FindLayer(layer);
    return l ? l->current : NONE;
}

float Animator::TransitionDuration(int layer) const {
    const Layer* l = FindLayer(layer);
    return l ? l->transition : 0;
}

void Animator::SetFloat(const std::string& parameter, float value) { m_floats[parameter] = value; }

float Animator::GetFloat(const std::string& parameter) const {
    auto it = m_floats.find(parameter);
    return it == m_floats.end() ? 0.0f : it->second;
}

}  // namespace engine
