#include "scenes/IngameTasks.h"

#include "art/PlugStretch.h"
#include "art/ProceduralMeshes.h"
#include "art/StripArt.h"
#include "art/TargetArt.h"
#include "gameplay/MousePainter.h"
#include "gameplay/ToolEntity.h"
#include "scenes/IngameScene.h"
#include "scenes/SceneBuilding.h"
#include "tasks/Blackheads.h"
#include "tasks/HairAcne.h"
#include "tasks/LongBlackheads.h"
#include "tasks/PlugSpring.h"
#include "tasks/ShaversTask.h"
#include "tasks/StripsTask.h"
#include "tasks/TweezersTask.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/deform/DeformAttach.h>
#include <engine/deform/DeformableMesh.h>
#include <engine/paint/TexturePainter.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Rigidbody.h>
#include <engine/render/PaintFluid.h>
#include <engine/render/Renderer.h>
#include <engine/render/SkinnedMeshRenderer.h>
#include <engine/render/Texture.h>

#include <memory>
#include <string>

namespace {

using engine::Color;
using engine::Vector3;
using Tool = ToolEntity::Tool;
namespace pm = ProceduralMeshes;
using namespace SceneBuilding;

constexpr float PAINT_LIFT = 0.0008f;    // the paint surface and the strip lie this far over the skin
constexpr float PAINT_CAP_ANGLE = 55;    // they cover the nose's front up to this angle from its axis
constexpr int PAINT_TEXTURE_SIZE = 256;  // pixels per side of the glue texture and of its read-back
constexpr float BRUSH_SIZE = 0.07f;      // the glue brush's radius, share of the texture's side
constexpr float STRIP_SCALE = 0.16f;     // one local unit of the peel is this many world units
constexpr float STRIP_REST_X = 0.5f;     // the strip piece's local x where the strip covers the nose
// Sizes that read at a glance on a phone: each target's visible part spans about 20 pixels or more of a
// 540 x 960 view of the nose.
constexpr float BLACKHEAD_RADIUS = 0.0045f;       // the plug's dark top
constexpr float BLACKHEAD_PORE_RADIUS = 0.0064f;  // the sore open pore it sits in
constexpr float PLUG_RADIUS = 0.0022f;            // a long plug's shaft; its head and mound are wider
constexpr float PLUG_END_RADIUS = 0.0018f;
constexpr float PLUG_END_MASS = 0.05f;
constexpr float HAIR_LENGTH = 0.018f;
constexpr float HAIR_RADIUS = 0.0014f;
constexpr int HAIRS_PER_TUFT = 3;
constexpr float HAIR_SPLAY = 45;  // degrees each hair leans away from the tuft's axis

constexpr float SHEET_LIFT = 3 * PAINT_LIFT;  // the strip's sheet lies over the glue, the plugs under it
constexpr float SHEET_SIDES_GAP = 0.4f * PAINT_LIFT;  // between the sheet's two sides
constexpr int CAP_RINGS = 18;                         // the strip is finely divided so that it curls smoothly
constexpr int CAP_SEGMENTS = 48;
constexpr float PLUG_ROOT_RADIUS = BLACKHEAD_RADIUS;      // the plug's part in the pore, shown once
constexpr float PLUG_ROOT_LENGTH = 3 * BLACKHEAD_RADIUS;  // the strip has torn it out

// The peel's frame: its local y runs along the nose's axis, so the peel effect's turn about y keeps the
// strip on the nose's front, and the turn toward the finger makes the strip's local -x run from the
// touch through the strip's middle, the way the finger pulls.
constexpr Vector3 STRIP_FRAME_EULER{-90, 180, 0};

void AddBlackhead(StripsTask& task, engine::Transform* nose, int spot) {
    engine::SceneObject* object =
        MakeAtSpot("Blackheads_" + std::to_string(spot), &task.GetTransform(), nose, NOSE_RADIUS, spot);
    Blackheads* blackhead = object->AddComponent<Blackheads>();
    blackhead->SetPosIndex(spot);
    blackhead->uv = pm::CapUV(SpotNormal(spot) * NOSE_RADIUS, NOSE_RADIUS + PAINT_LIFT, PAINT_CAP_ANGLE);
    engine::SceneObject* attach = Make("Attach", &object->GetTransform());
    blackhead->m_megaAttach = attach->AddComponent<engine::DeformAttach>();
    engine::Transform* plug = MakeAt("Plug", &attach->GetTransform(), Vector3(0));
    blackhead->m_holder = plug;
    engine::SceneObject* plugMesh = Make("PlugMesh", plug);
    plugMesh->GetTransform().SetLocalScale({1, 1, 0.6f});
    AddShape(*plugMesh, Art::BlackheadMesh(BLACKHEAD_RADIUS), Art::TargetMaterial("Blackhead"));
    blackhead->m_meshFilter = plugMesh->GetComponent<engine::MeshFilter>();
    engine::SceneObject* root = Make("PlugRoot", plug);
    AddShape(*root, Art::PlugRootMesh(PLUG_ROOT_RADIUS, PLUG_ROOT_LENGTH), Art::TargetMaterial("PlugRoot"));
    blackhead->m_finalObj = MakeEmptiedPore(&object->GetTransform(), Color(0.6f, 0.38f, 0.34f, 1));
    Art::DressEmptiedPore(*blackhead->m_finalObj, BLACKHEAD_PORE_RADIUS, Color(0.6f, 0.38f, 0.34f, 1));
}

void AddLongPlug(TweezersTask& task, engine::Transform* nose, int spot) {
    engine::SceneObject* object =
        MakeAtSpot("LongBlackheads_" + std::to_string(spot), &task.GetTransform(), nose, NOSE_RADIUS, spot);
    engine::Transform& root = object->GetTransform();
    LongBlackheads* plug = object->AddComponent<LongBlackheads>();
    plug->SetPosIndex(spot);
    plug->m_stickPoint = MakeAt("StickPoint", &root, Vector3(0));

    engine::SceneObject* end = Make("End", &root);
    end->GetTransform().SetLocalPosition({0, 0, PLUG_LENGTH});
    end->AddComponent<engine::SphereCollider>()->SetRadius(PLUG_END_RADIUS);
    engine::Rigidbody* body = end->AddComponent<engine::Rigidbody>();
    body->SetUseGravity(false);
    body->SetMass(PLUG_END_MASS);
    body->SetDrag(4);
    body->SetAngularDrag(4);
    end->AddComponent<PlugSpring>()->m_root = &root;
    plug->m_endRgBody = body;

    engine::SceneObject* rod = Make("Plug", &root);
    auto* skinned = rod->AddComponent<engine::SkinnedMeshRenderer>();
    skinned->SetSharedMesh(Art::LongPlugMesh(PLUG_RADIUS, PLUG_LENGTH));
    skinned->SetSharedMaterial(Art::TargetMaterial("LongBlackhead"));
    skinned->SetBones({&root, &end->GetTransform()});
    skinned->SetRootBone(&root);
    plug->m_skinnedMeshRenderer = skinned;
    auto* tension = rod->AddComponent<Art::PlugStretch>();
    tension->m_plug = skinned->RefAs<engine::SkinnedMeshRenderer>();
    tension->m_root = &root;
    tension->m_end = &end->GetTransform();
    tension->m_restLength = PLUG_LENGTH;
    tension->m_outLength = TweezersTask::PULL_OUT_LENGTH;
    plug->m_finalObj = MakeEmptiedPore(&root);
    Art::DressEmptiedPore(*plug->m_finalObj, PIMPLE_RADIUS * 0.8f, Color(0.55f, 0.3f, 0.3f, 1));
}

void AddHairTuft(ShaversTask& task, engine::Transform* nose, int spot, const engine::MaterialPtr& look) {
    engine::SceneObject* object =
        MakeAtSpot("HairAcne_" + std::to_string(spot), &task.GetTransform(), nose, NOSE_RADIUS, spot);
    HairAcne* tuft = object->AddComponent<HairAcne>();
    tuft->SetPosIndex(spot);
    tuft->m_holder = MakeAt("Holder", &object->GetTransform(), Vector3(0));
    tuft->m_hairHolder = MakeAt("Hairs", tuft->m_holder, Vector3(0));
    const engine::MeshPtr hairMesh = Art::HairMesh(HAIR_RADIUS, HAIR_LENGTH);
    for (int i = 0; i < HAIRS_PER_TUFT; ++i) {
        // Each hair stands on the skin and leans outward, a third of a turn from the next.
        engine::SceneObject* lean = Make("Hair" + std::to_string(i), tuft->m_hairHolder);
        lean->GetTransform().SetLocalEulerAngles({0, 0, 120.0f * static_cast<float>(i)});
        engine::SceneObject* hair = Make("Piece", &lean->GetTransform());
        hair->GetTransform().SetLocalEulerAngles({90 - HAIR_SPLAY, 0, 0});
        hair->GetTransform().SetLocalPosition(hair->GetTransform().LocalRotation() *
                                              Vector3(0, HAIR_LENGTH / 2, 0));
        AddShape(*hair, hairMesh, look);
        tuft->m_meshFilters.push_back(hair->GetComponent<engine::MeshFilter>());
    }
    tuft->m_finalObj = MakeEmptiedPore(&object->GetTransform(), Color(0.62f, 0.42f, 0.36f, 1));
    Art::DressEmptiedPore(*tuft->m_finalObj, PIMPLE_RADIUS * 0.8f, Color(0.62f, 0.42f, 0.36f, 1));
}

}  // namespace

