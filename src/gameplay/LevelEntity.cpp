/*
 * Plays one level's tasks in order and ties tool, task, camera and head together while it runs.
 * SetUp gathers the tasks from the head manager and activates the first; from then on OnUpdate
 * drives whatever m_currTask holds. Once that task is finished, NextTask drops it from m_tasks and
 * either reports that none is left, which ends the level as won, or starts a pause during which
 * m_currTask is empty. SetUp has to come before OnUpdate, since it fetches the character and tool
 * references.
 */
#include "gameplay/LevelEntity.h"

#include "framework/TavHelper.h"
#include "gameplay/AcneEntity.h"
#include "gameplay/CameraFollow.h"
#include "gameplay/Character.h"
#include "gameplay/Head.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Randomizer.h"
#include "gameplay/ResourcesManager.h"
#include "gameplay/TaskEntity.h"
#include "gameplay/ToolHandler.h"

#include <engine/core/Log.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/core/Transform.h>
#include <engine/device/Haptics.h>

#include <algorithm>

namespace {

constexpr float SLOW_EASE_GAIN = 0.1f;    // share of the clamped angle moved per frame, slow return
constexpr float SLOW_EASE_LIMIT = 0.25f;  // clamp of the angle before the gain, slow return
constexpr float FAST_EASE_GAIN = 0.25f;
constexpr float FAST_EASE_LIMIT = 1;

// The pore-strip part of a task is in strip mode; false when the task has none.
bool IsStripsModeOn(const TaskEntity* strips) { return strips && strips->IsStripsModeActivated(); }

}  // namespace

// The character is set up before its head is asked for tasks, and the tasks are set up before the
// first one is activated. Without a character or head manager the task list stays empty.
void LevelEntity::SetUp(LevelManager* levelManager) {
    m_levelManager = levelManager ? levelManager->RefAs<LevelManager>() : engine::Ref<LevelManager>();
    m_character.Reset();
    m_toolHandler.Reset();
    if (levelManager) {
        if (CharacterHandler* handler = levelManager->m_characterHandler.Get())
            m_character = handler->m_character;
        m_toolHandler = levelManager->m_toolHandler;
    }
    if (CharacterEntity* character = m_character.Get()) character->SetUp();

    const std::vector<ToolEntity::Tool> kinds =
        Randomizer::GetTasks(levelManager ? levelManager->m_rsManager.Get() : nullptr);
    m_tasks.clear();
    CharacterEntity* character = m_character.Get();
    if (HeadManager* head = character ? character->m_headManager.Get() : nullptr) {
        for (TaskEntity* task : head->SetUp(kinds)) m_tasks.push_back(task->RefAs<TaskEntity>());
    }
    // NextTask shortens m_tasks during play; this copy stays whole for UpdateEndGame.
    m_taskList = m_tasks;
    m_posFillList.clear();
    if (m_tasks.empty()) {
        engine::Log::Warning("LevelEntity",
                             "[LevelEntity] The head has no task object for this level's tools;"
                             " the level cannot start.");
    }

    for (const engine::Ref<TaskEntity>& task : m_tasks) {
        if (TaskEntity* live = task.Get()) live->SetUp(this);
    }
    // With no task m_currTask stays empty, so OnUpdate only eases the head and never reaches the
    // win.
    m_currTask = m_tasks.empty() ? engine::Ref<TaskEntity>() : m_tasks.front();
    if (m_currTask) ActivateCurrentTask();
}

void LevelEntity::StartGame() {}

void LevelEntity::ActivateCurrentTask() {
    TaskEntity* task = m_currTask.Get();
    if (!task) return;
    m_stripsTask = task->m_type == ToolEntity::Tool::Strips ? task : nullptr;
    // The controller goes first: its OnTaskActivate sets the tools up for this kind, so
    // OnActivated runs after the tool change.
    LevelManager* controller = m_levelManager ? m_levelManager.Get() : LevelManager::I;
    if (controller) controller->OnTaskActivate(task);
    task->OnActivated(this);
}

void LevelEntity::OnUpdate(LevelManager* levelManager) {
    if (!m_currTask) {
        EaseHeadToRest(false);
        return;
    }
    if (ToolHandler* tools = m_toolHandler.Get()) tools->OnUpdate();
    TaskEntity* task = m_currTask.Get();
    const bool working = task && task->OnUpdate(this);
    // The task is handed this level and could change m_currTask, so it is read again before the
    // steps below rely on it.
    task = m_currTask.Get();

    ToolEntity* tool = GetCurrTool();
    engine::Transform* marker = tool ? tool->GetToolMarker() : nullptr;
    CharacterEntity* character = m_character.Get();
    if (marker && character && character->m_noseEffectTM)
        character->m_noseEffectTM->SetPosition(marker->Position());

    const float dt = engine::Time::DeltaTime();
    CameraFollow* camera = levelManager ? levelManager->m_cameraHandler.Get() : nullptr;
    switch (task ? task->m_type : ToolEntity::Tool::None) {
    case ToolEntity::Tool::ThinSpin:
        if (working) {
            AcneEntity* acne = task->GetCurrAcne();
            const float progress = acne ? acne->m_currFactor : 0;
            if (tool) tool->OnActivating(progress);
            m_stateTimer += dt;
            if (camera) camera->m_fovOffset = -MAX_FOV_NARROWING * progress;
            // Restarting from zero drops the excess, so a frame gives at most one pulse: at 60
            // frames a second every frame pulses, at 120 every second one.
            if (m_stateTimer >= THIN_PIN_PULSE_TIME) {
                m_stateTimer = 0;
                engine::Haptics::Pulse(engine::HapticType::Medium);
            }
            // A finished task is retired further down in this same frame, so the idle branch would
            // not run for it to return the tool's progress to 0.
            if (task->IsFinished() && tool) tool->OnActivating(0);
        } else {
            if (camera) camera->m_fovOffset = 0;
            if (tool) tool->OnActivating(0);
            m_stateTimer = 0;
        }
        break;
    case ToolEntity::Tool::Vacuum:
        if (working) {
            m_stateTimer += dt;
            if (m_stateTimer >= VACUUM_PULSE_TIME) {
                m_stateTimer = 0;
                engine::Haptics::Pulse(engine::HapticType::Light);
            }
        }
        break;
    case ToolEntity::Tool::Strips:
        // Painting lasts only until the task enters strip mode; from then on the head also eases
        // to rest instead of following the tool.
        if (!IsStripsModeOn(m_stripsTask) && tool && tool->IsToolReady() && marker && levelManager) {
            if (MousePainter* painter = levelManager->m_mousePainter.Get())
                painter->PaintAt(marker->Position());
        }
        break;
    default: break;
    }

    if (task && task->IsFinished() && NextTask()) {
        if (LevelManager* controller = LevelManager::I ? LevelManager::I : levelManager)
            controller->EndGame(true);
    }

    // If a pause has just begun, m_currTask is already empty: the head takes one fast step here
    // and slow ones from the next frame on.
    if (m_currTask && !IsStripsModeOn(m_stripsTask)) {
        TiltHead();
    } else {
        EaseHeadToRest(true);
    }
}

