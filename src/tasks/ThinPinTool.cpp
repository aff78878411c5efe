/*
 * Drives a tool that follows the finger across a surface and presses its graphics forward while
 * the finger is down. Each update reads the finger's step, moves the holder, refreshes the tip
 * area and then casts a ray through the aim to seat the pin on the surface. The push depth comes
 * last, and it also decides readiness: CheckTarget accepts nothing until the graphics have reached
 * depth 0. Tasks feed progress back through OnActivating, which sets how deep the next update
 * pushes.
 */
#include "tasks/ThinPinTool.h"

#include "framework/TavMath.h"
#include "gameplay/AcneEntity.h"
#include "gameplay/Character.h"
#include "gameplay/Head.h"
#include "gameplay/LevelEntity.h"
#include "gameplay/LevelManager.h"
#include "gameplay/TargetEntity.h"
#include "gameplay/ToolMoveHelper.h"
#include "input/ScreenTouchControl.h"

#include <engine/core/Input.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/core/Transform.h>
#include <engine/device/Haptics.h>
#include <engine/physics/Physics.h>
#include <engine/render/Camera.h>

namespace {
constexpr float TIP_ROLL_OFFSET = 90;   // the pin graphics lie rotated a quarter turn, degrees
constexpr float REST_HOLDER_Y = -0.3f;  // holder's rest height when easing back
constexpr float REST_STEP = 0.25f;      // longest step toward the rest spot
constexpr float REST_SHARE = 0.15f;     // share of that step taken per call

void SetHeadState(Head::STATE state) {
    LevelManager* levelManager = LevelManager::I;
    if (!levelManager || !levelManager->m_level || !levelManager->m_level->m_character) return;
    if (Head* head = levelManager->m_level->m_character->GetHead()) head->SetSate(state);
}
}  // namespace

void ThinPinTool::Awake() {
    auto touchControl = std::make_unique<ScreenTouchControl>();
    // Without a marker the touch control works at depth 0.
    touchControl->m_zPos = m_targetMarker ? m_targetMarker->Position().z : 0;
    m_touchControl = std::move(touchControl);
    ToolEntity::Awake();
}

void ThinPinTool::OnUpdate() {
    // While the tool is hidden or sliding out, the finger is not read and neither holder nor pin
    // moves.
    if (m_movHelper && (!m_movHelper->Object().ActiveInHierarchy() || m_movHelper->IsMovingOut())) return;
    m_isStop = false;
    const float now = engine::Time::GameTime();
    const float dt = engine::Time::DeltaTime();
    if (IsActivating()) m_timeSinceLastActived = now;

    engine::Vector3 d(0);
    if (m_touchControl) {
        m_touchControl->OnUpdate();
        d = m_touchControl->GetDir();
    }
    // Travel also adds up while the tool is not ready, so the first ready frame may pulse at once.
    // The sum starts again at each scan pulse, which makes GetDisTravelled the travel since the
    // last reset and not a total.
    m_scanTravelled += glm::length(d);

    // Readiness here still rests on the depth left by the previous update, since the graphics move
    // at the end of this one.
    if (IsToolReady()) {
        // The timer is checked before this frame's time is added. At 60 frames per second it reads
        // 0.017 s, then 0.033 s, so a held shaver pulses on every second frame.
        if (m_tool == Tool::Shavers && m_stateTimer >= SHAVER_PULSE_TIME) {
            engine::Haptics::Pulse(engine::HapticType::Light);
            m_stateTimer = 0;
            SetHeadState(Head::STATE::TOOL_MOVING);
        }
        if (m_scanTravelled > SCAN_PULSE_DISTANCE) {
            engine::Haptics::Pulse(engine::HapticType::Light);
            m_scanTravelled = 0;
            if (m_tool == Tool::ThinSpin) SetHeadState(Head::STATE::TOOL_MOVING);
        }
    }
    m_stateTimer += dt;

    MoveHolder(d);
    if (m_targetHandler) m_targetHandler->OnUpdate(true);

    PlaceTipOnSurface();

    if (m_thinPinHolderGraphics) {
        engine::Vector3 local = m_thinPinHolderGraphics->LocalPosition();
        const bool activating = IsActivating();
        // With the finger down and no progress yet the goal is exactly 0, which is just enough for
        // IsToolReady. From the retracted -0.05 at 0.5 per second that takes about 0.1 s.
        const float desired = activating ? PUSH_DEPTH * m_actionFactor : RETRACTED_DEPTH;
        const float rate = activating ? PUSH_RATE : RETRACT_RATE;
        local.z += Tav::Math::StepToDesiredValue(local.z, desired, rate * dt);
        m_thinPinHolderGraphics->SetLocalPosition(local);
    }
}

void ThinPinTool::PlaceTipOnSurface() {
    if (m_movHelper && !m_movHelper->IsFullIn()) return;
    engine::RaycastHit hit;
    // On a miss the pin keeps its last position and direction.
    if (!m_thinPinHolder || !RaycastUnderAim(hit)) return;
    m_thinPinHolder->SetPosition(hit.point);
    m_thinPinHolder->SetForward(-hit.normal);
    engine::Vector3 euler = m_thinPinHolder->LocalEulerAngles();
    // The roll comes off after SetForward, so that it applies to the new direction.
    euler.z -= TIP_ROLL_OFFSET;
    m_thinPinHolder->SetLocalEulerAngles(euler);
}

