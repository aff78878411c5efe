#pragma once
// Small layout rules of the interface: sprite aspect fitting, a list that widens with its content, a
// nine-slice sprite made at start, snap-list items, a circular-list marker and a bending scroll.

#include "ui/UIPage.h"

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/math/Math.h>
#include <engine/ui/Sprite.h>

namespace engine {
class DeformableMesh;
class Image;
class RectTransform;
class Transform;
}  // namespace engine

// Keeps a sprite's aspect ratio inside the square of the remembered scale.
class UIFixedSize : public engine::Component {
public:
    void Fit();  // refits when the displayed sprite changed since the last fit

    engine::Ref<engine::Image> m_image;
    engine::Ref<engine::RectTransform> m_transform;
    engine::Vector3 m_vOrgScale{1};
    engine::SpritePtr m_overrideSprite;  // the sprite last fitted

protected:
    void Awake() override;     // remembers the image, rectangle, scale and sprite
    void OnEnable() override;  // Fit
};

// Widens its rectangle to the list content, never below m_fXMinSize.
class UIListAutoResize : public engine::Component {
public:
    engine::Ref<engine::RectTransform> m_holderList;  // the list content
    engine::Ref<engine::RectTransform> m_rect;        // its own rectangle
    float m_fXMinSize = 450;
    float m_fItemSize = 0;
    float m_fExtra = 0;

protected:
    void Awake() override;
    void Update() override;
};

// Turns its image's sprite into a centred nine-slice sprite with m_border, once.
class UIScalable : public engine::Component {
public:
    engine::Vector4 m_border{0};  // left, bottom, right, top
    bool m_started = false;

protected:
    void Update() override;
};

// An item of a snapping list: scaled by the list, timed while it is the current item.
class UISnapItem : public PreSet {
public:
    void SetUp(bool editor) override;  // finds its rectangle and transform
    float GetTimeSinceSelected() const { return m_timeSinceSelected; }

    int m_nID = -1;
    engine::Ref<engine::RectTransform> m_rectTM;
    engine::Transform* m_TM = nullptr;
    bool m_isCurrItem = false;
    float m_scaleFactor = 1;
    engine::Vector3 m_orgScale{1};
    float m_timeSinceSelected = 0;

protected:
    void Awake() override;
    void Update() override;
};

// Marks an item of a circular scroll list.
class UICirScrollItem : public engine::Component {};

// Moves the two bends of a deformable mesh around pos and the object along x.
class Scroll : public engine::Component {
public:
    float pos = 0;
    float gap = 0.5f;
    engine::Vector3 wpos{0};
    engine::Ref<engine::DeformableMesh> bends;  // its first two bends are moved

protected:
    void Awake() override;  // finds the deformable mesh on the object
    void Update() override;
};
