/*
 * Works through a list of pimples by adding hold time to whichever one the current tool reports
 * under its tip. Each update looks for a target first, then either lets go of the previous one or
 * selects the new one and advances it. A finished pimple leaves m_currList, so later searches no
 * longer offer it. The patient's head state follows along: idle, in pain, or relieved at the end.
 */
#include "tasks/ThinPinTask.h"

#include "audio/GameSounds.h"
#include "audio/TavAudioManager.h"
#include "effects/CombineEffect.h"
#include "gameplay/AcneEntity.h"
#include "gameplay/CameraFollow.h"
#include "gameplay/Character.h"
#include "gameplay/Head.h"
#include "gameplay/LevelEntity.h"
#include "gameplay/LevelManager.h"

#include <engine/core/Time.h>
#include <engine/core/Transform.h>
#include <engine/device/Haptics.h>

#include <algorithm>

namespace {
void SetHeadState(LevelEntity* levelEntity, Head::STATE state) {
    if (!levelEntity || !levelEntity->m_character) return;
    if (Head* head = levelEntity->m_character->GetHead()) head->SetSate(state);
}
}  // namespace

void ThinPinTask::SetUp(LevelEntity* levelEntity) { TaskEntity::SetUp(levelEntity); }

AcneEntity* ThinPinTask::GetCurrAcne() { return m_currAcne; }

bool ThinPinTask::OnUpdate(LevelEntity* levelEntity) {
    ToolEntity* tool = levelEntity ? levelEntity->GetCurrTool() : nullptr;
    AcneEntity* found = nullptr;
    if (tool) {
        // Searched from the back, so where several pimples lie under the tip the one latest in the
        // list wins.
        for (auto it = m_currList.rbegin(); it != m_currList.rend(); ++it) {
            if (tool->CheckTarget(*it)) {
                found = *it;
                break;
            }
        }
    }

    if (!found) {
        if (m_currAcne) {
            SetHeadState(levelEntity, Head::STATE::IDLE);
            if (m_currAcne->m_isSelected) m_currAcne->UnSelected();
            m_currAcne = nullptr;
        }
        return false;
    }

    m_currAcne = found;
    // The medium pulse marks the moment of selection only; a pimple that is still selected is held
    // without repeating it.
    if (!found->m_isSelected) {
        found->SetSelected();
        engine::Haptics::Pulse(engine::HapticType::Medium);
    }
    SetHeadState(levelEntity, Head::STATE::PAIN);
    if (Tav::SoundBeat(Tav::SQUEEZE_INTERVAL)) Tav::TavAudioManager::Play(Tav::SOUND_SQUEEZE, 1, 0, false);
    // Progress grows by frame time, so the hold lasts equally long at any frame rate. Everything
    // below runs only in the frame in which AddDelta reports completion.
    if (!found->AddDelta(engine::Time::DeltaTime())) return true;

    found->SetFinish();
    Tav::TavAudioManager::Play(Tav::SOUND_POP, 1, 0, false);
    if (m_acneFinishEffect) {
        engine::Transform& targetTransform = found->GetTransform();
        m_acneFinishEffect->Play(engine::Vector3(0), &targetTransform);
        m_acneFinishEffect->GetTransform().SetRotation(targetTransform.Rotation());
    }
    m_currList.erase(std::remove(m_currList.begin(), m_currList.end(), found), m_currList.end());
    engine::Haptics::Pulse(engine::HapticType::Default);
    if (LevelManager::I && LevelManager::I->m_cameraHandler) LevelManager::I->m_cameraHandler->Shake();
    SetHeadState(levelEntity, Head::STATE::END_PAIN);
    return true;
}
