#pragma once
// Small helpers the scene builders share: named objects, shapes with flat looks, animators whose states
// exist by name, effect groups, the spots on the nose and the emptied pore shown where a target was.

#include <engine/math/Math.h>
#include <engine/render/Material.h>
#include <engine/render/Mesh.h>

#include <initializer_list>
#include <string>

namespace engine {
class Animator;
class MeshRenderer;
class SceneObject;
class Transform;
}  // namespace engine
class CombineEffect;

namespace SceneBuilding {

inline constexpr float SPOT_RING_ANGLE = 35;    // degrees from the nose's axis to the ring of spots
inline constexpr float PIMPLE_RADIUS = 0.006f;  // size of a small pimple's head, world units

engine::SceneObject* Make(const std::string& name, engine::Transform* parent = nullptr);
engine::Transform* MakeAt(const std::string& name, engine::Transform* parent, engine::Vector3 localPos);
engine::MeshRenderer* AddShape(engine::SceneObject& object, engine::MeshPtr mesh,
                               engine::MaterialPtr material);
// An animator whose states exist by name; what each shows is left to the art.
engine::Animator* AddAnimator(engine::SceneObject& object, std::initializer_list<const char*> states);
// An effect group of two short bursts under one object.
CombineEffect* MakeEffect(const std::string& name, engine::Transform* parent, engine::Vector3 localPos,
                          engine::Color color, float lifetime);
// Spot i on the nose's front, as the outward normal in the nose's frame: the middle, then a ring of eight
// turned by turn degrees. The normal points toward the camera.
engine::Vector3 SpotNormal(int index, float turn = 0);
// The emptied pore shown once a target is removed; off until then.
engine::SceneObject* MakeEmptiedPore(engine::Transform* parent, engine::Color color = {0.55f, 0.3f, 0.3f, 1});
// A target object at a nose spot under parent: on the skin, its local z pointing out of it.
engine::SceneObject* MakeAtSpot(const std::string& name, engine::Transform* parent, engine::Transform* nose,
                                float noseRadius, int spot, float turn = 0);

}  // namespace SceneBuilding
