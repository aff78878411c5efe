#pragma once
// The task objects of the pore strip, the tweezers and the shaver in the level scene, each with its
// candidate targets on the spots of the nose.

namespace engine {
class Transform;
}
class MousePainter;
class ShaversTask;
class StripsTask;
class TweezersTask;

inline constexpr float PLUG_LENGTH = 0.012f;  // a long plug's free end sticks out this far from the skin

// The strip task, its paint surface over the nose with the painter that paints it, and the peel rig.
struct StripsRig {
    StripsTask* task = nullptr;
    MousePainter* painter = nullptr;
};

StripsRig BuildStripsTask(engine::Transform* head, engine::Transform* nose);
TweezersTask* BuildTweezersTask(engine::Transform* head, engine::Transform* nose);
ShaversTask* BuildShaversTask(engine::Transform* head, engine::Transform* nose);
