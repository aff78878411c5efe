#pragma once
// The patient of a loaded level scene posed for pictures: play frozen, so that nothing but the caller moves
// the face or the targets, with the overlay, the tools and the tutorial hand out of the way and the camera
// put where the picture wants it. The art tests check these pictures; snubble-tool's gallery writes them.

#include "gameplay/Head.h"

#include <engine/math/Math.h>

#include <array>
#include <string>
#include <vector>

class AcneEntity;
class LevelManager;

namespace engine {
class Camera;
class Engine;
}  // namespace engine

namespace pictures {

// Every face state a skin shows, in the order the pictures are taken.
inline constexpr std::array<Head::STATE, 6> FACE_STATES = {Head::STATE::IDLE,     Head::STATE::TOOL_MOVING,
                                                           Head::STATE::PAIN,     Head::STATE::END_PAIN,
                                                           Head::STATE::ANGRY,    Head::STATE::FUN};
// How far a target's removal has gone in its pictures: untouched, halfway, nearly out.
inline constexpr std::array<float, 3> TARGET_PROGRESS = {0.0f, 0.5f, 0.9f};
// The whole head from the front and turned to the side, degrees about its vertical.
inline constexpr std::array<float, 2> HEAD_YAWS = {0.0f, 60.0f};

// One kind of target and the progress (levels won) that loads a level whose nose carries it.
struct TargetKind {
    const char* label;   // names the pictures
    int levelsWon;       // a level of the tool whose targets these are
    const char* prefix;  // the target objects' names start with it, then '_'
};
const std::vector<TargetKind>& TargetKinds();  // every kind of target on the nose

std::string SkinName(int skin);  // "skin0"
// The names of the pictures, shared by the art tests and the gallery.
std::string FacePictureName(int skin, Head::STATE state);  // "skin0_face_PAIN"
std::string HeadPictureName(int skin, float yaw);          // "skin0_front", "skin0_side"
std::string TargetPictureName(const TargetKind& kind, float progress);  // "target_Bump_50"

class PatientStage {
public:
    // The frame rate play would run at; Frames steps the engine by this much.
    static constexpr float FRAME = 1.0f / 60.0f;

    explicit PatientStage(engine::Engine& engine) : m_engine(engine) {}

    // Freezes the level scene loaded in the engine (LevelManager::I) and finds the head; false with one
    // line in error when the scene has no level controller, camera or head.
    bool Freeze(std::string& error);

    void Frames(int n);

    // Puts the camera at eye looking at target with a vertical field of view in degrees.
    void Look(engine::Vector3 eye, engine::Vector3 target, float fov);
    // The head seen from the front, or from the side turned by yaw degrees about the head's vertical.
    void LookAtHead(float yaw = 0);
    // The face from where the camera sees it during play, aimed at the head's centre.
    void LookAtFaceAsInPlay();
    // Straight ahead from the play view's camera position, as the player sees the nose at 540 x 960.
    void LookAheadAsInPlay();
    // A close-up of one target from a little above the skin's normal, so that what rises out of the skin
    // shows against what is behind it.
    void LookAtTarget(const AcneEntity& target);

    engine::Vector2 OnScreen(engine::Vector3 world) const;
    float HeadRadiusOnScreen() const;  // pixels across the head's radius in the front view
    engine::Vector3 HeadCentre() const { return m_headCentre; }
    float HeadRadius() const { return m_headRadius; }
    engine::Camera& Camera() const { return *m_camera; }
    HeadManager& Patient() const;

    int SkinCount() const;  // the skins under the head
    // Shows the skin alone, with its blinking off, and returns its face (null when there is none).
    Head* ShowSkin(int skin);
    // Plays a face state on the face and lets its cross-fade finish.
    void Pose(Head& face, Head::STATE state);

    // Every candidate target of the kind, each shown even when this level did not choose it.
    std::vector<AcneEntity*> ShowCandidates(const TargetKind& kind);
    // The first candidate of the kind, shown even when this level did not choose it; null when there is none.
    AcneEntity* ShowTarget(const TargetKind& kind);
    // The target set up afresh and its removal taken to progress (0 to 1), drawn from the next frame on.
    void SetProgress(AcneEntity& target, float progress);

private:
    engine::Engine& m_engine;
    LevelManager* m_manager = nullptr;
    engine::Camera* m_camera = nullptr;
    engine::Vector3 m_headCentre{0};  // world centre of the head's ball
    float m_headRadius = 0;           // and its radius
};

}  // namespace pictures
