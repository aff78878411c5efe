#pragma once
// The scene the game starts in.

namespace engine {
class Scene;
}

void BuildBootScene(engine::Scene& scene);  // the boot object; the loading scenes hang off it later
