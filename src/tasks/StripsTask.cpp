/*
 * Glues plugs to a strip while the player paints, then lets a drag pull the strip off. SetUp ties
 * the plugs to the deformable strip and keeps the full set in m_blackheads, while m_currList
 * shrinks as plugs stick. OnUpdate runs UpdatePainting until ActivateStripMode swaps the surfaces,
 * then UpdatePeel until the piece is pulled far enough. OnEndFlip finishes over several frames,
 * and switching the peel mesh off there is what lets IsFinished become true.
 */
#include "tasks/StripsTask.h"

#include "audio/GameSounds.h"
#include "audio/TavAudioManager.h"
#include "framework/TavHelper.h"
#include "framework/TavMath.h"
#include "gameplay/Character.h"
#include "gameplay/Head.h"
#include "gameplay/LevelEntity.h"
#include "gameplay/LevelManager.h"
#include "tasks/Blackheads.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/core/Transform.h>
#include <engine/deform/DeformAttach.h>
#include <engine/deform/DeformableMesh.h>
#include <engine/device/Haptics.h>
#include <engine/paint/TexturePainter.h>
#include <engine/physics/Collider.h>
#include <engine/render/Material.h>
#include <engine/render/PaintFluid.h>
#include <engine/render/Renderer.h>

#include <algorithm>

namespace {

constexpr int DEFAULT_READ_SIZE = 256;      // read-back size when the scene gave no fluid effect
constexpr float PULL_LINE_LENGTH = 100000;  // pixels: the pull line is a segment that no finger leaves

Head* HeadOf(LevelEntity* levelEntity) {
    // Without a level from the caller, the level manager's current one is used; if there is none
    // either, the head state is left alone.
    if (!levelEntity) levelEntity = LevelManager::I ? LevelManager::I->m_level.Get() : nullptr;
    CharacterEntity* character = levelEntity ? levelEntity->m_character.Get() : nullptr;
    return character ? character->GetHead() : nullptr;
}

void SetHeadState(LevelEntity* levelEntity, Head::STATE state) {
    if (Head* head = HeadOf(levelEntity)) head->SetSate(state);
}

void SetObjectActive(engine::Component* component, bool active) {
    if (component) component->Object().SetActive(active);
}

}  // namespace

void StripsTask::SetUp(LevelEntity* levelEntity) {
    TaskEntity::SetUp(levelEntity);
    if (m_flipEffectTM) m_flipEffectTM->Object().SetActive(false);
    SetObjectActive(m_flipMeshRenderer, false);
    m_isStripsEnd = false;
    // Painting starts now: the few-plugs-left wait counts from here, never from an earlier level's clock.
    m_timeSinceAlmostEmpty = engine::Time::GameTime();

    m_blackheads.clear();
    for (AcneEntity* target : m_currList) {
        if (Blackheads* blackhead = target ? target->GetComponent<Blackheads>() : nullptr)
            m_blackheads.push_back(blackhead);
    }
    for (Blackheads* blackhead : m_blackheads) AttachToStrip(*blackhead);
}

void StripsTask::AttachToStrip(Blackheads& blackhead) {
    engine::DeformAttach* attach = blackhead.m_megaAttach;
    if (!attach) return;
    engine::Transform* plug = attach->GetTransform().GetChild(0);
    // The plug's world rotation is taken before attaching and written back afterwards, so a turn
    // caused by the attachment does not show on the plug.
    const engine::Quaternion plugRotation = plug ? plug->Rotation() : engine::Quaternion(1, 0, 0, 0);
    attach->SetTarget(m_megaModify);
    attach->SetWorldSpace(true);
    attach->AttachAt(blackhead.GetPos(), true);
    if (plug) plug->SetRotation(plugRotation);
}

bool StripsTask::OnUpdate(LevelEntity* levelEntity) {
    if (IsFinished() || m_isStripsEnd) return false;
    if (!m_isStripsModeActivated) {
        UpdatePainting(levelEntity);
    } else {
        UpdatePeel();
    }
    return false;
}