StripsRig BuildStripsTask(engine::Transform* head, engine::Transform* nose) {
    StripsRig rig;
    engine::SceneObject* taskObj = Make("StripsTask", head);
    StripsTask* task = taskObj->AddComponent<StripsTask>();
    task->m_type = Tool::Strips;
    task->m_acneHolder = &taskObj->GetTransform();
    task->m_marker = nose;
    rig.task = task;

    // The glue is painted into a texture on a thin shell over the nose's front; its uv is the straight
    // projection along the view, which the blackheads' uv use as well.
    const engine::MeshPtr cap = pm::Cap(NOSE_RADIUS + PAINT_LIFT, PAINT_CAP_ANGLE, CAP_RINGS, CAP_SEGMENTS);
    auto glue = std::make_shared<engine::RenderTexture>("StripGlue", PAINT_TEXTURE_SIZE, PAINT_TEXTURE_SIZE);
    engine::SceneObject* paintObj = Make("PaintSurface", nose);
    paintObj->SetLayer(PAINT_LAYER);
    engine::MaterialPtr paintLook = pm::FlatMaterial("StripGlue", Color(1, 1, 1, 1));
    paintLook->SetMainTexture(glue);
    task->m_paintMeshRenderer = AddShape(*paintObj, cap, paintLook);
    engine::MeshCollider* paintCollider = paintObj->AddComponent<engine::MeshCollider>();
    paintCollider->SetSharedMesh(cap);
    task->m_meshCollider = paintCollider;

    engine::SceneObject* painterObj = Make("StripPainter", &taskObj->GetTransform());
    engine::TexturePainter* texturePainter = painterObj->AddComponent<engine::TexturePainter>();
    texturePainter->SetSurface(paintCollider, glue);
    engine::PaintBrush brush;
    brush.size = BRUSH_SIZE;
    brush.hardness = 0.4f;
    brush.color = Art::STRIP_GLUE;
    texturePainter->SetBrush(brush);
    texturePainter->SetRayDirection({0, 0, 1});  // along the camera's view onto the nose
    texturePainter->SetRayReach(0.05f);
    rig.painter = painterObj->AddComponent<MousePainter>();
    rig.painter->m_painter = texturePainter->RefAs<engine::TexturePainter>();
    engine::PaintFluid* fluid = painterObj->AddComponent<engine::PaintFluid>();
    fluid->createTextureSize = PAINT_TEXTURE_SIZE;
    task->m_heightFluid = fluid;

    // The peel: a frame on the nose's axis, the effect that turns toward the finger and the piece that
    // slides along it. The strip itself stays where the glue was painted, so the paint on it never turns:
    // the curl follows the piece and lifts the strip from the finger's side. It has two layers, the glue
    // (the peel mesh, showing exactly what was painted) and over it the sheet, both seen from either side.
    engine::SceneObject* frame = Make("StripFrame", nose);
    frame->GetTransform().SetLocalEulerAngles(STRIP_FRAME_EULER);
    engine::SceneObject* effect = Make("FlipEffect", &frame->GetTransform());
    effect->GetTransform().SetLocalScale(Vector3(STRIP_SCALE));
    task->m_flipEffectTM = &effect->GetTransform();
    engine::Transform* piece = MakeAt("StripPiece", &effect->GetTransform(), {STRIP_REST_X, 0, 0});
    engine::SceneObject* strip = Make("Strip", nose);
    Art::StripCurl* curl = strip->AddComponent<Art::StripCurl>();
    curl->m_piece = piece;
    curl->m_effect = &effect->GetTransform();
    curl->m_radius = NOSE_RADIUS + PAINT_LIFT;
    curl->m_capAngle = PAINT_CAP_ANGLE;
    curl->m_restX = STRIP_REST_X;
    curl->m_endX = StripsTask::PEEL_END_X;
    engine::MaterialPtr glueLook = pm::VertexColorMaterial("StripPeel");
    task->m_flipMeshRenderer =
        AddShape(*strip, Art::TwoSided(*cap, Color::White(), Color::White(), 0), glueLook);
    task->m_megaModify = strip->AddComponent<engine::DeformableMesh>();
    engine::SceneObject* sheet = Make("StripSheet", &strip->GetTransform());
    const engine::MeshPtr sheetCap =
        pm::Cap(NOSE_RADIUS + SHEET_LIFT, PAINT_CAP_ANGLE, CAP_RINGS, CAP_SEGMENTS);
    AddShape(*sheet, Art::TwoSided(*sheetCap, Art::STRIP_BACK, Art::STRIP_UNDERSIDE, SHEET_SIDES_GAP),
             Art::StripSheetMaterial());
    curl->m_meshes = {task->m_megaModify, sheet->AddComponent<engine::DeformableMesh>()};
    // Hidden until a strip level reaches strip mode: other levels never set the strip task up.
    effect->SetActive(false);
    strip->SetActive(false);

    for (int spot = 0; spot < NOSE_SPOTS; ++spot) AddBlackhead(*task, nose, spot);
    return rig;
}

