#pragma once
// A hit area that lives in screen space (an interface object whose world x and y are pixels); it shrinks
// to look pressed while the tool is activating.

#include "gameplay/TargetEntity.h"

class ScreenTarget : public TargetEntity {
public:
    static constexpr float PRESSED_SCALE = 0.7f;  // share of the rest size while pressed
    static constexpr float SCALE_EASE = 0.5f;     // share of the remaining size difference closed per call

    void OnUpdate(bool isActivating) override;      // eases the centre's scale toward pressed or rest
    engine::Vector3 GetScreenPos() override;        // the centre's world x and y, z = 0
    engine::Vector3 GetRadiusScreenPos() override;  // the rim marker's world x and y, z = 0
    void ResetMe() final;                           // the base slot stays empty for screen areas
    virtual void ResetScreen();                     // the screen areas' own reset; nothing here

    engine::Vector3 m_orgScale{1};  // local scale of m_target when the area was created

protected:
    void Awake() override;  // captures the centre's rest scale
};
