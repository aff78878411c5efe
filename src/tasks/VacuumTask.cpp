/*
 * Shows one of two pimple layouts and clears it by suction, advancing every target under the tip
 * in the same frame. SetUp picks the layout from a stored counter before the base gathers targets.
 * OnUpdate then adds time to the targets, removes the finished ones and plays sound, pulses and
 * head reactions once for the whole group.
 */
#include "tasks/VacuumTask.h"

#include "audio/GameSounds.h"
#include "audio/TavAudioManager.h"
#include "data/UserData.h"
#include "gameplay/AcneEntity.h"
#include "gameplay/Character.h"
#include "gameplay/Head.h"
#include "gameplay/LevelEntity.h"

#include <engine/core/Random.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/core/Transform.h>
#include <engine/device/Haptics.h>
#include <engine/storage/PreferenceStore.h>

namespace {
void SetHeadState(LevelEntity* levelEntity, Head::STATE state) {
    if (!levelEntity || !levelEntity->m_character) return;
    if (Head* head = levelEntity->m_character->GetHead()) head->SetSate(state);
}
}  // namespace

void VacuumTask::SetUp(LevelEntity* levelEntity) {
    const int index = UserData::ReadCounter(VACUUM_INDEX_KEY);
    // Stored at set-up, not at completion, so a task that is set up again moves on to the next
    // layout even if it was left unfinished.
    engine::Prefs::SetInt(VACUUM_INDEX_KEY, index + 1);
    // In the alternating phase index 0 shows the first layout, 1 the second and 2 the first again;
    // after it each has an even chance.
    const bool firstLayout = index < ALTERNATING_TASKS ? index % 2 == 0 : engine::Random::Value() < 0.5f;
    if (m_acneHolder) m_acneHolder->Object().SetActive(firstLayout);
    if (m_acneHolder2) m_acneHolder2->Object().SetActive(!firstLayout);
    // The base collects only switched-on candidates, so the hidden layout offers none.
    TaskEntity::SetUp(levelEntity);
}

bool VacuumTask::OnUpdate(LevelEntity* levelEntity) {
    ToolEntity* tool = levelEntity ? levelEntity->GetCurrTool() : nullptr;
    const float dt = engine::Time::DeltaTime();
    bool underTip = false;
    const size_t targetsBefore = m_currList.size();
    if (tool) {
        // Going backward keeps the erase below harmless: removing entry 1 of 3 shifts only entry
        // 2, which has been handled already.
        for (size_t i = m_currList.size(); i-- > 0;) {
            AcneEntity* acne = m_currList[i];
            if (!tool->CheckTarget(acne)) continue;
            underTip = true;
            if (!acne->AddDelta(dt)) continue;
            acne->SetFinish();
            engine::Haptics::Pulse(engine::HapticType::Medium);
            m_currList.erase(m_currList.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // One pop a frame, however many targets went at once.
    if (m_currList.size() < targetsBefore) Tav::TavAudioManager::Play(Tav::SOUND_POP, 1, 0, false);

    if (underTip) {
        SetHeadState(levelEntity, Head::STATE::PAIN);
        if (Tav::SoundBeat(Tav::SUCTION_INTERVAL))
            Tav::TavAudioManager::Play(Tav::SOUND_SUCTION, 1, 0, false);
        m_stateTimer += dt;
        // The timer runs only while something is under the tip and restarts from 0 after each
        // pulse, so every new contact waits the full interval.
        if (m_stateTimer >= PULSE_TIME) {
            m_stateTimer = 0;
            engine::Haptics::Pulse(engine::HapticType::Light);
        }
        return false;
    }
    m_stateTimer = 0;
    // A ready tool with no target leaves the head state as it is.
    if (!tool || !tool->IsToolReady()) SetHeadState(levelEntity, Head::STATE::IDLE);
    return false;
}
