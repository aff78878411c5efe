#pragma once
// The shaver task: a hair is cut on the first frame the shaver's tip touches it.

#include "gameplay/TaskEntity.h"

class ShaversTask : public TaskEntity {
public:
    bool OnUpdate(LevelEntity* levelEntity) override;  // removes every target under the tip at once; false
};