void StripsTask::UpdatePainting(LevelEntity* levelEntity) {
    ToolEntity* tool = levelEntity ? levelEntity->GetCurrTool() : nullptr;
    // The m_timeSince fields hold game-time stamps, not durations; the elapsed time is now minus
    // the stamp.
    const float now = engine::Time::GameTime();
    if (tool && tool->IsToolReady()) {
        for (Blackheads* blackhead : m_blackheads) {
            if (blackhead->IsAttached()) continue;
            // Touching the plug with the tool counts at once. Paint is judged from the last
            // read-back, so it can count up to about two seconds late, and not at all before the
            // first copy exists.
            const bool glued =
                tool->CheckTarget(blackhead) ||
                (m_readTexture &&
                 m_readTexture->GetPixelBilinear(blackhead->uv.x, blackhead->uv.y).a >= GLUE_ALPHA);
            if (!glued) continue;
            blackhead->SetAttach();
            // The loop runs over m_blackheads, so erasing from m_currList here does not disturb
            // it.
            m_currList.erase(std::remove(m_currList.begin(), m_currList.end(), blackhead), m_currList.end());
        }
        m_percentage = m_blackheads.empty()
                           ? 0.0f
                           : static_cast<float>(m_currList.size()) / static_cast<float>(m_blackheads.size());
        if (now - m_timeSinceChecked > CHECK_TIME && m_percentage >= 0) {
            m_timeSinceChecked = now;
            RefreshReadTexture();
        }
        // With three or more plugs left the stamp keeps moving. From two down it stands still, and
        // six seconds of painting later the rest are glued below. A frame without a ready tool
        // restarts that wait.
        if (m_currList.size() > static_cast<size_t>(ALMOST_EMPTY_COUNT)) m_timeSinceAlmostEmpty = now;
    } else {
        m_timeSinceAlmostEmpty = now;
    }
    if (!m_currList.empty() && now - m_timeSinceAlmostEmpty < ALMOST_EMPTY_TIME) return;

    for (Blackheads* blackhead : m_blackheads) {
        if (blackhead->IsAttached()) continue;
        blackhead->SetAttach();
        m_currList.erase(std::remove(m_currList.begin(), m_currList.end(), blackhead), m_currList.end());
    }
    // Has to happen in the same call that empties m_currList. With no plugs left and the peel mesh
    // still off, IsFinished would be true and OnUpdate would return before the peel could begin.
    ActivateStripMode();
    if (tool) tool->DisableTool(0);
}

