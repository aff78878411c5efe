#pragma once
// The vacuum task: every pimple under the vacuum's tip is sucked out at once. It alternates between two
// target layouts over the first four vacuum tasks the player meets, then picks one at random.

#include "gameplay/TaskEntity.h"

class VacuumTask : public TaskEntity {
public:
    static constexpr const char* VACUUM_INDEX_KEY = "VACUUM_INDEX";  // vacuum tasks set up so far
    static constexpr int ALTERNATING_TASKS = 4;                      // tasks that alternate the layouts
    static constexpr float PULSE_TIME = 0.025f;  // between two light pulses while sucking, s

    void SetUp(LevelEntity* levelEntity) override;     // shows one layout, then the base's choice in it
    bool OnUpdate(LevelEntity* levelEntity) override;  // every target under the tip progresses; false

    engine::Transform* m_acneHolder2 = nullptr;  // parent of the second layout; the first is m_acneHolder
};
