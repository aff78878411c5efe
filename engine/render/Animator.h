#pragma once
// Named animation states on layers, played or cross-faded by name, with float parameters.
// What a state shows is defined by whoever builds the animator: each state may carry a pose function that
// the animator calls every frame with the state's clip time and blend weight (a blend of face shapes, say).

#include <engine/core/Component.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// How a state plays: its clip's length, whether the clip repeats, and the state's own speed.
struct AnimatorStateMotion {
    float length = 1;  // seconds of one pass through the clip
    bool loop = true;  // false: the clip holds its last pose after one pass
    float speed = 1;   // multiplies the animator's speed
};

// The playing state of a layer as gameplay reads it.
struct AnimatorStateInfo {
    std::string_view name;  // empty before anything played; valid while the animator lives
    float normalizedTime =
        0;             // passes through the clip so far: 0.5 = halfway, 2.25 = a quarter into the third
    float length = 0;  // seconds of one pass
    bool loop = false;
    float speed = 1;  // the state's own speed
    bool IsName(std::string_view stateName) const { return name == stateName; }
};

class Animator : public Component {
public:
    // Shows a state: clipTime in [0, 1] through the clip, weight its share in a blend. It may play or
    // cross-fade, but must not add states.
    using PoseFunction = std::function<void(float clipTime, float weight)>;

    void AddState(const std::string& name, int layer = 0);  // authoring: declare a state
    void AddState(const std::string& name, AnimatorStateMotion motion, PoseFunction pose = nullptr,
                  int layer = 0);  // authoring: a state with its clip and what it shows
    bool HasState(const std::string& name, int layer = 0) const;
    void Play(const std::string& name, int layer = 0);  // switch at once, from the clip's start
    void CrossFade(const std::string& name, float normalizedTransition,
                   int layer = 0);                          // blend over a fraction of the old state's clip
    const std::string& CurrentState(int layer = 0) const;   // the state played last; empty before any
    const std::string& PreviousState(int layer = 0) const;  // the state fading out; empty when none
    float TransitionDuration(int layer = 0) const;          // of the last cross-fade, normalised
    bool IsInTransition(int layer = 0) const;               // a cross-fade is still blending
    float TransitionWeight(int layer = 0) const;            // the current state's share: 0 to 1, 1 when none
    AnimatorStateInfo GetCurrentStateInfo(int layer = 0) const;
    int PlayCount() const { return m_playCount; }  // plays and cross-fades so far
    void SetFloat(const std::string& parameter, float value);
    float GetFloat(const std::string& parameter) const;  // 0 when never set
    float Speed() const { return m_speed; }              // 1 = as authored, 0 = frozen
    void SetSpeed(float speed) { m_speed = speed > 0 ? speed : 0; }

    void Advance(float seconds);  // moves every layer on and poses it; the engine calls it every frame

protected:
    void LateUpdate() override;  // after the game's Update, so this frame's plays are already in

private:
    struct State {
        std::string name;
        AnimatorStateMotion motion;
        PoseFunction pose;
    };
    struct Layer {
        std::vector<State> states;
        int current = -1;                         // index into states
        int previous = -1;                        // the state fading out, or -1
        float currentTime = 0, previousTime = 0;  // normalised
        float transition = 0;                     // normalised duration of the last cross-fade
        float fadeSeconds = 0, fadeElapsed = 0;   // the running cross-fade
        std::string currentName;                  // mirrors states[current].name for CurrentState
    };
    Layer* FindLayer(int layer);
    const Layer* FindLayer(int layer) const;
    static int FindState(const Layer& layer, const std::string& name);
    static void Pose(const State& state, float normalizedTime, float weight);

    std::map<int, Layer> m_layers;
    std::map<std::string, float> m_floats;
    int m_playCount = 0;
    float m_speed = 1;
};

}  // namespace engine