void StripsTask::UpdatePeel() {
    engine::Transform* piece = StripPiece();
    // Read before the control updates, so that the frame of touch-down can be told from a touch
    // that goes on.
    const bool wasTouched = m_flipControl.IsTouching();
    m_flipControl.OnUpdate();
    const bool touched = m_flipControl.IsTouching();
    const engine::Vector3 start(m_flipControl.m_touchStartPos.x, m_flipControl.m_touchStartPos.y, 0);
    const engine::Vector3 current(m_flipControl.m_touchCurrPos.x, m_flipControl.m_touchCurrPos.y, 0);

    if (touched && !wasTouched && m_flipEffectTM) {
        const engine::Vector3 effectOnScreen = LevelManager::GetScreenPos(m_flipEffectTM->Position());
        const float angle = Tav::TavHelper::GetAngle(current - effectOnScreen, engine::Vector3(0, -1, 0));
        m_flipEffectTM->SetLocalEulerAngles(engine::Vector3(0, angle + 90, 0));
        // The pull line runs from the finger through the effect's place on the screen, so the
        // strip peels across itself from whichever side it is grabbed.
        m_screenDir = engine::math::Normalized(effectOnScreen - current);
        // Stored after the turn above, because the lean further down is measured from this pose.
        m_orgRot = m_flipEffectTM->LocalEulerAngles();
    }

    // Only the share of the drag along the pull line counts; a backward drag stays at the start.
    const engine::Vector3 onLine =
        Tav::TavHelper::ClosestPointOnLine(start, start + PULL_LINE_LENGTH * m_screenDir, current);
    const engine::Vector3 pull = TouchControl::GetScreenNormalized(onLine - start);
    // Compared with the pull at the last pulse, not the last frame, so a slow drag still adds up
    // to a pulse.
    if (glm::length(pull - m_oldDir) >= PULSE_STEP) {
        m_oldDir = pull;
        engine::Haptics::Pulse(engine::HapticType::Medium);
    }

    if (m_flipEffectTM) {
        const engine::Vector3 drag = engine::math::Normalized(m_flipControl.GetDir());
        // The sign of this 2D cross product tells on which side of the pull line the drag goes:
        // for a line pointing up (0, 1), a drag to the right gives +1.
        const float side = m_screenDir.y * drag.x - m_screenDir.x * drag.y;
        const float sign = side < 0 ? -1.0f : 1.0f;
        const float offLine = glm::length(TouchControl::GetScreenNormalized(onLine - current));
        // A finger 0.05 off the line leans the peel by 5 degrees; from 0.1 on it stays at the full
        // 10.
        const float lean = MAX_TILT * sign * engine::math::Clamp01(10 * offLine);
        m_flipEffectTM->SetLocalEulerAngles(engine::Vector3(m_orgRot.x, m_orgRot.y - lean, m_orgRot.z));
    }

    if (touched) {
        if (piece) {
            const float depth = piece->Position().z;
            const engine::Vector3 from = LevelManager::GetWorldPos(start, depth);
            const engine::Vector3 to = LevelManager::GetWorldPos(current, depth);
            const float pulled = glm::length(piece->InverseTransformVector(from - to));
            // Worked out from the whole drag since touch-down, not added up per frame, so moving
            // the finger back lets the strip return. A pull of 0.12 brings x to about 0.25 and
            // hides the hint; 0.64 brings it to about -0.4 and ends the peel.
            const float h = PEEL_REST_X - PEEL_GAIN * pulled;
            engine::Vector3 local = piece->LocalPosition();
            local.x = h;
            piece->SetLocalPosition(local);
            if (h <= HIDE_TUT_X && LevelManager::I) LevelManager::I->HideTUT();
            SetHeadState(m_levelOwned, Head::STATE::PAIN);
            if (h <= PEEL_END_X) {
                // Set before the sequence starts, so that OnUpdate stops calling this method and
                // neither a second sequence nor the finger can interfere with the slide.
                m_isStripsEnd = true;
                Tav::TavAudioManager::Play(Tav::SOUND_PEEL, 1, 0, false);
                StartSequence(OnEndFlip());
            }
        } else {
            SetHeadState(m_levelOwned, Head::STATE::PAIN);
        }
    } else {
        if (piece) {
            engine::Vector3 local = piece->LocalPosition();
            local.x +=
                Tav::Math::StepToDesiredValue(local.x, RELEASED_X, RELEASE_SPEED * engine::Time::DeltaTime());
            piece->SetLocalPosition(local);
        }
        SetHeadState(m_levelOwned, Head::STATE::IDLE);
    }
}

bool StripsTask::IsFinished() {
    // The mesh check keeps the task open through the peel and the final slide, when no plugs are
    // left in the list.
    return IsEmpty() && !(m_flipMeshRenderer && m_flipMeshRenderer->Object().ActiveSelf());
}

bool StripsTask::CanSkip() { return IsFinished(); }

