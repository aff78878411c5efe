#pragma once
// One cleaning task of a level: one tool kind working on the targets it chose on the nose. While current it
// finds the target under the tool, lets it progress and finishes it.

#include "framework/PoolTemplate.h"
#include "gameplay/ToolEntity.h"

#include <engine/core/Component.h>

#include <vector>

namespace engine {
class MeshCollider;
class Transform;
}  // namespace engine

class AcneEntity;
class AcneMask;
class LevelEntity;

class TaskEntity : public engine::Component {
public:
    static constexpr float VACUUM_MIN_SHARE = 0.35f;   // of the candidates, lower end of a vacuum count
    static constexpr float VACUUM_MAX_SHARE = 0.5f;    // upper end, excluded
    static constexpr float STRIPS_MIN_SHARE = 0.25f;   // pore strips, lower end
    static constexpr float STRIPS_MAX_SHARE = 0.65f;   // upper end, excluded
    static constexpr float SHAVERS_MIN_SHARE = 0.55f;  // shaver, lower end
    static constexpr float SHAVERS_MAX_SHARE = 0.8f;   // upper end, excluded

    virtual void SetUp(LevelEntity* levelEntity);        // once per level: chooses and shows the targets
    virtual void OnActivated(LevelEntity* levelEntity);  // the task became current; the base does nothing
    virtual bool OnUpdate(LevelEntity* levelEntity);     // every frame while current; true while working
    virtual void UpdateEndGame();                        // every frame once the level has ended
    virtual AcneEntity* GetCurrAcne();                   // the target under the tool, or none
    virtual bool IsFinished();                           // the level retires the task once true
    virtual bool IsEmpty();                              // no chosen target is left
    virtual bool CanSkip();                              // the base: finished
    // The pore strip is being peeled: the level stops painting under the tool and lets the head rest.
    // Only the pore-strip task ever is; the base never.
    virtual bool IsStripsModeActivated() const { return false; }

    // How many targets a task of that kind shows when it has candidateCount candidates.
    static int GetTargetCount(ToolEntity::Tool type, int candidateCount);

    ToolEntity::Tool m_type = ToolEntity::Tool::None;  // the tool kind of this task; set by the scene
    std::vector<AcneEntity*> m_acneEntities;           // after set-up: the chosen targets, in choice order
    std::vector<AcneEntity*> m_currList;               // chosen targets not yet finished
    engine::MeshCollider* m_meshCollider = nullptr;    // the task's surface, for the pore strip
    engine::Transform* m_marker = nullptr;             // scene-set marker for the kinds
    AcneMask* m_acneMask = nullptr;                    // authoring aid, switched off at set-up
    Tav::PoolTemplate m_prefab;                        // template for the kinds
    engine::Transform* m_acneHolder = nullptr;         // parent of the targets
    float m_stateTimer = 0;                            // pacing of the kinds' own feedback, s
    LevelEntity* m_levelOwned = nullptr;               // the level, set at set-up
    AcneEntity* m_currAcne = nullptr;                  // the target under the tool, or none
};
