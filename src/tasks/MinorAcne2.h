#pragma once
// The small pimple driven by the animation parameter "Blend" instead of a moving part; at removal its
// holder too becomes a loose piece.

#include "tasks/MinorAcne.h"

namespace engine {
class Animator;
}  // namespace engine

class MinorAcne2 : public MinorAcne {
public:
    static constexpr const char* BLEND_PARAM = "Blend";    // the animator's float parameter
    static constexpr float BLEND_START = 0.2f;             // "Blend" of an untouched pimple
    static constexpr float BLEND_RANGE = 0.8f;             // added at full progress
    static constexpr float HOLDER_RADIUS = 0.005f;         // capsule of the loose holder
    static constexpr float HOLDER_HEIGHT = 0.03f;          // end to end
    static constexpr float HOLDER_CENTER_Z = 0.02578515f;  // its centre along local z

    void SetUp() override;         // the base set-up, then "Blend" at its start
    void UpdateHeight() override;  // "Blend" follows the progress
    void SetFinish() override;     // the small pimple's removal, then the holder is handed to the stick

    engine::Animator* m_animator = nullptr;  // carries "Blend"
};
