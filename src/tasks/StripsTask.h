#pragma once
// The pore-strip task. First the player rubs the strip's glue over the nose and every blackhead under the
// tool or under painted glue sticks to the strip; then the peel mesh replaces the painted surface and the
// player pulls it off, and it slides away with every plug glued to it.

#include "gameplay/TaskEntity.h"
#include "input/FlipTouchControl.h"

#include <engine/core/Sequence.h>
#include <engine/math/Math.h>
#include <engine/render/Texture.h>

#include <vector>

namespace engine {
class DeformableMesh;
class MeshRenderer;
class PaintFluid;
class Transform;
}  // namespace engine

class Blackheads;

class StripsTask : public TaskEntity {
public:
    static constexpr float CHECK_TIME = 2;         // at most one read-back of the paint this often, s
    static constexpr float ALMOST_EMPTY_TIME = 6;  // painting with few plugs left until the rest stick, s
    static constexpr int ALMOST_EMPTY_COUNT = 2;   // that many plugs left or fewer count as few
    static constexpr float GLUE_ALPHA = 0.1f;      // painted alpha at a plug's uv that glues it
    static constexpr float PULSE_STEP = 0.01f;     // pull in screen widths between two medium pulses
    static constexpr float MAX_TILT = 10;          // degrees the peel leans toward the finger's side
    static constexpr float PEEL_REST_X = 0.4f;     // local x of the strip piece at no pull
    static constexpr float PEEL_GAIN = 1.25f;      // local x lost per local unit of pull
    static constexpr float HIDE_TUT_X = 0.25f;     // strip piece at or below this hides the hand
    static constexpr float PEEL_END_X = -0.4f;     // strip piece at or below this ends the peel
    static constexpr float RELEASED_X = 0.5f;      // the released strip piece eases back to this
    static constexpr float RELEASE_SPEED = 1.5f;   // local units per second of that easing
    static constexpr float SLIDE_OFF_X = -1;       // the ending strip slides until it passes this
    static constexpr float SLIDE_OFF_SPEED = 4;    // local units per second of the slide

    void SetUp(LevelEntity* levelEntity) override;     // the base, peel off, plugs glued to the strip
    bool OnUpdate(LevelEntity* levelEntity) override;  // painting, then peeling; always false
    bool IsFinished() override;                        // every plug stuck and the peel mesh off
    bool CanSkip() override;                           // finished

    void ActivateStripMode();                     // once: the peel mesh replaces the painted surface
    bool IsStripsModeActivated() const override;  // the peel phase has begun; the level stops painting
    void RefreshReadTexture();                    // copies the paint texture into m_readTexture
    float GetPercentage() const;                  // share of the chosen plugs that has stuck
    engine::Vector3 Getfff() const;               // right axis of the peel effect
    engine::Sequence OnEndFlip();                 // the strip slides off and takes the stuck plugs along

    engine::Transform* m_flipEffectTM = nullptr;          // peel effect; its first child slides (scene-set)
    engine::MeshRenderer* m_flipMeshRenderer = nullptr;   // the peel mesh of strip mode (scene-set)
    engine::MeshRenderer* m_paintMeshRenderer = nullptr;  // the painted surface (scene-set)
    engine::DeformableMesh* m_megaModify = nullptr;       // the strip the plugs ride on (scene-set)
    FlipTouchControl m_flipControl;                       // reads the peel gesture
    bool m_isStripsModeActivated = false;                 // false while painting
    std::vector<Blackheads*> m_blackheads;                // the chosen plugs, in list order
    engine::TexturePtr m_readTexture;                     // CPU copy of the paint; made on first refresh
    float m_percentage = 0;                               // share of plugs not yet stuck
    engine::PaintFluid* m_heightFluid = nullptr;          // gives the read-back size (scene-set)
    float m_timeSinceAlmostEmpty = 0;                     // last time painting was off or many were left
    bool m_isStripsEnd = false;                           // the peel went far enough; input is ignored
    engine::Vector3 m_screenDir{0};                       // screen direction of the pull, from touch-down
    engine::Vector3 m_orgRot{0};                          // peel effect's local angles after touch-down
    float m_timeSinceChecked = 0;                         // game time of the last refresh
    engine::Vector3 m_oldDir{0};                          // pull in screen widths at the last pulse

protected:
    void OnDestroy() override;  // drops the read-back copy

private:
    void AttachToStrip(Blackheads& blackhead);      // glues its plug to the strip without turning it
    void UpdatePainting(LevelEntity* levelEntity);  // one frame of the glue phase
    void UpdatePeel();                              // one frame of the peel phase
    engine::Transform* StripPiece() const;          // first child of the peel effect, or null
};
