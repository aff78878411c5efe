#pragma once
// The scene every level is played in, authored in code: the camera rig, the patient with its head, skins,
// nose and task objects, the tools, the tutorial hand, the effects, the unlock table and the level
// controller that ties them together.

#include <functional>
#include <vector>

namespace engine {
class Scene;
}
struct LevelEvents;

inline constexpr int NOSE_LAYER = 8;                    // layer of the nose surface the pins' rays hit
inline constexpr const char* NOSE_LAYER_NAME = "Nose";  // its registered name
inline constexpr int FACE_LAYER = 9;                    // the face around the nose, where tweezers can go
inline constexpr const char* FACE_LAYER_NAME = "Face";  // its registered name
// The glue shell over the nose: a paint target only. It meets no other collider in the simulation (the
// nose under it is the solid), so loose pieces are not tested against its fine mesh every step.
inline constexpr int PAINT_LAYER = 10;
inline constexpr const char* PAINT_LAYER_NAME = "Paint";  // its registered name
inline constexpr float NOSE_RADIUS = 0.07f;             // the nose is a ball this big, world units
inline constexpr const char* GIVE_UP_BUTTON = "GiveUpButton";  // the overlay's button that loses the level
inline constexpr int NOSE_SPOTS = 9;                    // target positions on the nose: the middle and a ring

// Builds every object of the level scene; its level controller publishes into events.
void BuildIngameScene(engine::Scene& scene, LevelEvents& events);
// The level scene's parts that are made once and kept (the patient's textures, the glow, the strip's
// sheet, the pictures it shows), as steps of a few milliseconds each for the loading scene to take ahead.
std::vector<std::function<void()>> IngameScenePreparations();
