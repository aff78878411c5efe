#pragma once
// Poses a skin's face features from the face animator's state every frame: brows, eye openness, pupil size
// and mouth shape, eased over the animator's cross-fade; it also tints the nose to the face's skin tone.

#include "art/PatientArt.h"

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/math/Math.h>

#include <string_view>

namespace engine {
class Animator;
class MeshRenderer;
}  // namespace engine

namespace Art {

// One expression of the face, in the features' own terms.
struct FacePose {
    float browTilt = 0;   // degrees; positive raises the brows' inner ends (worry), negative lowers them
    float browLift = 0;   // -1 (pulled down) to 1 (raised high)
    float eyeOpen = 1;    // 0 shut to 1 open; above 1 wide
    float pupilSize = 1;  // scale of the irises
    float smile = 0;      // 0–1, corners up
    float frown = 0;      // 0–1, corners down
    float mouthOpen = 0;  // 0–1, lips apart

    static FacePose Lerp(const FacePose& a, const FacePose& b, float t);  // t clamped to [0, 1]
};

class FaceExpression : public engine::Component {
public:
    static constexpr float BROW_LIFT_DISTANCE = 0.014f;  // how far a full brow lift moves, world units
    static constexpr float BLINK_TIME = 0.12f;           // seconds the eyes stay shut in a blink
    static constexpr float LID_FROM_OPEN = 0.45f;        // eyes closer than this show their lash lines
    static constexpr float LID_FULL_OPEN = 0.1f;         // and at this or closer, at full width
    static constexpr float LID_RISE = 0.02f;             // a lash line sits this much higher per openness,
                                                         // on the upper edge of a squinting eye

    static FacePose PoseFor(std::string_view state);  // a face state's name or "FUN"; others look idle

    void SetRig(const FaceRig& rig);  // the features to pose; their current placement is the rest pose
    const FacePose& CurrentPose() const { return m_pose; }  // the expression shown, blinks left out

    engine::Ref<engine::Animator> m_animator;  // the face animator whose state is shown (scene-set)
    engine::Ref<engine::MeshRenderer> m_nose;  // tinted to m_tone while this face is shown; may be unset
    engine::Color m_tone{1, 1, 1, 1};          // the skin's tone
    float m_blinkEvery = 3.7f;                 // seconds between blinks; 0 never blinks

protected:
    void LateUpdate() override;  // after the animator's own update, so this frame's play is in

private:
    void Apply(const FacePose& pose, float blink);

    FaceRig m_rig;
    engine::Quaternion m_browRest[2];
    engine::Vector3 m_browRestPosition[2]{};
    engine::Vector3 m_eyeRestScale[2]{};
    engine::Vector3 m_lidRestPosition[2]{};
    int m_smileShape = -1, m_frownShape = -1, m_openShape = -1;
    FacePose m_pose;
    FacePose m_from;       // the pose the running cross-fade started from
    int m_seenPlays = -1;  // the animator's play count when m_from was taken
    float m_blinkClock = 0;
};

}  // namespace Art
