#pragma once
// The pin rig dressed for a pore-strip task: a strip tool over the nose, a painted surface with its render
// texture, mesh collider and painter, the peel effect with its sliding piece and the peel mesh, the
// deformable strip, the tutorial hand and blackheads glued to nothing yet. Build it inside a creation batch.

#include "gameplay/Character.h"
#include "gameplay/HandTUTHandler.h"
#include "gameplay/MousePainter.h"
#include "gameplay/ResourcesManager.h"
#include "support/PinRig.h"
#include "tasks/Blackheads.h"
#include "tasks/StripsTask.h"

#include <engine/core/SceneObject.h>
#include <engine/deform/DeformAttach.h>
#include <engine/deform/DeformableMesh.h>
#include <engine/paint/TexturePainter.h>
#include <engine/physics/Collider.h>
#include <engine/render/Animator.h>
#include <engine/render/Material.h>
#include <engine/render/PaintFluid.h>
#include <engine/render/Renderer.h>

#include <memory>

namespace testsupport {

inline constexpr float STRIP_HALF_SIZE = 2;  // the painted surface and the strip span -2..2 in x and y
inline constexpr int STRIP_PAINT_SIZE = 64;  // pixels per side of the paint texture and its read-back
inline constexpr float PEEL_SCALE = 0.5f;    // local scale of the peel effect: one local unit is half a metre

// A square in the xy plane at z = 0 spanning the surface, facing the camera, uv from its corners.
inline engine::MeshPtr MakeStripQuad() {
    auto mesh = std::make_shared<engine::Mesh>();
    const float h = STRIP_HALF_SIZE;
    mesh->vertices = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
    mesh->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh->normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    mesh->triangles = {0, 2, 1, 0, 3, 2};
    mesh->RecalculateBounds();
    return mesh;
}

// The paint texture coordinate of a world point on the surface.
inline engine::Vector2 StripUv(float x, float y) {
    return {(x + STRIP_HALF_SIZE) / (2 * STRIP_HALF_SIZE), (y + STRIP_HALF_SIZE) / (2 * STRIP_HALF_SIZE)};
}

struct StripRig {
    PinRig pin;
    StripsTask* task = nullptr;
    HandTUTHandler* hand = nullptr;
    engine::TexturePainter* painter = nullptr;
    MousePainter* mousePainter = nullptr;
    engine::RenderTexturePtr paint;
    engine::TexturePtr bump;
    engine::MeshCollider* surface = nullptr;
    engine::Transform* piece = nullptr;    // the peel effect's sliding child
    engine::Transform* targets = nullptr;  // parent of the blackheads, outside the task's own choice
};

// Everything but the blackheads. The task sits under a head that holds it for its kind, and the controller
// knows the head, the tools, the painter, the hand and an unlock table that plays only the strip.
inline StripRig BuildStripRig() {
    StripRig rig;
    rig.pin = BuildPinRig(ToolEntity::Tool::Strips, true, false);
    LevelManager* controller = rig.pin.controller;
    CharacterEntity* character = rig.pin.level->m_character.Get();

    HeadManager* headManager =
        engine::CreateObject("Head", &character->GetTransform())->AddComponent<HeadManager>();
    character->m_headManager = headManager->RefAs<HeadManager>();
    auto* characterHandler = controller->Object().AddComponent<CharacterHandler>();
    characterHandler->m_character = character->RefAs<CharacterEntity>();
    controller->m_characterHandler = characterHandler->RefAs<CharacterHandler>();
    controller->m_toolHandler = rig.pin.handler->RefAs<ToolHandler>();
    auto* resources = engine::CreateObject("Resources")->AddComponent<ResourcesManager>();
    ToolEntity::ToolUnlock strips;
    strips.m_tool = ToolEntity::Tool::Strips;
    resources->m_toolUnlocks.push_back(strips);
    controller->m_rsManager = resources->RefAs<ResourcesManager>();

    auto* faceAnimator = rig.pin.head->Object().AddComponent<engine::Animator>();
    for (const char* state : {"IDLE", "TOOL_MOVING", "PAIN", "END_PAIN", "ANGRY", "FUN"}) {
        faceAnimator->AddState(state);
    }
    rig.pin.head->m_animator = faceAnimator->RefAs<engine::Animator>();

    engine::SceneObject* handObj = engine::CreateObject("Hand");
    rig.hand = handObj->AddComponent<HandTUTHandler>();
    engine::SceneObject* handHolder = engine::CreateObject("HandHolder", &handObj->GetTransform());
    handHolder->SetActive(false);
    rig.hand->m_holder = handHolder->SelfRef();
    auto* handAnimator = handHolder->AddComponent<engine::Animator>();
    for (const char* gesture : {"DRAG", "DOWN", "LEFT", "RIGHT"}) handAnimator->AddState(gesture);
    rig.hand->m_animator = handAnimator->RefAs<engine::Animator>();
    controller->m_tutHandler = rig.hand->RefAs<HandTUTHandler>();

    engine::SceneObject* taskObj = engine::CreateObject("StripsTask", &headManager->GetTransform());
    rig.task = taskObj->AddComponent<StripsTask>();
    rig.task->m_type = ToolEntity::Tool::Strips;
    headManager->m_tasks.push_back(rig.task->RefAs<TaskEntity>());

    engine::SceneObject* surfaceObj = engine::CreateObject("PaintSurface");
    surfaceObj->AddComponent<engine::MeshFilter>()->SetSharedMesh(MakeStripQuad());
    auto* paintRenderer = surfaceObj->AddComponent<engine::MeshRenderer>();
    rig.paint = std::make_shared<engine::RenderTexture>("Paint", STRIP_PAINT_SIZE, STRIP_PAINT_SIZE);
    rig.bump = std::make_shared<engine::Texture>("NoseBump", 4, 4);
    auto paintMaterial = std::make_shared<engine::Material>();
    paintMaterial->SetMainTexture(rig.paint);
    paintMaterial->SetTexture(engine::Material::BUMP_MAP, rig.bump);
    paintRenderer->SetSharedMaterial(paintMaterial);
    rig.surface = surfaceObj->AddComponent<engine::MeshCollider>();
    rig.surface->SetSharedMesh(MakeStripQuad());
    rig.task->m_paintMeshRenderer = paintRenderer;
    rig.task->m_meshCollider = rig.surface;
    rig.task->m_heightFluid = surfaceObj->AddComponent<engine::PaintFluid>();
    rig.task->m_heightFluid->createTextureSize = STRIP_PAINT_SIZE;

    engine::SceneObject* painterObj = engine::CreateObject("Painter");
    rig.painter = painterObj->AddComponent<engine::TexturePainter>();
    rig.painter->SetSurface(rig.surface, rig.paint);
    rig.painter->SetBrush({3.0f / STRIP_PAINT_SIZE, 1.0f, {1, 1, 1, 1}});
    rig.mousePainter = painterObj->AddComponent<MousePainter>();
    controller->m_mousePainter = rig.mousePainter->RefAs<MousePainter>();

    engine::SceneObject* effectObj = engine::CreateObject("PeelEffect");
    effectObj->GetTransform().SetPosition({0.2f, 0, 0});
    effectObj->GetTransform().SetLocalScale(engine::Vector3(PEEL_SCALE));
    rig.piece = &engine::CreateObject("StripPiece", &effectObj->GetTransform())->GetTransform();
    rig.piece->SetLocalPosition({StripsTask::RELEASED_X, 0, 0});
    rig.task->m_flipEffectTM = &effectObj->GetTransform();
    engine::SceneObject* peelObj = engine::CreateObject("PeelMesh");
    peelObj->AddComponent<engine::MeshFilter>()->SetSharedMesh(MakeStripQuad());
    rig.task->m_flipMeshRenderer = peelObj->AddComponent<engine::MeshRenderer>();
    rig.task->m_flipMeshRenderer->SetSharedMaterial(std::make_shared<engine::Material>());

    engine::SceneObject* stripObj = engine::CreateObject("Strip");
    stripObj->AddComponent<engine::MeshFilter>()->SetSharedMesh(MakeStripQuad());
    rig.task->m_megaModify = stripObj->AddComponent<engine::DeformableMesh>();

    rig.targets = &engine::CreateObject("Targets")->GetTransform();
    return rig;
}

// A blackhead at (x, y) on the surface, chosen for this level: its plug carries the attach component, and
// the plug's graphics are turned so that a turn on attaching would show.
inline Blackheads* AddBlackhead(StripRig& rig, float x, float y) {
    engine::SceneObject* object = engine::CreateObject("Blackhead", rig.targets);
    object->GetTransform().SetPosition({x, y, 0});
    auto* blackhead = object->AddComponent<Blackheads>();
    blackhead->uv = StripUv(x, y);
    engine::SceneObject* plug = engine::CreateObject("Plug", &object->GetTransform());
    blackhead->m_megaAttach = plug->AddComponent<engine::DeformAttach>();
    engine::SceneObject* graphics = engine::CreateObject("PlugGraphics", &plug->GetTransform());
    graphics->GetTransform().SetEulerAngles({20, 35, 50});
    rig.task->m_currList.push_back(blackhead);
    return blackhead;
}

}  // namespace testsupport
