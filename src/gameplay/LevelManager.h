#pragma once
// The level controller: holds the scene's references, starts play on the first frame, runs every frame,
// ends the level, books a win and runs the timed end sequence that leads to the end-of-level pages. What
// happens it publishes through the level events it was made with; it does not know who listens. It also
// converts between world points and screen positions for the tasks and touch controls.

#include "gameplay/CameraFollow.h"
#include "gameplay/Head.h"
#include "gameplay/LevelEvents.h"
#include "gameplay/MousePainter.h"

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/math/Math.h>

namespace engine {
class RichLabel;
class SceneObject;
class Transform;
}  // namespace engine

class LevelEntity;
class TaskEntity;
class CombineEffect;
class HandTUTHandler;
class CharacterHandler;
class ResourcesManager;
class ToolHandler;

class LevelManager : public engine::Component {
public:
    using CamOffset = CameraFollow::CamOffset;

    static constexpr float HUD_OFF_TIME = 0.5f;   // after the end: overlay and tool go, or the lose page
    static constexpr float CLEAN_TIME = 1.35f;    // after the end: the nose turns clean
    static constexpr float END_VIEW_TIME = 3;     // after the end: the camera leaves for the end view
    static constexpr float WIN_PAGE_TIME = 3.5f;  // after the end: the win page opens
    static constexpr float END_CAM_SPEED = 0.1f;  // camera speed factor once it follows tightly
    static constexpr Head::STATE LOST_FACE = Head::STATE::ANGRY;  // the patient's face under the lose page

    static inline LevelManager* I = nullptr;  // the live controller; null when none
    static inline engine::Plane _plane;       // scratch plane of GetWorldPos
    static inline bool _replay = false;       // set by the lose page on replay; cleared when play starts

    // events: where this level publishes what happens; it outlives the controller (the program's record).
    explicit LevelManager(LevelEvents& events) : m_events(events) {}
    ~LevelManager() override;

    LevelEvents& Events() const { return m_events; }

    void StartGame();                             // starts play once
    void EndGame(bool isWin);                     // ends the level once; books a win
    void OnTaskActivate(TaskEntity* taskEntity);  // a task became current: its tool and the painter
    void ShowSwipeTUT();                          // the tutorial hand's pull-down gesture
    void HideTUT();                               // hides the tutorial hand when it shows and may hide
    int GetCoinsAdded() const;                    // coin balance minus m_oldCoins

    // The world point under a screen position (pixels) on the plane z = const, through the main camera.
    static engine::Vector3 GetWorldPos(engine::Vector3 screenPosition, float z);
    static engine::Vector3 GetScreenPos(engine::Vector3 worldPos);  // pixels, origin bottom left, z = 0

    engine::Ref<LevelEntity> m_level;                  // the level of this scene (scene-set)
    bool m_isGameStarted = false;                      // play has started
    bool m_isGameFinished = false;                     // the level has ended
    bool m_isWin = false;                              // outcome, once finished
    bool m_isWinSaved = false;  // a win's progress reached the store (a failing disk can refuse it)
    float m_stateTimer = 0;                            // since play started, then since the end, s
    engine::Ref<CameraFollow> m_cameraHandler;         // the camera rig
    engine::Transform* m_ingameView = nullptr;         // camera anchor during play (scene-set)
    engine::Transform* m_endView = nullptr;            // camera anchor at the end (scene-set)
    CamOffset m_camOffset;                             // added to the anchor pose
    engine::Ref<CombineEffect> m_winEffect;            // played on a win
    engine::Ref<HandTUTHandler> m_tutHandler;          // tutorial hand
    int m_oldCoins = 0;                                // coin baseline of GetCoinsAdded
    engine::Ref<MousePainter> m_mousePainter;          // painter of the pore-strip task
    engine::Ref<CharacterHandler> m_characterHandler;  // holds the patient
    engine::Ref<engine::SceneObject> m_hudUI;          // in-play overlay, hidden at the end
    engine::Ref<engine::RichLabel> m_dayText;          // shows the level number
    engine::Ref<ResourcesManager> m_rsManager;         // the tool unlock table
    engine::Ref<ToolHandler> m_toolHandler;            // owner of the tools

protected:
    void Awake() override;      // publishes I; puts the level under this object
    void Start() override;      // sets the level up and starts play in the same frame
    void Update() override;     // the frame of play or of the end of the level
    void OnDestroy() override;  // clears I

private:
    LevelEvents& m_events;

    void UpdateEndGame();            // the end-of-level frame
    void ShowDisappointment();       // a lost level: the patient's face turns cross
    engine::Sequence EndSequence();  // the overlay, the tool and the end pages, timed from the end
};
