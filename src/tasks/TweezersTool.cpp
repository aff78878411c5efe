#include "tasks/TweezersTool.h"

#include "framework/TavMath.h"
#include "gameplay/LevelManager.h"
#include "gameplay/TargetEntity.h"
#include "gameplay/ToolMoveHelper.h"
#include "input/TouchControl.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/core/Transform.h>
#include <engine/device/Haptics.h>
#include <engine/physics/HingeJoint.h>
#include <engine/physics/Physics.h>
#include <engine/physics/Rigidbody.h>
#include <engine/render/Animator.h>
#include <engine/render/Camera.h>

#include <algorithm>

void TweezersTool::Awake() {
    ThinPinTool::Awake();
    OnStopped();
}

void TweezersTool::OnUpdate() {
    if (m_movHelper && (!m_movHelper->Object().ActiveInHierarchy() || m_movHelper->IsMovingOut())) return;
    const float dt = engine::Time::DeltaTime();

    engine::Vector3 d(0);
    if (m_touchControl) {
        m_touchControl->OnUpdate();
        d = m_touchControl->GetDir();
    }
    m_scanTravelled += glm::length(d);
    if (m_scanTravelled > SCAN_PULSE_DISTANCE) {
        engine::Haptics::Pulse(engine::HapticType::Light);
        m_scanTravelled = 0;
    }

    MoveHolder(d);
    KeepInView(dt);
    if (m_targetHandler) m_targetHandler->OnUpdate(true);

    PlaceTipOnSurface();

    if (m_thinPinHolderGraphics) {
        // While a plug is held the tips stay back; the plug is pulled by the hinge, not pushed.
        const bool activating = IsActivating();
        const bool pushing = activating && !m_hintJointRef;
        const float desired = pushing ? PUSH_DEPTH * m_actionFactor : RETRACTED_DEPTH;
        const float rate = pushing ? PUSH_RATE : RETRACT_RATE;
        engine::Vector3 local = m_thinPinHolderGraphics->LocalPosition();
        local.z += Tav::Math::StepToDesiredValue(local.z, desired, rate * dt);
        m_thinPinHolderGraphics->SetLocalPosition(local);
    }
}

namespace {
// The screen point moved the least way that brings it margin inside the screen's edges.
engine::Vector3 IntoView(engine::Vector3 screen, float margin) {
    const float width = static_cast<float>(engine::Screen::Width());
    const float height = static_cast<float>(engine::Screen::Height());
    return {std::clamp(screen.x, margin, width - margin), std::clamp(screen.y, margin, height - margin), 0};
}
}  // namespace

void TweezersTool::KeepInView(float dt) {
    if (!m_holder || !m_targetMarker || !engine::Camera::Main()) return;
    const float shortSide = static_cast<float>(std::min(engine::Screen::Width(), engine::Screen::Height()));
    const float margin = AIM_VIEW_MARGIN * shortSide;
    if (shortSide <= 2 * margin) return;
    const engine::Vector3 aim = LevelManager::GetScreenPos(m_targetMarker->Position());
    const engine::Vector3 kept = IntoView(aim, margin);
    if (kept != aim) MoveAimOnScreen(kept - aim);

    // Only the tweezers at rest on the face settle: not while they slide in or out, nor while held.
    if (!m_handleEnd || IsActivating() || m_hintJointRef || (m_movHelper && !m_movHelper->IsFullIn())) return;
    const engine::Vector3 end = LevelManager::GetScreenPos(m_handleEnd->Position());
    const engine::Vector3 over = IntoView(end, HANDLE_VIEW_MARGIN * shortSide) - end;
    if (over.x != 0 || over.y != 0) MoveAimOnScreen(over * std::min(1.0f, SETTLE_RATE * dt));
}

void TweezersTool::MoveAimOnScreen(engine::Vector3 step) {
    const engine::Vector3 aim = m_targetMarker->Position();
    const engine::Vector3 to = LevelManager::GetWorldPos(LevelManager::GetScreenPos(aim) + step, aim.z);
    m_holder->SetPosition(m_holder->Position() + to - aim);
}

void TweezersTool::OnStarted() {
    if (m_animator) m_animator->CrossFade(CLOSE_STATE, CROSS_FADE);
}

void TweezersTool::OnStopped() {
    if (m_animator) m_animator->CrossFade(OPEN_STATE, CROSS_FADE);
}

void TweezersTool::AddJoint(engine::Rigidbody* body) {
    DestroyJoint();
    if (!body || !m_jointTM) return;
    body->SetPosition(m_jointTM->Position());
    engine::SceneObject& grip = m_jointTM->Object();
    if (!grip.GetComponent<engine::Rigidbody>()) {
        // A hinge ties the body on its own object; a grip without one would hold nothing.
        auto* gripBody = grip.AddComponent<engine::Rigidbody>();
        gripBody->SetIsKinematic(true);
        gripBody->SetUseGravity(false);
    }
    auto* joint = grip.AddComponent<engine::HingeJoint>();
    joint->SetAutoConfigureConnectedAnchor(true);
    joint->SetConnectedBody(body);
    m_hintJoint = joint;
    m_hintJointRef = joint->RefAs<engine::HingeJoint>();
}

void TweezersTool::DestroyJoint() {
    if (engine::HingeJoint* joint = m_hintJointRef.Get()) {
        // Switching it off lets go at once; the component itself goes at the end of the frame.
        joint->SetEnabled(false);
        engine::Destroy(joint);
    }
    m_hintJoint = nullptr;
    m_hintJointRef.Reset();
}
