#pragma once
// The level itself: composes this level's tasks, plays them one after the other with a pause between two,
// updates the current task and tool every frame, gives the player's actions their pulses and camera
// feedback, tilts the patient's head with the tool and detects the end of the last task.

#include "framework/TavOnValidate.h"
#include "gameplay/ToolEntity.h"

#include <engine/core/Ref.h>
#include <engine/math/Math.h>

#include <vector>

class LevelManager;
class TaskEntity;
class ToolHandler;
class CharacterEntity;

class LevelEntity : public Tav::TavOnValidate {
public:
    static constexpr float TASK_PAUSE = 1.25f;           // between two tasks, s
    static constexpr float THIN_PIN_PULSE_TIME = 0.01f;  // at most one medium pulse this often, s
    static constexpr float VACUUM_PULSE_TIME = 0.015f;   // at most one light pulse this often, s
    static constexpr float MAX_FOV_NARROWING = 7;        // degrees, at a target's full progress
    static constexpr float TILT_X = -10;                 // head pitch at full tool x offset, degrees
    static constexpr float TILT_Y = 7.5f;                // head yaw at full tool y offset, degrees
    static constexpr float TILT_GAIN = 3;                // tool offset that tilts fully: 1 / 3

    virtual void SetUp(LevelManager* levelManager);     // composes the tasks and activates the first
    virtual void OnUpdate(LevelManager* levelManager);  // one frame of play
    virtual void StartGame();                           // play begins; nothing to do for the level itself

    void UpdateEndGame();  // one frame after the end: finished targets shrink, the head eases back
    void EndGame();        // the nose-effect marker goes away; the character ends
    bool NextTask();       // retires the current task; true when it was the last
    ToolEntity::Tool GetTool() const;  // kind of the current task; None when there is none
    ToolEntity* GetCurrTool() const;   // the tool owner's current tool, or null

    // One step of the head's return to rest: the slow one moves each angle at most 0.025 degrees, the fast
    // one at most 0.25.
    void EaseHeadToRest(bool fast);

    engine::Ref<CharacterEntity> m_character;         // the patient, from the controller
    std::vector<engine::Ref<TaskEntity>> m_tasks;     // tasks still to do; the current one first
    std::vector<engine::Ref<TaskEntity>> m_taskList;  // every task of this level
    engine::Ref<ToolHandler> m_toolHandler;           // from the controller
    engine::Ref<TaskEntity> m_currTask;               // the task being played; none during a pause
    TaskEntity* m_stripsTask = nullptr;               // the current task when it is the pore strip, or none
    float m_stateTimer = 0;                           // paces the haptic pulses, s
    std::vector<int> m_posFillList;                   // target position indices taken by any task

private:
    void ActivateCurrentTask();            // the task's tool, the painter, then the task itself
    engine::Sequence PauseBetweenTasks();  // clean effect, the pause, then the next task
    void TiltHead();                       // the head follows the tool's holder offset

    engine::Ref<LevelManager> m_levelManager;  // the controller that set this level up
};
