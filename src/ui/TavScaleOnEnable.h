#pragma once
// Pops, flips and flip-books that restart whenever their object becomes active, and TavShake, a squash
// value its owner applies.

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/math/Math.h>
#include <engine/ui/Sprite.h>

#include <vector>

namespace engine {
class Image;
}
class CombineEffect;

// Pops its object from nothing to m_orgScale with a wobble.
class TavScaleOnEnable : public engine::Component {
public:
    float GetTimer() const { return m_timer; }
    void SetTimer(float t) { m_timer = t; }
    bool IsFnished() const { return m_timer >= 1; }
    void SetOrgScale(engine::Vector3 v) { m_orgScale = v; }  // the scale it pops to

    float m_scaleAmp = 0.4f;  // wobble amplitude
    float m_delayTimer = 0;   // seconds before the pop; negative: none
    float m_timer = 0;
    engine::Vector3 m_orgScale{0};  // zero: taken from the object when it becomes active
    float m_factor = 1;             // multiplies the pop

protected:
    void OnEnable() override;
    void Update() override;
};

// TavScaleOnEnable that never shrinks below a tenth; its target is the scale it was created with.
class TavScaleOnEnable2 : public engine::Component {
public:
    float GetTimer() const { return m_timer; }
    void SetTimer(float t) { m_timer = t; }
    bool IsFnished() const { return m_timer >= 1; }

    float m_scaleAmp = 0.4f;
    float m_delayTimer = 0;
    float m_timer = 0;
    engine::Vector3 m_orgScale{1};
    float m_factor = 1;

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
};

// A pop that runs on the fixed step, so it plays while the game clock is stopped.
class TavScaleOnEnableIgnoreTimeScale : public engine::Component {
public:
    float m_scaleAmp = 0.4f;
    float m_delayTimer = 0;
    engine::Ref<CombineEffect> m_effect;  // played once when the pop starts (optional)
    float m_timer = 0;
    engine::Vector3 m_orgScale{1};

protected:
    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;
};

// Flips its object in about the x axis (0.4 s at speed 1).
class TavRotateOnEnable : public engine::Component {
public:
    float m_delayTimer = 0;
    float m_timer = 0;
    float m_speedFactor = 1;

protected:
    void OnEnable() override;
    void Update() override;
};

// A flip-book of sprites on an image, looping or switching itself off after the last frame.
class TavSpriteAnimation : public engine::Component {
public:
    void ShowAnim();  // frame 0 now, and the object on

    engine::Ref<engine::Image> m_spriteRender;  // the image showing the frames; found on the object
    float m_timer = 0.1f;                       // seconds per frame
    bool m_loop = false;
    std::vector<engine::SpritePtr> m_list;  // the frames
    float m_time = 0;                       // countdown of the current frame
    int m_currentFrame = 0;

protected:
    void Awake() override;  // finds the image
    void OnEnable() override;
    void Update() override;
};

// A squash that fades out within a second; its owner applies the returned scale.
class TavShake {
public:
    static constexpr float SHAKE_MAGNITUBE = 0.5f;
    static constexpr float SHAKE_MAGNITUBE_LOSS = 0.5f;  // per second
    static constexpr float SHAKE_PERIOD = 0.6f;          // seconds

    void Shake(float lvl);       // starts a squash of strength lvl
    engine::Vector3 OnUpdate();  // this frame's scale; (1, 1, 1) once it has faded

    float m_timer = 0;
    float m_magnitube = 0;
    float m_lvlFactor = 0;
};
