#pragma once
// Named animation states on layers, played or cross-faded by name, with float parameters.
// What a state shows is defined by whoever builds the animator; the engine tracks which one plays.

#include <engine/core/Component.h>

#include <map>
#include <string>
#include <vector>

namespace engine {

class Animator : public Component {
public:
    void AddState(const std::string& name, int layer = 0);  // authoring: declare a state
    bool HasState(const std::string& name, int layer = 0) const;
    void Play(const std::string& name, int layer = 0);  // switch at once
    void CrossFade(const std::string& name, float normalizedTransition,
                   int layer = 0);                         // blend over a fraction
    const std::string& CurrentState(int layer = 0) const;  // empty before anything played
    float TransitionDuration(int layer = 0) const;         // of the last cross-fade, normalised
    int PlayCount() const { return m_playCount; }          // plays and cross-fades so far
    void SetFloat(const std::string& parameter, float value);
    float GetFloat(const std::string& parameter) const;  // 0 when never set

private:
    struct Layer {
        std::vector<std::string> states;
        std::string current;
        float transition = 0;
    };
    Layer* FindLayer(int layer);
    const Layer* FindLayer(int layer) const;
    std::map<int, Layer> m_layers;
    std::map<std::string, float> m_floats;
    int m_playCount = 0;
};

}  // namespace engine
