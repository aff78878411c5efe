/*
 * Turns a loaded level into a still set for pictures. Freeze comes first: it stops play, hides
 * what would cover the patient, and keeps the level controller, the camera and the head's centre
 * and radius, which the other methods use without checking. After that the Show methods switch on
 * a skin or targets, the Look methods place the camera, and Pose and SetProgress run engine frames
 * so that a change takes effect. The naming helpers and the table of target kinds keep file names
 * and scene objects in step.
 */
#include "PatientStage.h"

#include "art/FaceExpression.h"
#include "gameplay/AcneEntity.h"
#include "gameplay/CameraFollow.h"
#include "gameplay/Character.h"
#include "gameplay/HandTUTHandler.h"
#include "gameplay/LevelManager.h"
#include "gameplay/ToolHandler.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/physics/Collider.h>
#include <engine/render/Camera.h>

#include <cmath>

namespace pictures {

namespace {

// At this distance and field of view the picture covers about 2 * 1.0 * tan(30°) = 1.15 units of
// height at the head's centre.
constexpr float PORTRAIT_DISTANCE = 1.0f;          // camera to head centre for a whole-head picture
constexpr float PORTRAIT_FOV = 60;                 // vertical, degrees: the head with hat and ears fits
constexpr engine::Vector3 PLAY_VIEW{0, 0, -0.5f};  // where the camera looks at the face from during play
constexpr float PLAY_FOV = 60;                     // and its vertical field of view, degrees
// With the 30 degree view this covers about 2 * 0.09 * tan(15°) = 0.048 units of height, so a
// change to either value changes what fits.
constexpr float CLOSE_UP_DISTANCE = 0.09f;         // camera to a target for its close-up
constexpr float CLOSE_UP_FOV = 30;                 // vertical, degrees: a target rising its full height fits

// Shows the object and every parent of it.
void ShowWithParents(engine::Transform& transform) {
    // Switching on the object alone is not enough while a parent is inactive, so the walk goes on
    // up to the root, whose Parent() is null.
    for (engine::Transform* t = &transform; t; t = t->Parent()) t->Object().SetActive(true);
}

// The underscore must follow the prefix directly, which keeps kinds with a common beginning apart:
// "MinorAcne_3" is of the kind "MinorAcne", while "MinorAcne2_3" is not, as a 2 follows. A name
// that is just the prefix is refused too.
bool OfKind(const AcneEntity& target, const TargetKind& kind) {
    const std::string& name = target.Object().Name();
    const std::string prefix = kind.prefix;
    return name.compare(0, prefix.size(), prefix) == 0 && name.size() > prefix.size() && name[prefix.size()] == '_';
}

}  // namespace

// Each row holds the label for file names and captions, the levels won at which to load the scene,
// and the prefix of the objects' names. Labels must be unique or pictures overwrite each other,
// and prefixes must match the names in the scene. The order is also the gallery's order.
const std::vector<TargetKind>& TargetKinds() {
    // The pin's three kinds come with the first level; each later tool brings its own on its first level.
    static const std::vector<TargetKind> kinds = {
        {"Pimple", 0, "MinorAcne"},       {"SqueezedPimple", 0, "MinorAcne2"}, {"Bump", 0, "Nobules"},
        {"Blackhead", 4, "Blackheads"},   {"VacuumPimple", 8, "VacuumAcne"},   {"HairTuft", 12, "HairAcne"},
        {"LongPlug", 16, "LongBlackheads"},
    };
    return kinds;
}

std::string SkinName(int skin) { return "skin" + std::to_string(skin); }

std::string FacePictureName(int skin, Head::STATE state) {
    return SkinName(skin) + "_face_" + Head::StateName(state);
}

std::string HeadPictureName(int skin, float yaw) { return SkinName(skin) + (yaw == 0 ? "_front" : "_side"); }

// The progress is rounded to a whole percent, so 0.5 of a Pimple gives "target_Pimple_50"; two
// values that round alike would share a name.
std::string TargetPictureName(const TargetKind& kind, float progress) {
    return std::string("target_") + kind.label + "_" + std::to_string(static_cast<int>(std::lround(progress * 100)));
}

// Fails with a line in error when the patient, the camera or the face ball is missing. The first
// test walks the pointers one by one because Patient() later follows the same chain unchecked.
bool PatientStage::Freeze(std::string& error) {
    m_manager = LevelManager::I;
    if (!m_manager || !m_manager->m_characterHandler || !m_manager->m_characterHandler->m_character ||
        !m_manager->m_characterHandler->m_character->m_headManager) {
        error = "the level scene has no level controller with a patient";
        return false;
    }
    m_manager->SetEnabled(false);
    // Left running, the follower could move the camera away from where Look put it whenever frames
    // run. It and the three objects below are optional: one that is absent is simply skipped.
    if (CameraFollow* follow = m_manager->m_cameraHandler.Get()) follow->SetEnabled(false);
    if (engine::SceneObject* hud = m_manager->m_hudUI.Get()) hud->SetActive(false);
    if (ToolHandler* tools = m_manager->m_toolHandler.Get()) tools->Object().SetActive(false);
    if (HandTUTHandler* hand = m_manager->m_tutHandler.Get()) hand->Object().SetActive(false);
    m_camera = engine::Camera::Main();
    if (!m_camera) {
        error = "the level scene has no main camera";
        return false;
    }
    // The head's ball is the face's hit area: its centre and size frame the pictures.
    const engine::Transform* faceArea = Patient().GetTransform().Find("Face");
    const auto* ball = faceArea ? faceArea->Object().GetComponent<engine::SphereCollider>() : nullptr;
    if (!ball) {
        error = "the patient's head has no face ball";
        return false;
    }
    // Taken once, so the framing stays the same for every skin and pose even if the head moves
    // later.
    m_headCentre = faceArea->Position();
    m_headRadius = ball->Radius();
    return true;
}

// Advances by a fixed time step and not by the clock, so the same calls give the same animation on
// a slow machine.
void PatientStage::Frames(int n) { m_engine.RunFrames(n, FRAME); }

HeadManager& PatientStage::Patient() const {
    return *m_manager->m_characterHandler->m_character->m_headManager;
}

// The eye and the target must differ, and the line between them must not be vertical, or the
// rotation is undefined. Only the camera changes; no frame is run.
void PatientStage::Look(engine::Vector3 eye, engine::Vector3 target, float fov) {
    engine::Transform& t = m_camera->GetTransform();
    t.SetPosition(eye);
    t.SetRotation(engine::math::LookRotation(glm::normalize(target - eye), engine::math::UP));
    m_camera->SetFieldOfView(fov);
}

void PatientStage::LookAtHead(float yaw) {
    const float a = glm::radians(yaw);
    // Yaw turns the eye around the head's vertical axis. At 0 the offset is (0, 0.05, -1), in
    // front of the face; at 90 it is about (1, 0.05, 0), at its side. The 0.05 lifts the eye
    // slightly.
    Look(m_headCentre + engine::Vector3(std::sin(a), 0.05f, -std::cos(a)) * PORTRAIT_DISTANCE, m_headCentre,
         PORTRAIT_FOV);
}

void PatientStage::LookAtFaceAsInPlay() { Look(PLAY_VIEW, m_headCentre, PLAY_FOV); }

// Looks straight ahead from the play position, whereas LookAtFaceAsInPlay turns towards the head's
// centre.
void PatientStage::LookAheadAsInPlay() { Look(PLAY_VIEW, PLAY_VIEW + engine::math::FORWARD, PLAY_FOV); }

void PatientStage::LookAtTarget(const AcneEntity& target) {
    const engine::Vector3 at = target.GetPos();
    const engine::Vector3 out = target.GetTransform().Forward();
    // Mixing in the upward direction raises the eye: for a target facing sideways it looks down at
    // about 39 degrees, as atan(0.8) gives. Normalising first keeps the distance at
    // CLOSE_UP_DISTANCE whatever the target's direction.
    Look(at + glm::normalize(out + engine::math::UP * 0.8f) * CLOSE_UP_DISTANCE, at, CLOSE_UP_FOV);
}

engine::Vector2 PatientStage::OnScreen(engine::Vector3 world) const {
    return engine::Vector2(m_camera->WorldToScreenPoint(world));
}

// Projects the ball's front point and a second point one radius along X, both at the same Z, and
// measures between them in screen units. The result depends on the current camera, so place that
// first, and in front: from the side the two points nearly coincide.
float PatientStage::HeadRadiusOnScreen() const {
    const engine::Vector3 front = m_headCentre - engine::Vector3(0, 0, m_headRadius);
    return glm::length(OnScreen(front + engine::Vector3(m_headRadius, 0, 0)) - OnScreen(front));
}

int PatientStage::SkinCount() const {
    const HeadSkinHandler* skins = Patient().m_skinHandler.Get();
    return skins ? static_cast<int>(skins->m_skins.size()) : 0;
}

// Visits every slot even after finding the skin, since the others have to be hidden. An index out
// of range hides them all and gives null, as does a slot that is empty or has no Head.
Head* PatientStage::ShowSkin(int skin) {
    HeadSkinHandler* skins = Patient().m_skinHandler.Get();
    if (!skins) return nullptr;
    Head* shown = nullptr;
    for (int i = 0; i < static_cast<int>(skins->m_skins.size()); ++i) {
        engine::SceneObject* object = skins->m_skins[i].Get();
        if (!object) continue;
        object->SetActive(i == skin);
        if (i != skin) continue;
        shown = object->GetComponent<Head>();
        if (auto* expression = object->GetComponent<Art::FaceExpression>()) expression->m_blinkEvery = 0;
    }
    return shown;
}

void PatientStage::Pose(Head& face, Head::STATE state) {
    face.SetSate(state);
    // Nobody looks while the face settles: the camera draws nothing until the picture is taken, which
    // spares the renderer thirty full frames per pose.
    const uint32_t drawn = m_camera->CullingMask();
    m_camera->SetCullingMask(0);
    Frames(30);
    // Must be restored before the picture is taken, or the camera would draw nothing into it.
    m_camera->SetCullingMask(drawn);
}

// Shows all targets of the kind at once and leaves the choice to the caller; the list is empty
// when there are none. The true includes inactive objects, which a search for hidden targets
// needs.
std::vector<AcneEntity*> PatientStage::ShowCandidates(const TargetKind& kind) {
    std::vector<AcneEntity*> found;
    for (AcneEntity* target : Patient().Object().GetComponentsInChildren<AcneEntity>(true)) {
        if (!OfKind(*target, kind)) continue;
        ShowWithParents(target->GetTransform());
        found.push_back(target);
    }
    return found;
}

// Shows just the first match and leaves the others as they were.
AcneEntity* PatientStage::ShowTarget(const TargetKind& kind) {
    for (AcneEntity* target : Patient().Object().GetComponentsInChildren<AcneEntity>(true)) {
        if (!OfKind(*target, kind)) continue;
        ShowWithParents(target->GetTransform());
        return target;
    }
    return nullptr;
}

void PatientStage::SetProgress(AcneEntity& target, float progress) {
    // Set up afresh each time, so progress counts from the start and is not added to that of the
    // previous picture.
    target.SetUp();
    // The amount is divided by the target's speed factor, which must not be 0: a progress of 0.5
    // at a factor of 2 passes 0.25.
    target.AddDelta(progress / target.GetSpeedFactor());
    Frames(1);
}

}  // namespace pictures
