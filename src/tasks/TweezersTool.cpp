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
    KeepAimInView();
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

void TweezersTool::KeepAimInView() {
    if (!m_holder || !m_targetMarker || !engine::Camera::Main()) return;
    const float width = static_cast<float>(engine::Screen::Width());
    const float height = static_cast<float>(engine::Screen::Height());
    const float margin = AIM_VIEW_MARGIN * std::min(width, height);
    if (width <= 2 * margin || height <= 2 * margin) return;
    const engine::Vector3 aim = m_targetMarker->Position();
    const engine::Vector3 screen = LevelManager::GetScreenPos(aim);
    const engine::Vector3 kept(std::clamp(screen.x, margin, width - margin),
                               std::clamp(screen.y, margin, height - margin), 0);
    if (kept.x == screen.x && kept.y == screen.y) return;
    m_holder->SetPosition(m_holder->Position() + LevelManager::GetWorldPos(kept, aim.z) - aim);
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
