#pragma once
// The patient: the character the level tilts with the tool, the marker where nose effects play, its head,
// the scene component that points the level to it, and the scene's ambient light and fog.

#include "framework/TavOnValidate.h"

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/math/Math.h>

namespace engine {
class Animator;
class Transform;
}  // namespace engine

class Head;
class HeadManager;

// The patient of the level.
class CharacterEntity : public Tav::TavOnValidate {
public:
    static constexpr const char* FUN_ANIM = "FUN";  // head animation of the clean nose
    static constexpr float TRANSITION = 0.1f;       // normalised cross-fade into FUN_ANIM

    void SetUp();                                   // chooses the head skin of this level; not clean yet
    void EndGame();                                 // hides the nose zone
    void Clean();                                   // once: clean effect, clean nose, the face's "FUN"
    Head* GetHead() const { return m_head.Get(); }  // the face of the skin in use

    engine::Ref<engine::Animator> m_animator;     // body animator (scene-set)
    engine::Transform* m_headHolder = nullptr;    // parent of the head; the level turns it with the tool
    engine::Transform* m_noseEffectTM = nullptr;  // moved to the tool's tip every frame; effects play there
    engine::Ref<HeadManager> m_headManager;       // the head
    engine::Ref<Head> m_head;                     // the face of the skin in use, set at set-up
    bool m_isClean = false;                       // the clean look has been applied
};

// Points the level controller to the patient.
class CharacterHandler : public engine::Component {
public:
    engine::Ref<CharacterEntity> m_character;  // the patient (scene-set)
};

// Gives the scene its ambient light and linear fog, when it starts and again every frame.
class LevelAmbientColor : public engine::Component {
public:
    void Apply() const;  // writes the values into the render settings

    engine::Color m_ambientColor{1, 1, 1, 1};     // ambient sky colour
    float m_intensity = 1;                        // reflection intensity
    float m_fogNear = 0;                          // linear fog start distance
    float m_fogFar = 300;                         // linear fog end distance
    engine::Color m_fogCol{0.5f, 0.5f, 0.5f, 1};  // fog colour

protected:
    void Start() override;   // applies once before the first frame
    void Update() override;  // applies again, so tuning takes effect at once
};
