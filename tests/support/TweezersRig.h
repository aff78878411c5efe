#pragma once
// The pin test scene with a pair of tweezers added under the tool handler, a tweezers task with a finish
// effect, and long plugs whose free ends are real bodies held by a spring. Build it inside a creation
// batch.

#include "effects/CombineEffect.h"
#include "support/PinRig.h"
#include "tasks/LongBlackheads.h"
#include "tasks/PlugSpring.h"
#include "tasks/TweezersTask.h"
#include "tasks/TweezersTool.h"

#include <engine/fx/ParticleSystem.h>
#include <engine/physics/Rigidbody.h>
#include <engine/render/Animator.h>
#include <engine/render/Mesh.h>
#include <engine/render/SkinnedMeshRenderer.h>

#include <memory>
#include <string>

namespace testsupport {

inline constexpr float TWEEZERS_TIP_RADIUS = 0.01f;  // radius of the tips' hit area
inline constexpr int PLUG_SHAPES = 2;                // blend shapes of a plug's mesh

// Runs the current tool, then the tweezers task, as the level does each frame, and keeps what the task
// answered.
class TweezersPlayDriver : public engine::Component {
public:
    ToolHandler* handler = nullptr;
    TweezersTask* task = nullptr;
    LevelEntity* level = nullptr;
    bool lastAnswer = false;  // the task's answer in the latest frame
    int trueAnswers = 0;      // frames in which the task answered true

protected:
    void Update() override {
        handler->OnUpdate();
        lastAnswer = task->OnUpdate(level);
        if (lastAnswer) ++trueAnswers;
    }
};

struct TweezersRig {
    PinRig pin;  // camera, nose, controller, level, head, handler and a plain pin tool
    TweezersTool* tweezers = nullptr;
    ToolMoveHelper* mover = nullptr;
    engine::Animator* animator = nullptr;
    engine::Rigidbody* grip = nullptr;  // the kinematic body at the tips' grip point
    TweezersTask* task = nullptr;
    CombineEffect* effect = nullptr;
};

inline TweezersRig BuildTweezersRig() {
    TweezersRig rig;
    rig.pin = BuildPinRig(ToolEntity::Tool::ThinSpin, true, true);

    engine::SceneObject* toolObj = engine::CreateObject("Tweezers", &rig.pin.handlerObj->GetTransform());
    rig.animator = toolObj->AddComponent<engine::Animator>();
    rig.animator->AddState(TweezersTool::OPEN_STATE);
    rig.animator->AddState(TweezersTool::CLOSE_STATE);
    TweezersTool* tool = toolObj->AddComponent<TweezersTool>();
    rig.tweezers = tool;
    tool->m_tool = ToolEntity::Tool::Tweezers;
    tool->m_animator = rig.animator;
    tool->m_layerMask = engine::LayerMask::Of(PIN_NOSE_LAYER);
    tool->m_holder = &engine::CreateObject("Holder", &toolObj->GetTransform())->GetTransform();
    tool->m_targetMarker = &engine::CreateObject("Marker", tool->m_holder)->GetTransform();
    tool->m_targetMarker->SetPosition({0, 0, -0.2f});
    engine::SceneObject* gripObj = engine::CreateObject("Grip", tool->m_holder);
    gripObj->GetTransform().SetPosition({0, 0, 0});  // on the nose surface, where the tips close
    rig.grip = gripObj->AddComponent<engine::Rigidbody>();
    rig.grip->SetIsKinematic(true);
    rig.grip->SetUseGravity(false);
    tool->m_jointTM = &gripObj->GetTransform();

    engine::SceneObject* graphics = engine::CreateObject("Graphics", &toolObj->GetTransform());
    rig.mover = graphics->AddComponent<ToolMoveHelper>();
    rig.mover->m_speedFactor = 0.02f;
    rig.mover->m_offsetOut = {0, -1, 0};
    tool->m_movHelper = rig.mover;
    tool->m_thinPinHolder = &engine::CreateObject("TipHolder", &graphics->GetTransform())->GetTransform();
    tool->m_thinPinHolder->SetPosition({0, 0, -0.3f});
    tool->m_thinPinHolderGraphics = &engine::CreateObject("Tips", tool->m_thinPinHolder)->GetTransform();
    tool->m_thinPinHolderGraphics->SetLocalPosition({0, 0, ThinPinTool::RETRACTED_DEPTH});
    engine::SceneObject* tip = engine::CreateObject("TipArea", tool->m_thinPinHolderGraphics);
    auto* tipArea = tip->AddComponent<TargetEntity>();
    tipArea->m_target = &tip->GetTransform();
    tipArea->m_RadiusMarker = &engine::CreateObject("Rim", &tip->GetTransform())->GetTransform();
    tipArea->m_RadiusMarker->SetLocalPosition({TWEEZERS_TIP_RADIUS, 0, 0});
    tool->m_targetHandler = tipArea;

    engine::SceneObject* taskObj = engine::CreateObject("TweezersTask");
    rig.task = taskObj->AddComponent<TweezersTask>();
    rig.task->m_type = ToolEntity::Tool::Tweezers;
    engine::SceneObject* effectObj = engine::CreateObject("PlugOutEffect");
    rig.effect = effectObj->AddComponent<CombineEffect>();
    auto* sparks = effectObj->AddComponent<engine::ParticleSystem>();
    sparks->Main().playOnAwake = false;
    sparks->Main().looping = false;
    sparks->Main().duration = 5;
    sparks->Main().startLifetime = 5;
    sparks->Emission().rateOverTime = 0;
    sparks->Emission().bursts = {{0.0f, 4}};
    rig.effect->OnValidate();
    rig.task->m_acneFinishEffect = rig.effect;
    return rig;
}

// A plug mesh of one triangle with PLUG_SHAPES blend shapes.
inline engine::MeshPtr PlugMesh() {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->vertices = {{0, 0, 0}, {0.01f, 0, 0}, {0, 0.01f, 0}};
    mesh->triangles = {0, 1, 2};
    for (int i = 0; i < PLUG_SHAPES; ++i) {
        mesh->blendShapes.push_back({"Stretch" + std::to_string(i),
                                     std::vector<engine::Vector3>(3, engine::Vector3(0, 0, -0.01f)),
                                     {}});
    }
    mesh->RecalculateBounds();
    return mesh;
}

// A long plug rooted on the nose surface at (x, y), chosen for this level: a stretchable mesh, and a free
// end (a gravity body beside the plug, not below it, so that moving the plug does not carry it) that a
// spring holds at the root.
inline LongBlackheads* AddPlug(TweezersTask* task, float x, float y, const char* name = "Plug") {
    auto* plug = AddChosenTarget<LongBlackheads>(task, x, y, name);
    engine::SceneObject* meshObj = engine::CreateObject("PlugMesh", &plug->GetTransform());
    plug->m_skinnedMeshRenderer = meshObj->AddComponent<engine::SkinnedMeshRenderer>();
    plug->m_skinnedMeshRenderer->SetSharedMesh(PlugMesh());
    engine::SceneObject* endObj = engine::CreateObject(std::string(name) + "End", &task->GetTransform());
    endObj->GetTransform().SetPosition({x, y, 0});
    plug->m_endRgBody = endObj->AddComponent<engine::Rigidbody>();
    auto* spring = endObj->AddComponent<PlugSpring>();
    spring->m_root = &plug->GetTransform();
    return plug;
}

// Puts the driver on the handler's object and makes the rig's controller the live one.
inline TweezersPlayDriver* StartTweezersDriver(const TweezersRig& rig) {
    auto* driver = rig.pin.handlerObj->AddComponent<TweezersPlayDriver>();
    driver->handler = rig.pin.handler;
    driver->task = rig.task;
    driver->level = rig.pin.level;
    LevelManager::I = rig.pin.controller;
    return driver;
}

}  // namespace testsupport
