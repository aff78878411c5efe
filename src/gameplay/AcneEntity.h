#pragma once
// Base of every removable thing on the nose (pimples, bumps, blackheads, hairs): removal progress, the
// selected flag, the finish effect, the "after" object shown once removed and its shrink after the level.

#include <engine/core/Component.h>
#include <engine/math/Math.h>

namespace engine {
class SceneObject;
}  // namespace engine

class CombineEffect;

class AcneEntity : public engine::Component {
public:
    static constexpr float SPEED_FACTOR = 0.5f;       // progress per second of contact: removed after 2 s
    static constexpr float HIDE_MIN_DELAY = 0.15f;    // earliest start of the after-level shrink, s
    static constexpr float HIDE_DELAY_RANGE = 0.35f;  // random extra delay of that start, s

    virtual void SetUp();                // once per level: progress 0, not selected, after-object off
    virtual void SetSelected();          // the task treats this target as the one under the tool
    virtual void UnSelected();           // the tool has left every target
    virtual bool AddDelta(float delta);  // progress += speed × delta, clamped; true once it reached 1
    virtual float GetSpeedFactor();      // progress per second of contact
    virtual void SetFinish();            // removal: finish effect in place, after-object on
    virtual engine::Vector3 GetDir();    // forward direction in world space

    bool IsSelected() const { return m_isSelected; }      // the task's target under the tool
    float GetCurrFactor() const { return m_currFactor; }  // removal progress, 0 to 1
    engine::Vector3 GetPos() const;                       // world position
    engine::Vector3 GetScreenPos() const;                 // screen pixels of the world position, z = 0
    void UpdateHide();                                    // one frame of the shrink after the level has ended
    void SetPosIndex(int posIndex) { m_posIndex = posIndex; }  // the spot on the nose
    int GetPosIndex() const { return m_posIndex; }             // the spot on the nose
    bool IsSamePosIndex(const AcneEntity* other) const;        // both sit on the same spot of the nose

    float m_currFactor = 0;                     // removal progress, always within [0, 1]
    CombineEffect* m_finishEffect = nullptr;    // played at removal, when set
    engine::SceneObject* m_finalObj = nullptr;  // shown at removal (the emptied pore), when set
    bool m_isSelected = false;                  // the task's target under the tool
    int m_posIndex = -1;                        // the spot on the nose; one target per spot and level
    float m_hideTimer = -1;                     // game time when the shrink starts; -1 before its first step
    engine::Vector3 m_finalOrgScale{1};         // local scale of m_finalObj when the shrink began
};
