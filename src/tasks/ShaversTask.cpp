/*
 * Removes the targets the tool touches in this frame, with one haptic pulse per cut, and plays the
 * shaving sound on a beat while the tool is ready. Without a ready tool the head goes back to
 * idle.
 */
#include "tasks/ShaversTask.h"

#include "audio/GameSounds.h"
#include "audio/TavAudioManager.h"
#include "gameplay/AcneEntity.h"
#include "gameplay/Character.h"
#include "gameplay/Head.h"
#include "gameplay/LevelEntity.h"

#include <engine/device/Haptics.h>

bool ShaversTask::OnUpdate(LevelEntity* levelEntity) {
    ToolEntity* tool = levelEntity ? levelEntity->GetCurrTool() : nullptr;
    if (tool) {
        // Walks from the end, so erasing entry i shifts only entries already visited. Testing
        // before the decrement also keeps the unsigned index from wrapping on an empty list.
        for (size_t i = m_currList.size(); i-- > 0;) {
            AcneEntity* acne = m_currList[i];
            if (!tool->CheckTarget(acne)) continue;
            acne->SetFinish();
            engine::Haptics::Pulse(engine::HapticType::Medium);
            m_currList.erase(m_currList.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (tool && tool->IsToolReady() && Tav::SoundBeat(Tav::SHAVE_INTERVAL))
        Tav::TavAudioManager::Play(Tav::SOUND_SHAVE, 1, 0, false);
    // While the shaver is ready and held, the tool itself shows the face moving with it.
    if (!tool || !tool->IsToolReady()) {
        if (levelEntity && levelEntity->m_character) {
            if (Head* head = levelEntity->m_character->GetHead()) head->SetSate(Head::STATE::IDLE);
        }
    }
    return false;
}