TweezersTask* BuildTweezersTask(engine::Transform* head, engine::Transform* nose) {
    engine::SceneObject* taskObj = Make("TweezersTask", head);
    TweezersTask* task = taskObj->AddComponent<TweezersTask>();
    task->m_type = Tool::Tweezers;
    task->m_acneHolder = &taskObj->GetTransform();
    task->m_marker = nose;
    for (int spot = 0; spot < NOSE_SPOTS; ++spot) AddLongPlug(*task, nose, spot);
    task->m_acneFinishEffect =
        MakeEffect("PlugOutEffect", nullptr, {0, 0, -0.05f}, Color(0.4f, 0.3f, 0.25f, 1), 0.6f);
    return task;
}

ShaversTask* BuildShaversTask(engine::Transform* head, engine::Transform* nose) {
    engine::SceneObject* taskObj = Make("ShaversTask", head);
    ShaversTask* task = taskObj->AddComponent<ShaversTask>();
    task->m_type = Tool::Shavers;
    task->m_acneHolder = &taskObj->GetTransform();
    task->m_marker = nose;
    const engine::MaterialPtr hairLook = Art::TargetMaterial("Hair");
    for (int spot = 0; spot < NOSE_SPOTS; ++spot) AddHairTuft(*task, nose, spot, hairLook);
    return task;
}
