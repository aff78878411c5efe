#pragma once
// The patient's head: the animated face whose expression the tasks drive, the skins it can wear, and the
// head manager that owns the task objects, the dirty and clean nose looks and the clean effect.

#include "framework/TavOnValidate.h"
#include "gameplay/ToolEntity.h"

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/render/Texture.h>

#include <cstdint>
#include <vector>

namespace engine {
class Animator;
class MeshRenderer;
class SceneObject;
}  // namespace engine

class TaskEntity;
class CombineEffect;

// The face of one head skin; each state plays the face animation of the same name.
class Head : public engine::Component {
public:
    // The face's expression; each name is also the name of its face animation.
    enum class STATE : int32_t {
        INVALID = -1,
        IDLE = 0,
        TOOL_MOVING = 1,
        PAIN = 2,
        END_PAIN = 3,
        ANGRY = 4,
        FUN = 5,
        COUNT = 6
    };

    static constexpr float TRANSITION = 0.1f;  // normalised cross-fade of every face animation

    static const char* StateName(STATE s);  // the enumerator's name ("PAIN"); "INVALID" for other values

    // Changes the expression; a repeated request does not restart it, and END_PAIN falls back to IDLE at
    // once so it can play again.
    void SetSate(STATE s);
    bool IsState(STATE s) const { return m_state == s; }  // the expression last set

    engine::Ref<engine::Animator> m_animator;  // the face's animator (scene-set)
    STATE m_state = STATE::INVALID;            // no expression until the first request
};

// Shows one of the head's skins, chosen by the number of levels won.
class HeadSkinHandler : public engine::Component {
public:
    Head* SetUp();                                      // shows skin LAST_LEVEL mod count, hides the others
    Head* GetHead() const { return m_currHead.Get(); }  // the face of the skin in use

    std::vector<engine::Ref<engine::SceneObject>> m_skins;  // skin objects, each holding a Head (scene-set)
    engine::Ref<Head> m_currHead;                           // the face of the skin in use
};

// The head: its task objects, the nose looks, the clean effect and the skins.
class HeadManager : public Tav::TavOnValidate {
public:
    static constexpr const char* PAIN_ANIM = "PAIN";  // head animation of Pain()
    static constexpr const char* IDLE_ANIM = "IDLE";  // head animation of Idle()

    // Gathers the task objects and the skin handler under the head (inactive ones included) when the
    // scene has not set them.
    bool OnValidate() override;

    Head* SetUp();  // chooses and shows the skin of this level
    // The task objects of this level in the given order; kinds without one are skipped. The others are
    // switched off.
    std::vector<TaskEntity*> SetUp(const std::vector<ToolEntity::Tool>& tasks);
    TaskEntity* GetTask(ToolEntity::Tool tool) const;  // the first task object of that kind, or null
    void FinishTask();                                 // restarts the clean effect between two tasks
    void Clean();                                      // clean effect and clean nose texture
    void EndGame();                                    // hides the nose zone
    void Pain();                                       // head animator to "PAIN"
    void Idle();                                       // head animator to "IDLE"

    engine::Ref<engine::Animator> m_animator;              // head animator (scene-set)
    engine::Ref<engine::SceneObject> m_noseZone;           // optional overlay hidden at the end of the level
    std::vector<engine::Ref<TaskEntity>> m_tasks;          // every task object under the head
    engine::Ref<engine::MeshRenderer> m_noseMeshRenderer;  // the nose; its main texture turns clean
    engine::TexturePtr m_cleanNoseTex;                     // main texture of the clean nose
    engine::Ref<CombineEffect> m_cleanEffect;              // played when a task and when the level are done
    engine::Ref<HeadSkinHandler> m_skinHandler;            // the skins under the head
    bool m_isClean = false;                                // kept for the scene data; not read while playing
};
