#pragma once
// A small cleaning scene for tool and task tests: the main camera, a flat nose on its own layer, a level
// controller that is never switched on (tools and tasks reach the level, head and camera through it, as in
// play), the patient's head, and one pin-like tool under a tool handler. Build it inside a creation batch.

#include "gameplay/AcneEntity.h"
#include "gameplay/CameraFollow.h"
#include "gameplay/Character.h"
#include "gameplay/Head.h"
#include "gameplay/LevelEntity.h"
#include "gameplay/LevelEvents.h"
#include "gameplay/LevelManager.h"
#include "gameplay/TargetEntity.h"
#include "gameplay/TaskEntity.h"
#include "gameplay/ToolHandler.h"
#include "gameplay/ToolMoveHelper.h"
#include "tasks/ThinPinTool.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/physics/Collider.h>
#include <engine/render/Camera.h>

namespace testsupport {

inline constexpr int PIN_NOSE_LAYER = 8;
inline const engine::Vector2 SCREEN_CENTRE{270, 480};  // the camera looks at the world origin through it

// Runs the current tool, then the task, as the level does each frame; optionally feeds the target's
// progress back to the tool.
class PinPlayDriver : public engine::Component {
public:
    ToolHandler* handler = nullptr;
    TaskEntity* task = nullptr;
    LevelEntity* level = nullptr;
    bool feedProgress = false;

protected:
    void Update() override {
        handler->OnUpdate();
        if (!task) return;
        task->OnUpdate(level);
        if (!feedProgress) return;
        if (ToolEntity* tool = handler->GetCurrTool()) {
            AcneEntity* acne = task->GetCurrAcne();
            tool->OnActivating(acne ? acne->m_currFactor : 0);
        }
    }
};

// The level events of a controller made for a test, kept on the controller's object for as long as it lives.
class LevelEventsHolder : public engine::Component {
public:
    LevelEvents events;  // nothing listens unless the test connects
};

struct PinRig {
    LevelManager* controller = nullptr;
    CameraFollow* camera = nullptr;  // only when asked for
    LevelEntity* level = nullptr;
    Head* head = nullptr;
    ToolHandler* handler = nullptr;
    engine::SceneObject* handlerObj = nullptr;
    ThinPinTool* tool = nullptr;
    ToolMoveHelper* mover = nullptr;
};

inline PinRig BuildPinRig(ToolEntity::Tool kind, bool withNose, bool withCameraFollow) {
    PinRig rig;
    engine::SceneObject* cameraObj = engine::CreateObject("Camera");
    cameraObj->SetTag(engine::Camera::MAIN_CAMERA_TAG);
    cameraObj->GetTransform().SetPosition({0, 0, -1});
    cameraObj->AddComponent<engine::Camera>();

    if (withNose) {
        engine::SceneObject* nose = engine::CreateObject("Nose");
        nose->SetLayer(PIN_NOSE_LAYER);
        nose->GetTransform().SetPosition({0, 0, 0.05f});  // front face on z = 0, facing the camera
        nose->AddComponent<engine::BoxCollider>()->SetSize({4, 4, 0.1f});
    }

    engine::SceneObject* controllerObj = engine::CreateObject("Controller");
    controllerObj->SetActive(false);
    rig.controller =
        controllerObj->AddComponent<LevelManager>(controllerObj->AddComponent<LevelEventsHolder>()->events);
    if (withCameraFollow) {
        rig.camera = controllerObj->AddComponent<CameraFollow>();
        rig.controller->m_cameraHandler = rig.camera->RefAs<CameraFollow>();
    }
    rig.level = engine::CreateObject("Level")->AddComponent<LevelEntity>();
    rig.controller->m_level = rig.level->RefAs<LevelEntity>();
    engine::SceneObject* characterObj = engine::CreateObject("Character");
    auto* character = characterObj->AddComponent<CharacterEntity>();
    rig.head = engine::CreateObject("Face", &characterObj->GetTransform())->AddComponent<Head>();
    character->m_head = rig.head->RefAs<Head>();
    rig.level->m_character = character->RefAs<CharacterEntity>();

    rig.handlerObj = engine::CreateObject("ToolHandler");
    rig.handler = rig.handlerObj->AddComponent<ToolHandler>();
    rig.level->m_toolHandler = rig.handler->RefAs<ToolHandler>();
    engine::SceneObject* toolObj = engine::CreateObject("Pin", &rig.handlerObj->GetTransform());
    ThinPinTool* tool = toolObj->AddComponent<ThinPinTool>();
    rig.tool = tool;
    tool->m_tool = kind;
    tool->m_layerMask = engine::LayerMask::Of(PIN_NOSE_LAYER);
    tool->m_holder = &engine::CreateObject("Holder", &toolObj->GetTransform())->GetTransform();
    tool->m_targetMarker = &engine::CreateObject("Marker", tool->m_holder)->GetTransform();
    tool->m_targetMarker->SetPosition({0, 0, -0.2f});
    engine::SceneObject* graphics = engine::CreateObject("Graphics", &toolObj->GetTransform());
    rig.mover = graphics->AddComponent<ToolMoveHelper>();
    rig.mover->m_speedFactor = 0.02f;
    rig.mover->m_offsetOut = {0, -1, 0};
    tool->m_movHelper = rig.mover;
    tool->m_thinPinHolder = &engine::CreateObject("PinHolder", &graphics->GetTransform())->GetTransform();
    tool->m_thinPinHolder->SetPosition({0, 0, -0.3f});
    tool->m_thinPinHolderGraphics =
        &engine::CreateObject("PinGraphics", tool->m_thinPinHolder)->GetTransform();
    tool->m_thinPinHolderGraphics->SetLocalPosition({0, 0, ThinPinTool::RETRACTED_DEPTH});
    engine::SceneObject* tip = engine::CreateObject("Tip", tool->m_thinPinHolderGraphics);
    auto* tipArea = tip->AddComponent<TargetEntity>();
    tipArea->m_target = &tip->GetTransform();
    tipArea->m_RadiusMarker = &engine::CreateObject("Rim", &tip->GetTransform())->GetTransform();
    tipArea->m_RadiusMarker->SetLocalPosition({0.01f, 0, 0});
    tool->m_targetHandler = tipArea;
    return rig;
}

// A target of kind T on the nose surface at (x, y), under the task and already chosen for this level.
template <class T> T* AddChosenTarget(TaskEntity* task, float x, float y, const char* name = "Target") {
    engine::SceneObject* object = engine::CreateObject(name, &task->GetTransform());
    object->GetTransform().SetPosition({x, y, 0});
    T* target = object->AddComponent<T>();
    task->m_currList.push_back(target);
    task->m_acneEntities.push_back(target);
    return target;
}

// Puts the driver on the handler's object and makes the rig's controller the live one.
inline PinPlayDriver* StartPinDriver(const PinRig& rig, TaskEntity* task, bool feedProgress) {
    auto* driver = rig.handlerObj->AddComponent<PinPlayDriver>();
    driver->handler = rig.handler;
    driver->task = task;
    driver->level = rig.level;
    driver->feedProgress = feedProgress;
    LevelManager::I = rig.controller;
    return driver;
}

}  // namespace testsupport