engine::Vector3 ThinPinTool::HolderStep(engine::Vector3 dir) const {
    const engine::Vector3 plain(dir.x, dir.y, 0);
    engine::Camera* camera = engine::Camera::Main();
    engine::Transform* track = m_holder ? m_holder->Parent() : nullptr;
    if (!m_stepThroughCamera || !camera || !m_targetMarker || !track) return plain;
    const engine::Vector3 aim = camera->WorldToScreenPoint(m_targetMarker->Position());
    if (aim.z <= 0) return plain;  // behind the camera: no depth to move at
    // The finger's step in pixels, at the aim's depth: where the aim must go to stay as far from the
    // finger as it was, whatever the camera's field of view or pose is this frame.
    const float width = static_cast<float>(engine::Screen::Width());
    // Both parts are scaled by the width because the finger's step is measured in screen widths on
    // both axes. On a screen 1000 pixels wide, a step of (0.1, 0.05) becomes 100 pixels across and
    // 50 up.
    const engine::Vector3 moved = aim + engine::Vector3(dir.x * width, dir.y * width, 0);
    const engine::Vector3 world = camera->ScreenToWorldPoint(moved) - camera->ScreenToWorldPoint(aim);
    // The holder's local position is counted in its parent's space, so the world step is converted
    // to that space, and its depth part is dropped to keep the holder's local z.
    const engine::Vector3 local = track->InverseTransformVector(world);
    return {local.x, local.y, 0};
}

void ThinPinTool::MoveHolder(engine::Vector3 dir) {
    if (!m_holder || (dir.x == 0 && dir.y == 0)) return;
    const engine::Vector3 step = HolderStep(dir);
    const engine::Vector3 from = m_holder->LocalPosition();
    // Only a tool whose aim is on the surface is kept there; one that starts off it (still sliding in,
    // or no surface at all) moves freely.
    const bool keepOnSurface = AimOnSurface();
    // The order matters: the whole step is preferred, then the sideways part, then the vertical
    // part. Where either part alone would stay on the surface, the sideways one wins.
    const engine::Vector3 tries[] = {from + engine::Vector3(step.x, step.y, 0),
                                     from + engine::Vector3(step.x, 0, 0),
                                     from + engine::Vector3(0, step.y, 0)};
    for (const engine::Vector3& to : tries) {
        // Each candidate has to be applied before it can be tested, because the ray starts from
        // where the marker now is. If all three fail, the holder goes back to its starting place.
        m_holder->SetLocalPosition(to);
        if (!keepOnSurface || AimOnSurface()) return;
    }
    m_holder->SetLocalPosition(from);
}

bool ThinPinTool::AimOnSurface() const {
    engine::RaycastHit hit;
    return RaycastUnderAim(hit);
}

// The one ray behind both the rim test and the tip placement, so the two agree on what counts as
// surface. Without a main camera or a marker it reports a miss, which lets MoveHolder move freely.
bool ThinPinTool::RaycastUnderAim(engine::RaycastHit& hit) const {
    engine::Camera* camera = engine::Camera::Main();
    if (!camera || !m_targetMarker) return false;
    const engine::Vector3 screen = LevelManager::GetScreenPos(m_targetMarker->Position());
    return engine::Physics::Raycast(camera->ScreenPointToRay(screen), hit, TIP_RAY_LENGTH, m_layerMask);
}

bool ThinPinTool::CheckTarget(AcneEntity* target) {
    return target && IsToolReady() && m_targetHandler &&
           m_targetHandler->ToolContains(&target->GetTransform());
}

bool ThinPinTool::IsActivating() { return m_touchControl && m_touchControl->IsTouching(); }

bool ThinPinTool::IsToolReady() {
    // A tool without graphics has no depth to wait for and is ready as soon as it is touched.
    return IsActivating() && (!m_thinPinHolderGraphics || m_thinPinHolderGraphics->LocalPosition().z >= 0);
}

void ThinPinTool::ResetTarget() {
    if (m_targetHandler) m_targetHandler->ResetMe();
    ResetTouch();
    m_scanTravelled = 0;
}

void ThinPinTool::OnResetToDefault() {
    if (m_holder) {
        const engine::Vector3 pos = m_holder->LocalPosition();
        // Only x and y are eased; the goal repeats the present z. From a distance of 1 the step is
        // cut to 0.25 and 0.15 of it is taken, so the holder moves 0.0375; from 0.1 away it moves
        // 0.015, slowing as it arrives.
        const engine::Vector3 step =
            Tav::Math::StepToDesiredVector3(pos, engine::Vector3(0, REST_HOLDER_Y, pos.z), REST_STEP);
        m_holder->SetLocalPosition(pos + step * REST_SHARE);
    }
    m_scanTravelled = 0;
}

float ThinPinTool::GetDisTravelled() { return m_scanTravelled; }

engine::Transform* ThinPinTool::GetToolMarker() {
    return m_targetHandler ? m_targetHandler->m_target : nullptr;
}

void ThinPinTool::OnActivating(float p) { m_actionFactor = p; }
