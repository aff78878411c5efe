/*
 * Picks a random set of targets at set-up, then each frame works on the one under the current tool
 * until it is finished and dropped from the list. SetUp must run first, since it fills m_currList,
 * which OnUpdate shrinks and the finished checks read. m_acneEntities keeps the whole choice for
 * the end-of-level frames. Spots taken are recorded in the level, so tasks set up with the same
 * level avoid each other's places.
 */
#include "gameplay/TaskEntity.h"

#include "audio/GameSounds.h"
#include "audio/TavAudioManager.h"
#include "gameplay/AcneEntity.h"
#include "gameplay/AcneMask.h"
#include "gameplay/LevelEntity.h"
#include "gameplay/Randomizer.h"

#include <engine/core/Random.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/device/Haptics.h>

#include <algorithm>

namespace {

int RandomShare(int candidateCount, float minShare, float maxShare) {
    const float n = static_cast<float>(candidateCount);
    return engine::Random::Range(static_cast<int>(minShare * n), static_cast<int>(maxShare * n));
}

bool Contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

int TaskEntity::GetTargetCount(ToolEntity::Tool type, int candidateCount) {
    switch (type) {
    case ToolEntity::Tool::Vacuum: return RandomShare(candidateCount, VACUUM_MIN_SHARE, VACUUM_MAX_SHARE);
    case ToolEntity::Tool::Strips: return RandomShare(candidateCount, STRIPS_MIN_SHARE, STRIPS_MAX_SHARE);
    case ToolEntity::Tool::Shavers: return RandomShare(candidateCount, SHAVERS_MIN_SHARE, SHAVERS_MAX_SHARE);
    // The count here follows the current map and ignores candidateCount; SetUp stops early when
    // the candidates run out.
    default: return Randomizer::GetAcneNumber(Randomizer::CURRENT);
    }
}

void TaskEntity::SetUp(LevelEntity* levelEntity) {
    m_levelOwned = levelEntity;
    if (m_acneMask) m_acneMask->Object().SetActive(false);

    m_acneEntities = Object().GetComponentsInChildren<AcneEntity>(false);
    for (AcneEntity* candidate : m_acneEntities) {
        candidate->SetUp();
        candidate->Object().SetActive(false);
    }

    const int count = GetTargetCount(m_type, static_cast<int>(m_acneEntities.size()));
    std::vector<AcneEntity*> working = m_acneEntities;
    std::vector<int> scratchFill;
    // Without a level the scratch list still keeps two targets of this task off one spot.
    std::vector<int>& posFillList = levelEntity ? levelEntity->m_posFillList : scratchFill;
    for (int placed = 0; placed < count && !working.empty(); ++placed) {
        const int k = static_cast<int>(working.size());
        const int start = engine::Random::Range(0, k);
        // The probe walks on from a random start and wraps; it gives up once every candidate left sits
        // on a spot another target already took, so broken scene data place fewer targets, never hang.
        int found = -1;
        for (int step = 0; step < k && found < 0; ++step) {
            const int index = (start + step) % k;
            if (!Contains(posFillList, working[index]->m_posIndex)) found = index;
        }
        if (found < 0) break;
        AcneEntity* chosen = working[found];
        posFillList.push_back(chosen->m_posIndex);
        chosen->Object().SetActive(true);
        working.erase(working.begin() + found);
        m_currList.push_back(chosen);
    }
    m_acneEntities = m_currList;
}

void TaskEntity::OnActivated(LevelEntity*) {}

bool TaskEntity::OnUpdate(LevelEntity* levelEntity) {
    ToolEntity* tool = levelEntity ? levelEntity->GetCurrTool() : nullptr;
    AcneEntity* hit = nullptr;
    if (tool) {
        // Searched from the back, so where several targets lie under the tool the one chosen last
        // wins.
        for (auto it = m_currList.rbegin(); it != m_currList.rend(); ++it) {
            if (tool->CheckTarget(*it)) {
                hit = *it;
                break;
            }
        }
    }
    if (!hit) {
        if (m_currAcne && m_currAcne->m_isSelected) m_currAcne->UnSelected();
        m_currAcne = nullptr;
        return false;
    }
    m_currAcne = hit;
    // The pulse is tied to the selection, so a target that is already selected gives none.
    if (!hit->m_isSelected) {
        hit->SetSelected();
        engine::Haptics::Pulse(engine::HapticType::Medium);
    }
    if (Tav::SoundBeat(Tav::SQUEEZE_INTERVAL)) Tav::TavAudioManager::Play(Tav::SOUND_SQUEEZE, 1, 0, false);
    if (!hit->AddDelta(engine::Time::DeltaTime())) return true;
    hit->SetFinish();
    Tav::TavAudioManager::Play(Tav::SOUND_POP, 1, 0, false);
    // The finished target leaves only m_currList; m_acneEntities still holds it, so UpdateEndGame
    // keeps reaching it.
    m_currList.erase(std::find(m_currList.begin(), m_currList.end(), hit));
    engine::Haptics::Pulse(engine::HapticType::Default);
    return true;
}

void TaskEntity::UpdateEndGame() {
    for (AcneEntity* acne : m_acneEntities) {
        if (acne) acne->UpdateHide();
    }
}

AcneEntity* TaskEntity::GetCurrAcne() { return m_currAcne; }

// Goes through the virtual IsEmpty, so an override there changes this and CanSkip too. A task that
// placed no target counts as finished at once.
bool TaskEntity::IsFinished() { return IsEmpty(); }

bool TaskEntity::IsEmpty() { return m_currList.empty(); }

bool TaskEntity::CanSkip() { return IsFinished(); }
