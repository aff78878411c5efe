#include "scenes/BootScene.h"

#include <engine/core/Engine.h>

void BuildBootScene(engine::Scene&) { engine::CreateObject("Boot"); }
