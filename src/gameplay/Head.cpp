/*
 * Picks the face skin for the level, switches on the requested tasks and drives the head's
 * animations and clean look. OnValidate collects the tasks and the skin handler from the children,
 * and both SetUp overloads rely on those references. One overload returns the chosen face, the
 * other the tasks to play. Missing references are skipped, so a partly filled head still works
 * with what it has.
 */
#include "gameplay/Head.h"

#include "data/UserData.h"
#include "effects/CombineEffect.h"
#include "gameplay/TaskEntity.h"

#include <engine/core/SceneObject.h>
#include <engine/render/Animator.h>
#include <engine/render/Material.h>
#include <engine/render/Renderer.h>

#include <algorithm>

// The names are passed to the animator as animation names, so they must match its states exactly.
const char* Head::StateName(STATE s) {
    switch (s) {
    case STATE::IDLE: return "IDLE";
    case STATE::TOOL_MOVING: return "TOOL_MOVING";
    case STATE::PAIN: return "PAIN";
    case STATE::END_PAIN: return "END_PAIN";
    case STATE::ANGRY: return "ANGRY";
    case STATE::FUN: return "FUN";
    case STATE::COUNT: return "COUNT";
    default: return "INVALID";
    }
}

void Head::SetSate(STATE s) {
    // Repeating a request, for instance every frame, must not restart the cross-fade. After
    // END_PAIN the stored state is already IDLE, so a following IDLE request does nothing either.
    if (s == m_state) return;
    m_state = s;
    if (engine::Animator* animator = m_animator.Get()) animator->CrossFade(StateName(s), TRANSITION);
    // The pain ends at once, so the next pain, or another END_PAIN, plays without waiting for IDLE.
    if (s == STATE::END_PAIN) m_state = STATE::IDLE;
}

Head* HeadSkinHandler::SetUp() {
    // Cleared first, so an empty list or a chosen skin without a face returns null instead of the
    // previous level's face.
    m_currHead.Reset();
    const int count = static_cast<int>(m_skins.size());
    if (count == 0) return nullptr;
    // A stored negative level count still picks a skin rather than none.
    int chosen = UserData::GetLastLevel() % count;
    // The remainder keeps the sign of the count: with 3 skins, 7 gives 1, while -1 gives -1 and
    // becomes 2 here.
    if (chosen < 0) chosen += count;
    for (int i = 0; i < count; ++i) {
        engine::SceneObject* skin = m_skins[i].Get();
        if (!skin) continue;
        // Every skin goes off, and the chosen one comes back on below, which leaves at most one
        // visible.
        skin->SetActive(false);
        if (i != chosen) continue;
        // The face is looked up and stored while its skin is still off, before the skin is
        // switched on.
        Head* head = skin->GetComponentInChildren<Head>(true);
        m_currHead = head ? head->RefAs<Head>() : engine::Ref<Head>();
        skin->SetActive(true);
    }
    return m_currHead.Get();
}

bool HeadManager::OnValidate() {
    if (!TavOnValidate::OnValidate()) return false;
    // A list already filled on the scene is kept; the search only fills an empty one.
    if (m_tasks.empty()) {
        for (TaskEntity* task : Object().GetComponentsInChildren<TaskEntity>(true)) {
            m_tasks.push_back(task->RefAs<TaskEntity>());
        }
    }
    if (!m_skinHandler) {
        if (HeadSkinHandler* skins = Object().GetComponentInChildren<HeadSkinHandler>(true)) {
            m_skinHandler = skins->RefAs<HeadSkinHandler>();
        }
    }
    return true;
}

Head* HeadManager::SetUp() {
    HeadSkinHandler* skins = m_skinHandler.Get();
    return skins ? skins->SetUp() : nullptr;
}

// The result follows the order of the requested kinds, not that of m_tasks. A kind with no task is
// left out, and a kind requested twice appears twice.
std::vector<TaskEntity*> HeadManager::SetUp(const std::vector<ToolEntity::Tool>& tasks) {
    std::vector<TaskEntity*> result;
    for (ToolEntity::Tool kind : tasks) {
        if (TaskEntity* task = GetTask(kind)) result.push_back(task);
    }
    for (const engine::Ref<TaskEntity>& ref : m_tasks) {
        TaskEntity* task = ref.Get();
        if (!task) continue;
        // Tasks not requested are switched off here, including those left on by an earlier level.
        task->Object().SetActive(std::find(result.begin(), result.end(), task) != result.end());
    }
    return result;
}

TaskEntity* HeadManager::GetTask(ToolEntity::Tool tool) const {
    for (const engine::Ref<TaskEntity>& ref : m_tasks) {
        TaskEntity* task = ref.Get();
        // The first task of a kind wins; a second one of the same kind is never returned.
        if (task && task->m_type == tool) return task;
    }
    return nullptr;
}

void HeadManager::FinishTask() {
    CombineEffect* effect = m_cleanEffect.Get();
    if (!effect) return;
    // Stopped before playing, so finishing tasks in quick succession starts the effect afresh each
    // time.
    effect->Stop(false);
    effect->Play();
}

void HeadManager::Clean() {
    if (CombineEffect* effect = m_cleanEffect.Get()) effect->Play();
    if (engine::MeshRenderer* nose = m_noseMeshRenderer.Get()) {
        // The texture is changed on the renderer's material, and nothing here puts the old one
        // back.
        if (engine::MaterialPtr material = nose->GetMaterial()) material->SetMainTexture(m_cleanNoseTex);
    }
}

void HeadManager::EndGame() {
    if (engine::SceneObject* zone = m_noseZone.Get()) zone->SetActive(false);
}

// Unlike Head::SetSate this keeps no state, so each call starts the cross-fade again.
void HeadManager::Pain() {
    if (engine::Animator* animator = m_animator.Get()) animator->CrossFade(PAIN_ANIM, Head::TRANSITION);
}

void HeadManager::Idle() {
    if (engine::Animator* animator = m_animator.Get()) animator->CrossFade(IDLE_ANIM, Head::TRANSITION);
}
