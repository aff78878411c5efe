/*
 * Creates the small building blocks of the scenes: objects, shapes, animators, particle effects
 * and places on the nose. Everything starts from Make, and the other helpers add components or a
 * placement to what it returns. Spots are computed as unit normals in the nose's frame and turned
 * into world positions only when an object is put there.
 */
#include "scenes/SceneBuilding.h"

#include "art/ProceduralMeshes.h"
#include "effects/CombineEffect.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/fx/ParticleSystem.h>
#include <engine/render/Animator.h>
#include <engine/render/Renderer.h>

#include <cmath>

namespace SceneBuilding {

namespace {

// One burst of short-lived particles; played by its effect group, never by itself.
engine::ParticleSystem* AddBurst(engine::SceneObject& object, int count, float lifetime, float speed,
                                 engine::Color color) {
    engine::ParticleSystem* particles = object.AddComponent<engine::ParticleSystem>();
    particles->Main().playOnAwake = false;
    particles->Main().looping = false;
    particles->Main().duration = lifetime;
    particles->Main().startLifetime = engine::MinMaxFloat(lifetime);
    particles->Main().startSpeed = engine::MinMaxFloat(speed);
    particles->Main().startSize = engine::MinMaxFloat(0.01f);
    particles->Main().startColor = engine::MinMaxColor(color);
    // Particles already in flight stay on their course in the world even if the effect's object
    // moves or turns.
    particles->Main().simulationSpace = engine::ParticleSimulationSpace::World;
    // With no steady rate, the single burst at time 0 is the whole output: exactly count particles
    // per play.
    particles->Emission().rateOverTime = 0;
    particles->Emission().bursts = {{0.0f, count}};
    particles->Shape().type = engine::ParticleShapeType::Sphere;
    particles->Shape().radius = 0.01f;
    return particles;
}

}  // namespace

engine::SceneObject* Make(const std::string& name, engine::Transform* parent) {
    return engine::CreateObject(name, parent);
}

engine::Transform* MakeAt(const std::string& name, engine::Transform* parent, engine::Vector3 localPos) {
    engine::SceneObject* object = Make(name, parent);
    object->GetTransform().SetLocalPosition(localPos);
    return &object->GetTransform();
}

engine::MeshRenderer* AddShape(engine::SceneObject& object, engine::MeshPtr mesh,
                               engine::MaterialPtr material) {
    // Mesh and material are set as shared, so a handle passed to several calls serves all those
    // objects, and changing it changes each of them.
    object.AddComponent<engine::MeshFilter>()->SetSharedMesh(std::move(mesh));
    engine::MeshRenderer* renderer = object.AddComponent<engine::MeshRenderer>();
    renderer->SetSharedMaterial(std::move(material));
    return renderer;
}

engine::Animator* AddAnimator(engine::SceneObject& object, std::initializer_list<const char*> states) {
    engine::Animator* animator = object.AddComponent<engine::Animator>();
    for (const char* state : states) animator->AddState(state);
    return animator;
}

CombineEffect* MakeEffect(const std::string& name, engine::Transform* parent, engine::Vector3 localPos,
                          engine::Color color, float lifetime) {
    engine::SceneObject* object = Make(name, parent);
    object->GetTransform().SetLocalPosition(localPos);
    CombineEffect* effect = object->AddComponent<CombineEffect>();
    // Sparks fly farther and live longer than drops. With a lifetime of 0.5 s they travel 0.1
    // units, while the drops last 0.3 s and travel 0.03.
    AddBurst(*Make("Sparks", &object->GetTransform()), 12, lifetime, 0.2f, color);
    AddBurst(*Make("Drops", &object->GetTransform()), 6, lifetime * 0.6f, 0.1f, engine::Color(1, 1, 1, 1));
    // Called last, when both bursts are already children of the effect, so that it sees the
    // finished group.
    effect->OnValidate();
    return effect;
}

engine::Vector3 SpotNormal(int index, float turn) {
    if (index == 0) return {0, 0, -1};
    constexpr float DEG = 3.14159265f / 180;
    // Ring spots are 45 degrees apart and start at index 1. With turn 0, index 1 gives about
    // (0.57, 0, -0.82) and index 3 gives (0, 0.57, -0.82); index 9 lands on index 1 again. The
    // turn does not affect the middle spot.
    const float around = (static_cast<float>(index - 1) * 45 + turn) * DEG;
    const float tilt = SPOT_RING_ANGLE * DEG;
    return {std::sin(tilt) * std::cos(around), std::sin(tilt) * std::sin(around), -std::cos(tilt)};
}

engine::SceneObject* MakeEmptiedPore(engine::Transform* parent, engine::Color color) {
    engine::SceneObject* pore = Make("Emptied", parent);
    engine::Transform& t = pore->GetTransform();
    // The cylinder's axis is y; a quarter turn about x lays it along z, so the thin disc faces out
    // of the skin when the parent's z does.
    t.SetLocalEulerAngles({90, 0, 0});
    AddShape(*pore, ProceduralMeshes::Cylinder(PIMPLE_RADIUS * 0.8f, 0.001f, 10),
             ProceduralMeshes::FlatMaterial("EmptiedPore", color));
    pore->SetActive(false);
    return pore;
}

engine::SceneObject* MakeAtSpot(const std::string& name, engine::Transform* parent, engine::Transform* nose,
                                float noseRadius, int spot, float turn) {
    const engine::Vector3 normal = SpotNormal(spot, turn);
    engine::SceneObject* object = Make(name, parent);
    engine::Transform& t = object->GetTransform();
    // Position and direction are set in world space after parenting, so the parent may be any
    // object, not just the nose. The radius is measured in the nose's own frame.
    t.SetPosition(nose->TransformPoint(normal * noseRadius));
    t.SetForward(nose->TransformDirection(normal));
    return object;
}

}  // namespace SceneBuilding
