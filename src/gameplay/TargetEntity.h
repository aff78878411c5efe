#pragma once
// A circular hit area given by a centre and a rim marker: measures itself in screen pixels and tells
// whether a tool's tip lies within it in the area's own frame.

#include <engine/core/Component.h>
#include <engine/math/Math.h>

namespace engine {
class Transform;
}  // namespace engine

class TargetEntity : public engine::Component {
public:
    static constexpr float MAX_TIP_HEIGHT = 0.02f;  // a tip this far in front of the area's plane is outside

    virtual void OnUpdate(bool isActivating);      // per-frame hook of the derived areas
    virtual engine::Vector3 GetScreenPos();        // screen pixels of the centre, z = 0
    virtual engine::Vector3 GetRadiusScreenPos();  // screen pixels of the rim marker, z = 0
    virtual float GetRadius();                     // screen distance from centre to rim
    virtual float GetLocalRadius();                // length of the rim marker's local position
    virtual void ResetMe();                        // the base does nothing

    float GetDistanceTo(engine::Vector3 screenPos);  // screen distance from the centre
    bool ToolContains(const engine::Transform* tm);  // tm's world position lies within the area

    engine::Transform* m_target = nullptr;        // centre of the area
    engine::Transform* m_RadiusMarker = nullptr;  // a point on the rim, a child of m_target
};
