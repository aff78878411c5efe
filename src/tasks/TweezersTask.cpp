/*
 * Lets the tweezers grab one long plug and pull it until it has stretched far enough to come out.
 * An update is either holding or searching: with a plug held it measures the stretch and ends in
 * PullOut or Release, otherwise it looks for a plug under the tips and hinges its end to the tool.
 * OnActivated has to find the tweezers first, since updates do nothing without them. The held plug
 * is kept in both m_currLongBlackheads and m_currAcne, which are set and cleared together.
 */
#include "tasks/TweezersTask.h"

#include "audio/GameSounds.h"
#include "audio/TavAudioManager.h"
#include "effects/CombineEffect.h"
#include "gameplay/CameraFollow.h"
#include "gameplay/Character.h"
#include "gameplay/Head.h"
#include "gameplay/LevelEntity.h"
#include "gameplay/LevelManager.h"
#include "tasks/LongBlackheads.h"
#include "tasks/TweezersTool.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/device/Haptics.h>
#include <engine/physics/Rigidbody.h>

#include <algorithm>

namespace {
void SetHeadState(LevelEntity* levelEntity, Head::STATE state) {
    if (!levelEntity || !levelEntity->m_character) return;
    if (Head* head = levelEntity->m_character->GetHead()) head->SetSate(state);
}
}  // namespace

void TweezersTask::SetUp(LevelEntity* levelEntity) {
    // The base has to run first, because the plugs are picked out of the m_currList it leaves.
    TaskEntity::SetUp(levelEntity);
    m_longBlackheads.clear();
    for (AcneEntity* acne : m_currList) {
        if (auto* plug = acne ? acne->GetComponent<LongBlackheads>() : nullptr)
            m_longBlackheads.push_back(plug);
    }
}

void TweezersTask::OnActivated(LevelEntity* levelEntity) {
    ToolEntity* tool = levelEntity ? levelEntity->GetCurrTool() : nullptr;
    // Stays null when the level's tool is of another kind, and OnUpdate then returns at once.
    m_currTool = tool ? tool->GetComponent<TweezersTool>() : nullptr;
}

AcneEntity* TweezersTask::GetCurrAcne() { return m_currLongBlackheads; }

bool TweezersTask::OnUpdate(LevelEntity* levelEntity) {
    if (!m_currTool) return false;

    if (m_currLongBlackheads) {
        if (!m_currTool->IsActivating()) {
            Release(levelEntity);
            return false;
        }
        const engine::Rigidbody* end = m_currLongBlackheads->m_endRgBody;
        // Stretch is the distance from the plug's free end, which the hinge carries, to the plug
        // itself. A plug without an end body measures 0 and so never reaches the pull-out length.
        const float len = end ? glm::distance(end->Position(), m_currLongBlackheads->GetPos()) : 0;
        SetHeadState(levelEntity, Head::STATE::PAIN);
        if (Tav::SoundBeat(Tav::SQUEEZE_INTERVAL))
            Tav::TavAudioManager::Play(Tav::SOUND_SQUEEZE, 1, 0, false);
        // Only new stretch pulses. After a pulse at 0.05 the next comes at 0.055, and easing back
        // to 0.03 and out again stays silent until then.
        if (len - m_oldLen >= PULSE_STRETCH) {
            engine::Haptics::Pulse(engine::HapticType::Medium);
            m_oldLen = len;
        }
        if (len >= PULL_OUT_LENGTH) PullOut(levelEntity);
        return false;
    }

    ToolEntity* levelTool = levelEntity ? levelEntity->GetCurrTool() : nullptr;
    AcneEntity* found = nullptr;
    for (auto it = m_currList.rbegin(); it != m_currList.rend(); ++it) {
        if (m_currTool->CheckTarget(*it)) {
            found = *it;
            break;
        }
        const bool ready = levelTool && levelTool->IsToolReady();
        SetHeadState(levelEntity, ready ? Head::STATE::TOOL_MOVING : Head::STATE::IDLE);
    }
    // Only a long plug can be pulled; any other target under the tips is left alone.
    LongBlackheads* plug = found ? found->GetComponent<LongBlackheads>() : nullptr;
    if (!plug) return false;

    m_currLongBlackheads = plug;
    m_currAcne = plug;
    // A plug that is already selected is taken as held without a second hinge, pulse or closing of
    // the tips.
    if (plug->IsSelected()) return true;
    m_oldLen = 0;
    plug->SetSelected();
    m_currTool->AddJoint(plug->m_endRgBody);
    engine::Haptics::Pulse(engine::HapticType::Medium);
    m_currTool->OnStarted();
    return true;
}

void TweezersTask::PullOut(LevelEntity* levelEntity) {
    // Kept in a local because the member is cleared before the steps are done.
    LongBlackheads* plug = m_currLongBlackheads;
    plug->SetFinish();
    Tav::TavAudioManager::Play(Tav::SOUND_POP, 1, 0, false);
    if (m_acneFinishEffect) {
        engine::Transform& plugTransform = plug->GetTransform();
        // One effect serves all the plugs, so it is stopped before it plays at the next one.
        m_acneFinishEffect->Stop(false);
        m_acneFinishEffect->Play(engine::Vector3(0), &plugTransform);
        m_acneFinishEffect->GetTransform().SetRotation(plugTransform.Rotation());
    }
    m_currList.erase(std::remove(m_currList.begin(), m_currList.end(), plug), m_currList.end());
    m_currLongBlackheads = nullptr;
    m_currAcne = nullptr;
    engine::Haptics::Pulse(engine::HapticType::Default);
    m_currTool->DestroyJoint();
    m_currTool->OnStopped();
    m_currTool->ResetTouch();
    if (LevelManager::I && LevelManager::I->m_cameraHandler) LevelManager::I->m_cameraHandler->Shake();
    SetHeadState(levelEntity, Head::STATE::END_PAIN);
}

// Needs a held plug and a tool, which OnUpdate has checked. The plug stays in m_currList and can
// be grabbed again, with its pulse stretch counted from 0.
void TweezersTask::Release(LevelEntity* levelEntity) {
    if (m_currLongBlackheads->IsSelected()) m_currLongBlackheads->UnSelected();
    m_currTool->DestroyJoint();
    m_currTool->OnStopped();
    m_currAcne = nullptr;
    m_currLongBlackheads = nullptr;
    SetHeadState(levelEntity, Head::STATE::IDLE);
}
