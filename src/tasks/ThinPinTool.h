#pragma once
// The pin-like tool: follows the finger, keeps its tip on the nose by a ray cast, pushes its graphics in
// while the finger is down, and tells the tasks whether a target lies under its tip. The strip, vacuum
// and shaver tools are thin-pin tools with their own kind.

#include "gameplay/ToolEntity.h"

#include <engine/physics/LayerMask.h>

namespace engine {
class MeshCollider;
struct RaycastHit;
}  // namespace engine
class TargetEntity;

class ThinPinTool : public ToolEntity {
public:
    static constexpr float TIP_RAY_LENGTH = 10;       // length of the ray that finds the nose under the tip
    static constexpr float RETRACTED_DEPTH = -0.05f;  // graphics depth with the finger up
    static constexpr float PUSH_DEPTH = 0.001f;       // graphics depth at full action progress
    static constexpr float PUSH_RATE = 0.5f;          // depth change per second while the finger is down
    static constexpr float RETRACT_RATE = 0.75f;      // depth change per second while the finger is up
    static constexpr float SCAN_PULSE_DISTANCE =
        0.02f;  // finger travel between two light pulses, screen widths
    static constexpr float SHAVER_PULSE_TIME = 0.025f;  // time between two pulses of a held shaver, s

    void OnUpdate() override;                       // moves with the finger, finds the nose, pushes in
    bool CheckTarget(AcneEntity* target) override;  // ready and the target's centre is inside the tip area
    bool IsActivating() override;                   // the finger is down on the tool
    bool IsToolReady() override;                    // activating and the pin has come fully forward
    void ResetTarget() override;                    // resets the tip area and the finger
    void OnResetToDefault() override;               // eases the holder toward its rest spot
    float GetDisTravelled() override;               // m_scanTravelled
    engine::Transform* GetToolMarker() override;    // the tip area's centre
    void OnActivating(float p) override;            // the current target's progress; sets the push depth

    TargetEntity* m_targetHandler = nullptr;               // the tip area; its centre is the tool marker
    engine::Transform* m_thinPinHolder = nullptr;          // put on the nose surface under the tip each frame
    engine::Transform* m_thinPinHolderGraphics = nullptr;  // pin graphics; its local z is the push depth
    engine::MeshCollider* m_collider = nullptr;            // the pin's collider; not used by the code
    engine::LayerMask m_layerMask = engine::LayerMask::All();  // layers the tip's ray may hit (the nose)
    // Scene-set. On: the finger's step is taken through the current camera at the aim's depth, so the aim
    // moves on the screen exactly as far as the finger and the same way, whatever the camera's field of
    // view, pose or screen shape. Off: the holder moves one local unit per screen width.
    bool m_stepThroughCamera = false;

protected:
    void Awake() override;  // creates a screen touch control on the target marker's depth
    // Once the tool has slid fully in: the pin holder on the surface under the aim's screen point (the
    // ray's layers), pointing into it.
    void PlaceTipOnSurface();
    // Moves the holder by the finger's step (screen widths), so that the aim moves on the screen exactly as
    // the finger did. A step that would take the aim off the surface it works on keeps only the part that
    // stays on it, so the tool slides along the rim and comes back with the finger at once, instead of
    // waiting until the finger has undone everything it moved past the rim.
    void MoveHolder(engine::Vector3 dir);
    // The holder's local move for the finger's step (see m_stepThroughCamera). Through the camera of the
    // level's in-game view it is the step itself, since the level scales the holder's track for that view.
    engine::Vector3 HolderStep(engine::Vector3 dir) const;
    bool AimOnSurface() const;  // the ray through the aim's screen point meets the surface
    bool
    RaycastUnderAim(engine::RaycastHit& hit) const;  // that ray, on the tip's layers; hit filled on a hit
};