void StripsTask::ActivateStripMode() {
    if (m_isStripsModeActivated) return;
    if (LevelManager::I) LevelManager::I->ShowSwipeTUT();
    m_isStripsModeActivated = true;

    const engine::MaterialPtr painted = m_paintMeshRenderer ? m_paintMeshRenderer->SharedMaterial() : nullptr;
    if (painted && m_flipMeshRenderer) {
        const engine::MaterialPtr peel = m_flipMeshRenderer->GetMaterial();
        // The peel mesh takes over the painted textures before it is switched on, so the swap
        // shows the same glue the player has just spread.
        peel->SetTexture(engine::Material::MAIN_TEXTURE, painted->GetTexture(engine::Material::MAIN_TEXTURE));
        peel->SetTexture(engine::Material::BUMP_MAP, painted->GetTexture(engine::Material::BUMP_MAP));
    }

    SetObjectActive(m_flipMeshRenderer, true);
    if (m_flipEffectTM) m_flipEffectTM->Object().SetActive(true);
    if (m_paintMeshRenderer) m_paintMeshRenderer->SetEnabled(false);
    if (m_meshCollider) m_meshCollider->SetEnabled(false);

    // Plugs that never stuck stay on the nose instead of riding away on the strip.
    for (Blackheads* blackhead : m_blackheads) {
        if (blackhead->IsAttached() || !blackhead->m_megaAttach) continue;
        engine::Destroy(blackhead->m_megaAttach);
        blackhead->m_megaAttach = nullptr;
    }
}

bool StripsTask::IsStripsModeActivated() const { return m_isStripsModeActivated; }

void StripsTask::RefreshReadTexture() {
    // The lower bound of 1 keeps a fluid size of zero from asking for an empty texture.
    const int size = std::max(m_heightFluid ? m_heightFluid->createTextureSize : DEFAULT_READ_SIZE, 1);
    if (!m_readTexture) {
        m_readTexture = std::make_shared<engine::Texture>("StripsReadBack", size, size);
        // Clamping keeps a plug near the edge of the uv range from picking up paint from the
        // opposite edge.
        m_readTexture->SetWrapMode(engine::TextureWrapMode::Clamp);
    }
    const engine::MaterialPtr painted = m_paintMeshRenderer ? m_paintMeshRenderer->SharedMaterial() : nullptr;
    const engine::TexturePtr source = painted ? painted->MainTexture() : nullptr;
    engine::TexturePainter::ReadBack(source, m_readTexture, size);
}

float StripsTask::GetPercentage() const {
    // With no plugs chosen the work counts as complete, which also avoids dividing by zero.
    // Otherwise this is the opposite of m_percentage: with 3 of 10 left it gives 0.7, while
    // m_percentage holds 0.3.
    if (m_blackheads.empty()) return 1;
    return 1 - static_cast<float>(m_currList.size()) / static_cast<float>(m_blackheads.size());
}

engine::Vector3 StripsTask::Getfff() const {
    return m_flipEffectTM ? m_flipEffectTM->Right() : engine::math::RIGHT;
}

engine::Sequence StripsTask::OnEndFlip() {
    SetHeadState(m_levelOwned, Head::STATE::END_PAIN);
    engine::Transform* piece = StripPiece();
    // The sequence waits between frames, and the piece may be destroyed meanwhile. The loop
    // therefore tests this reference before it touches the raw pointer; without a piece the slide
    // is skipped and the clean-up still runs.
    const engine::Ref<engine::SceneObject> pieceObject =
        piece ? piece->Object().SelfRef() : engine::Ref<engine::SceneObject>();
    while (pieceObject && piece->LocalPosition().x >= SLIDE_OFF_X) {
        engine::Vector3 local = piece->LocalPosition();
        // From about -0.4 to -1 at 4 units per second, the slide lasts roughly 0.15 s.
        local.x -= SLIDE_OFF_SPEED * engine::Time::DeltaTime();
        piece->SetLocalPosition(local);
        co_await engine::NextFrame();
    }
    SetObjectActive(m_flipMeshRenderer, false);
    if (m_flipEffectTM) m_flipEffectTM->Object().SetActive(false);
    // Done after the slide, so that the stuck plugs are seen leaving with the strip before they
    // vanish.
    for (Blackheads* blackhead : m_blackheads) {
        if (blackhead->IsAttached() && blackhead->m_megaAttach)
            blackhead->m_megaAttach->Object().SetActive(false);
    }
}

void StripsTask::OnDestroy() {
    // The copy is the task's only asset of its own; nothing else holds it, so dropping it frees it.
    m_readTexture.reset();
}

engine::Transform* StripsTask::StripPiece() const {
    return m_flipEffectTM ? m_flipEffectTM->GetChild(0) : nullptr;
}
