#pragma once
// The thin-pin task: squeeze the chosen pimples one by one by holding the pin on them, with the patient's
// reactions, a finish effect and a camera bump.

#include "gameplay/TaskEntity.h"

class CombineEffect;

class ThinPinTask : public TaskEntity {
public:
    void SetUp(LevelEntity* levelEntity) override;     // exactly the base's choice of targets
    bool OnUpdate(LevelEntity* levelEntity) override;  // squeezes the pimple under the pin
    AcneEntity* GetCurrAcne() override;                // the pimple under the pin, or none

    CombineEffect* m_acneFinishEffect = nullptr;  // played where a pimple is removed
};
