#pragma once
// Base of every tool the player drags over the nose: its kind, the touch control that turns the finger's
// movement into tool movement, the holder that follows the finger, markers, and the slide-in driver.

#include <engine/core/Component.h>
#include <engine/math/Math.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Transform;
}
class AcneEntity;
class TouchControl;
class ToolMoveHelper;

class ToolEntity : public engine::Component {
public:
    // The kind of a tool, and of the task played with it.
    enum class Tool : int {
        None = -1,
        ThinSpin = 0,
        Strips = 1,
        Vacuum = 2,
        Tweezers = 3,
        Shavers = 4,
        Count = 5
    };

    // One row of the tool unlock table: from how many levels won a tool is available, and how it is shown.
    struct ToolUnlock {
        std::string m_name;           // display name of the tool
        Tool m_tool = Tool::None;     // tool kind of the row
        int m_unlockLevel = 0;        // levels won from which the tool is available
        std::string m_outLineSprite;  // name of the outline picture shown while the tool is being unlocked
        std::string m_icon;           // name of the tool's icon
        float m_probability = 1;      // weight in random choices

        bool IsUnlocked() const;      // LAST_LEVEL has reached m_unlockLevel
        bool IsJustUnlocked() const;  // the level about to be played is the first one with this tool

        // May task join a level that already has currTasks: no kind twice, and Strips, Vacuum and Shavers
        // never together.
        static bool CanAddToLevel(Tool task, const std::vector<Tool>& currTasks);
    };

    static const char* ToolName(Tool tool);  // the enumerator's name ("ThinSpin"); "None" for unknown values

    ToolEntity();
    ~ToolEntity() override;

    virtual void ActiveTool();                   // slides the tool in and restarts its action
    virtual void DisableTool(float delayTimer);  // slides the graphics out after the delay, drops the finger
    virtual void OnUpdate();                     // every frame while current; concrete tools move here
    virtual bool OnStop();                       // true once per stop: sets m_isStop, false when already set
    virtual void OnStarted();                    // a tweezers task began pulling
    virtual void OnStopped();                    // a tweezers task stopped pulling
    virtual bool CheckTarget(AcneEntity* targetEntity);  // the target lies under the tool; never for the base
    virtual bool IsActivating();                         // the finger is down on the tool
    virtual bool IsToolReady();                          // the tool may work on targets now
    virtual void ResetTarget();                          // forgets the tool's tip state
    virtual void Explose();                              // hook for tools that burst; nothing here
    virtual void OnResetToDefault();                     // eases the tool back toward rest; nothing here
    virtual float GetDisTravelled();                     // distance the finger travelled, screen widths
    virtual engine::Transform* GetToolMarker();          // the tool's tip; none for the base
    virtual engine::Transform* GetNoseEffectMarker();    // where this tool's nose effects play
    virtual void OnActivating(float percentage);         // progress of the tool's action, fed by the level

    void ResetTimer();                      // the finger counts as down on the tool now
    float GetTimeSinceLastActived() const;  // seconds since the finger was last down on the tool
    bool IsShowing() const;                 // the tool's object is active
    void ResetPos();                        // back to the local position the tool had when created
    float GetXOffset() const;               // local x of the holder
    float GetYOffset() const;               // local y of the holder
    void ResetTouch();                      // drops the finger from the touch control

    Tool m_tool = Tool::None;                         // kind of the tool
    engine::Transform* m_holder = nullptr;            // follows the finger; its local x and y are the offsets
    engine::Transform* m_toolHolder = nullptr;        // parent of the tool's graphics
    engine::Transform* m_noseEffectMarker = nullptr;  // where nose effects of this tool are placed
    ToolMoveHelper* m_movHelper = nullptr;            // slides the graphics in and out; optional
    std::unique_ptr<TouchControl> m_touchControl;     // created by the concrete tool when it is created
    engine::Transform* m_targetMarker = nullptr;      // marker of the tool's target point
    engine::Vector3 m_orgPos{0};                      // local position at creation: the rest position
    bool m_isStop = true;                             // cleared on every tool update
    float m_actionFactor = 0;                         // progress of the tool's action, 0 to 1
    float m_scanTravelled = 0;                        // distance travelled by the finger, screen widths
    float m_timeSinceLastActived = 0;                 // game time of the last frame the finger was down, s
    float m_stateTimer = 0;                           // pacing timer of the concrete tools, s
    bool m_isToolReady = false;                       // flag for the concrete tools

protected:
    void Awake() override;  // remembers the rest position; concrete tools create their touch control first
};