// An offset of 0.2 gives 3 * 0.2 = 0.6, hence -6 degrees of pitch or 4.5 of yaw. Roll keeps its
// present value.
void LevelEntity::TiltHead() {
    CharacterEntity* character = m_character.Get();
    ToolEntity* tool = GetCurrTool();
    if (!character || !character->m_headHolder || !tool) return;
    engine::Transform& holder = *character->m_headHolder;
    const float x = engine::math::Clamp(TILT_GAIN * tool->GetXOffset(), -1.0f, 1.0f);
    const float y = engine::math::Clamp(TILT_GAIN * tool->GetYOffset(), -1.0f, 1.0f);
    holder.SetLocalEulerAngles(engine::Vector3(TILT_X * x, TILT_Y * y, holder.LocalEulerAngles().z));
}

void LevelEntity::EaseHeadToRest(bool fast) {
    CharacterEntity* character = m_character.Get();
    if (!character || !character->m_headHolder) return;
    engine::Transform& holder = *character->m_headHolder;
    const engine::Vector3 angles = holder.LocalEulerAngles();
    const float gain = fast ? FAST_EASE_GAIN : SLOW_EASE_GAIN;
    const float limit = fast ? FAST_EASE_LIMIT : SLOW_EASE_LIMIT;
    // The step below heads for zero by the angle's sign, so it needs signed angles: a plain 350
    // would sink through 180 instead of rising by 10.
    const float x = Tav::TavHelper::GetNegativeAngle(angles.x);
    const float y = Tav::TavHelper::GetNegativeAngle(angles.y);
    // From 8 degrees a fast step leads to 7.75 and a slow one to 7.975. Below the limit the step
    // shrinks with the angle, 0.4 going to 0.3 when fast, so the head never overshoots rest.
    holder.SetLocalEulerAngles(engine::Vector3(x + gain * engine::math::Clamp(-x, -limit, limit),
                                               y + gain * engine::math::Clamp(-y, -limit, limit), angles.z));
}

bool LevelEntity::NextTask() {
    TaskEntity* current = m_currTask.Get();
    auto found = std::find_if(m_tasks.begin(), m_tasks.end(), [current](const engine::Ref<TaskEntity>& task) {
        return task.Get() == current;
    });
    if (found != m_tasks.end()) m_tasks.erase(found);
    // After the last task m_currTask stays set and no pause starts; the caller ends the level
    // instead.
    if (m_tasks.empty()) return true;
    m_currTask.Reset();
    m_stripsTask = nullptr;
    StartSequence(PauseBetweenTasks());
    return false;
}

engine::Sequence LevelEntity::PauseBetweenTasks() {
    CharacterEntity* character = m_character.Get();
    if (HeadManager* head = character ? character->m_headManager.Get() : nullptr) head->FinishTask();
    co_await engine::Seconds(TASK_PAUSE);  // the tool is neither updated nor switched meanwhile
    if (m_tasks.empty()) co_return;
    m_currTask = m_tasks.front();
    ActivateCurrentTask();
}

// The controller calls this after a win only; after a loss it calls EaseHeadToRest directly,
// leaving the targets alone.
void LevelEntity::UpdateEndGame() {
    for (const engine::Ref<TaskEntity>& task : m_taskList) {
        if (TaskEntity* live = task.Get()) live->UpdateEndGame();
    }
    EaseHeadToRest(false);
}

// Once the game is finished the controller no longer calls OnUpdate, so nothing there moves the
// marker back to the tool.
void LevelEntity::EndGame() {
    CharacterEntity* character = m_character.Get();
    if (!character) return;
    engine::Transform* marker = character->m_noseEffectTM;
    if (marker) marker->Object().SetActive(false);
    character->EndGame();
    // Out of the way as well as off, so no nose effect can be seen at the tool's last spot.
    if (marker) marker->SetPosition(marker->Position() + engine::math::RIGHT * 10.0f);
}

ToolEntity::Tool LevelEntity::GetTool() const {
    const TaskEntity* task = m_currTask.Get();
    return task ? task->m_type : ToolEntity::Tool::None;
}

// Does not consult m_currTask, so during a pause it can still return the previous task's tool
// while GetTool already says None.
ToolEntity* LevelEntity::GetCurrTool() const {
    const ToolHandler* tools = m_toolHandler.Get();
    return tools ? tools->m_currTool : nullptr;
}
