#include "art/FaceExpression.h"

#include "gameplay/Head.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/core/Transform.h>
#include <engine/render/Animator.h>
#include <engine/render/Renderer.h>
#include <engine/render/SkinnedMeshRenderer.h>

#include <array>
#include <cmath>

namespace Art {

namespace {

struct StatePose {
    Head::STATE state;
    FacePose pose;
};

// Each face state's expression; states not listed look idle.
const std::array<StatePose, 6>& PoseTable() {
    static const std::array<StatePose, 6> table = {{
        {Head::STATE::IDLE, {0, 0, 1, 1, 0.25f, 0, 0}},
        {Head::STATE::TOOL_MOVING, {14, 0.9f, 1.3f, 0.7f, 0, 0.15f, 0.35f}},  // wide-eyed, brows up: "oh no"
        {Head::STATE::PAIN, {30, -0.5f, 0.05f, 1, 0, 1, 0.9f}},               // screwed shut, grimacing
        {Head::STATE::END_PAIN, {14, 0.5f, 0.15f, 1, 0.1f, 0, 0.45f}},        // eyes closed, a "phew"
        {Head::STATE::ANGRY, {-30, -0.8f, 0.6f, 0.8f, 0, 1, 0.1f}},           // brows down in a V, scowling
        {Head::STATE::FUN, {-6, 0.8f, 0.3f, 1.1f, 1, 0, 0.9f}},               // laughing, eyes creased
    }};
    return table;
}

float Mix(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

FacePose FacePose::Lerp(const FacePose& a, const FacePose& b, float t) {
    t = engine::math::Clamp01(t);
    return {Mix(a.browTilt, b.browTilt, t),   Mix(a.browLift, b.browLift, t), Mix(a.eyeOpen, b.eyeOpen, t),
            Mix(a.pupilSize, b.pupilSize, t), Mix(a.smile, b.smile, t),       Mix(a.frown, b.frown, t),
            Mix(a.mouthOpen, b.mouthOpen, t)};
}

FacePose FaceExpression::PoseFor(std::string_view state) {
    for (const StatePose& entry : PoseTable())
        if (state == Head::StateName(entry.state)) return entry.pose;
    return PoseTable()[0].pose;
}

void FaceExpression::SetRig(const FaceRig& rig) {
    m_rig = rig;
    for (int i = 0; i < 2; ++i) {
        if (rig.brows[i]) {
            m_browRest[i] = rig.brows[i]->LocalRotation();
            m_browRestPosition[i] = rig.brows[i]->LocalPosition();
        }
        if (rig.eyes[i]) m_eyeRestScale[i] = rig.eyes[i]->LocalScale();
        if (rig.lids[i]) m_lidRestPosition[i] = rig.lids[i]->LocalPosition();
    }
    const engine::MeshPtr& mouth = rig.mouth ? rig.mouth->SharedMesh() : nullptr;
    m_smileShape = mouth ? mouth->BlendShapeIndex(MOUTH_SMILE) : -1;
    m_frownShape = mouth ? mouth->BlendShapeIndex(MOUTH_FROWN) : -1;
    m_openShape = mouth ? mouth->BlendShapeIndex(MOUTH_OPEN) : -1;
    m_seenPlays = -1;
    Apply(m_pose, 1);
}

void FaceExpression::LateUpdate() {
    engine::Animator* animator = m_animator.Get();
    const std::string_view state = animator ? std::string_view(animator->CurrentState()) : std::string_view();
    const FacePose target = PoseFor(state);
    const int plays = animator ? animator->PlayCount() : 0;
    if (m_seenPlays < 0) {
        m_from = target;  // the first frame shows the state as it is, with no ease from the rest pose
    } else if (plays != m_seenPlays) {
        m_from = m_pose;  // a new fade starts from what is on screen, even halfway through another one
    }
    m_seenPlays = plays;
    m_pose = FacePose::Lerp(m_from, target, animator ? animator->TransitionWeight() : 1);

    float blink = 1;
    if (m_blinkEvery > 0) {
        m_blinkClock += engine::Time::DeltaTime();
        if (m_blinkClock >= m_blinkEvery + BLINK_TIME) m_blinkClock = 0;
        if (m_blinkClock >= m_blinkEvery) blink = 0.08f;
    }
    Apply(m_pose, blink);

    if (engine::MeshRenderer* nose = m_nose.Get()) {
        const engine::MaterialPtr shared = nose->SharedMaterial();
        if (shared && !(shared->GetColor() == m_tone)) nose->GetMaterial()->SetColor(m_tone);
    }
}

void FaceExpression::Apply(const FacePose& pose, float blink) {
    for (int i = 0; i < 2; ++i) {
        // The left brow's inner end is toward +x, the right one's toward -x: the same tilt turns them apart.
        const float side = i == 0 ? 1.0f : -1.0f;
        if (engine::Transform* brow = m_rig.brows[i]) {
            brow->SetLocalRotation(m_browRest[i] * engine::math::Euler(0, 0, side * pose.browTilt));
            brow->SetLocalPosition(m_browRestPosition[i] +
                                   m_browRest[i] * engine::Vector3(0, pose.browLift * BROW_LIFT_DISTANCE, 0));
        }
        if (engine::Transform* eye = m_rig.eyes[i]) {
            const float open = std::max(pose.eyeOpen * blink, 0.05f);
            eye->SetLocalScale({m_eyeRestScale[i].x, m_eyeRestScale[i].y * open, m_eyeRestScale[i].z});
        }
        if (engine::Transform* pupil = m_rig.pupils[i]) pupil->SetLocalScale(engine::Vector3(pose.pupilSize));
        if (engine::Transform* lid = m_rig.lids[i]) {
            // The lash line grows from the middle as the eye closes, so a shut eye reads as a line.
            const float open = pose.eyeOpen * blink;
            const float shut =
                engine::math::Clamp01((LID_FROM_OPEN - open) / (LID_FROM_OPEN - LID_FULL_OPEN));
            lid->SetLocalScale({shut, 1, 1});
            lid->SetLocalPosition(m_lidRestPosition[i] + engine::Vector3(0, LID_RISE * open, 0));
            if (lid->Object().ActiveSelf() != (shut > 0)) lid->Object().SetActive(shut > 0);
        }
    }
    if (engine::SkinnedMeshRenderer* mouth = m_rig.mouth) {
        const float full = engine::SkinnedMeshRenderer::MAX_BLEND_SHAPE_WEIGHT;
        mouth->SetBlendShapeWeight(m_smileShape, pose.smile * full);
        mouth->SetBlendShapeWeight(m_frownShape, pose.frown * full);
        mouth->SetBlendShapeWeight(m_openShape, pose.mouthOpen * full);
    }
}

}  // namespace Art
