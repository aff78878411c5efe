#pragma once
// The tweezers task: grab one long plug, keep the finger down and drag until the plug comes out.

#include "gameplay/TaskEntity.h"

#include <vector>

class CombineEffect;
class LongBlackheads;
class TweezersTool;

class TweezersTask : public TaskEntity {
public:
    static constexpr float PULSE_STRETCH = 0.005f;    // further stretch between two medium pulses
    static constexpr float PULL_OUT_LENGTH = 0.175f;  // stretch at which the plug comes out

    void SetUp(LevelEntity* levelEntity) override;        // the base choice, then the chosen plugs
    void OnActivated(LevelEntity* levelEntity) override;  // takes the level's tweezers, if that is the tool
    bool OnUpdate(LevelEntity* levelEntity) override;     // true only in the frame a plug is grabbed
    AcneEntity* GetCurrAcne() override;                   // the held plug, or none

    CombineEffect* m_acneFinishEffect = nullptr;     // played where a plug comes out
    std::vector<LongBlackheads*> m_longBlackheads;   // the chosen plugs, filled at set-up
    TweezersTool* m_currTool = nullptr;              // the level's tweezers, or none: the task does nothing
    LongBlackheads* m_currLongBlackheads = nullptr;  // the plug being held, or none
    float m_oldLen = 0;                              // stretch at the last medium pulse

private:
    void PullOut(LevelEntity* levelEntity);  // the held plug is out
    void Release(LevelEntity* levelEntity);  // the finger let go of the held plug
};
