#include "scenes/IngameScene.h"

#include "art/FaceExpression.h"
#include "art/HandGestures.h"
#include "art/HandleLean.h"
#include "art/InterfaceArt.h"
#include "art/PatientArt.h"
#include "art/ProceduralMeshes.h"
#include "art/SqueezeRise.h"
#include "art/StripArt.h"
#include "art/TargetArt.h"
#include "effects/CombineEffect.h"
#include "framework/TavFPS.h"
#include "framework/TavScreenMarker.h"
#include "framework/TopMarkerIphoneX.h"
#include "gameplay/CameraFollow.h"
#include "gameplay/Character.h"
#include "gameplay/HandTUTHandler.h"
#include "gameplay/Head.h"
#include "gameplay/LevelEntity.h"
#include "gameplay/LevelManager.h"
#include "gameplay/MousePainter.h"
#include "gameplay/ResourcesManager.h"
#include "gameplay/TargetEntity.h"
#include "gameplay/ToolHandler.h"
#include "gameplay/ToolMoveHelper.h"
#include "gameplay/ToolUnlockTable.h"
#include "scenes/IngameTasks.h"
#include "scenes/InterfaceBuild.h"
#include "scenes/SceneBuilding.h"
#include "scenes/ToolModels.h"
#include "tasks/MinorAcne.h"
#include "tasks/MinorAcne2.h"
#include "tasks/Nobules.h"
#include "tasks/TestStickVacuum.h"
#include "tasks/ThinPinTask.h"
#include "tasks/ThinPinTool.h"
#include "tasks/TweezersTool.h"
#include "tasks/VacuumTask.h"
#include "text/LocalizerTags.h"
#include "ui/CoinText.h"
#include "ui/UIInPlayOverlay.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/fx/ParticleSystem.h>
#include <engine/physics/Collider.h>
#include <engine/physics/LayerMask.h>
#include <engine/physics/Physics.h>
#include <engine/physics/Rigidbody.h>
#include <engine/render/Animator.h>
#include <engine/render/Camera.h>
#include <engine/render/Renderer.h>
#include <engine/render/SkinnedMeshRenderer.h>
#include <engine/render/Texture.h>
#include <engine/ui/Button.h>
#include <engine/ui/Image.h>
#include <engine/ui/Label.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/RichLabel.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::Color;
using engine::Vector3;
using Tool = ToolEntity::Tool;
namespace pm = ProceduralMeshes;
using namespace SceneBuilding;

constexpr Vector3 INGAME_VIEW_POS{0, 0, -0.5f};        // the camera during play, looking along +z at the nose
constexpr Vector3 HAND_REST{0.014f, -0.064f, -0.1f};   // the tutorial hand's picture, between camera and nose
constexpr Vector3 END_VIEW_POS{0.22f, 0.06f, -0.85f};  // pulled back and to the side for the win page
constexpr Vector3 END_VIEW_EULER{3, -12, 0};
constexpr float CAMERA_BUMP_HEIGHT = 0.008f;  // world units the view lifts at the middle of a bump
constexpr Vector3 HEAD_CENTRE{0, 0, 0.3f};
constexpr float HEAD_RADIUS = 0.25f;
constexpr Vector3 NOSE_CENTRE_LOCAL{0, 0, -0.27f};  // from the head centre: the nose's front is z = -0.04

// Where the head holder turns the head with the tool: inside the nose, level with the ring of target spots.
// The face swings, but the part of the nose being worked on barely moves, so a target stays where the
// player saw it while the tool is dragged toward it.
Vector3 HeadPivot() {
    const float ringDepth = NOSE_RADIUS * std::cos(SPOT_RING_ANGLE * 3.14159265f / 180);
    return HEAD_CENTRE + NOSE_CENTRE_LOCAL - Vector3(0, 0, ringDepth);
}
constexpr float PIMPLE_HEAD_LIFT = 0.002f;          // a pimple's head stands this far out of the skin at rest
constexpr float TIP_RADIUS = 0.01f;                 // the pin tip's hit area; spots lie at least 0.03 apart
constexpr float PIN_LENGTH = 0.12f;
constexpr float PIN_THICKNESS = 0.0015f;
constexpr Vector3 PIN_LEAN{35, 0, 0};      // degrees the pin's graphics lean over the tip
constexpr float PIN_TRAVEL_SCALE = 0.3f;   // world length of one unit of the pin's push travel
constexpr float TWEEZERS_GAP = 0.0025f;    // half the distance between the open tips
constexpr float GRIP_DEPTH = 0.002f;       // the grip sits this far back from the tips' ends
constexpr float VACUUM_RING_TURN = 22.5f;  // the second vacuum layout's ring, turned from the first, degrees
constexpr float TOOL_SLIDE_TIME = 0.15f;   // smoothing time of a tool's slide in and out
constexpr Vector3 TOOL_OUT_OFFSET{0, -0.4f, 0};  // below the screen
// Where a tool waits for the first touch: its tip on the lower slope of the nose, right of the middle, so
// it hides none of the spots and its handle lies over the cheek, clear of the eyes and inside the view.
constexpr Vector3 TOOL_REST{0.012f, -0.036f, 0};

constexpr engine::Vector2 HUD_DAY_POS{0, 800};  // overlay positions, reference units from the centre
constexpr engine::Vector2 HUD_COIN_POS{330, 800};
constexpr engine::Vector2 HUD_FPS_POS{-400, 880};
constexpr engine::Vector2 HUD_GIVE_UP_POS{-420, -830};
constexpr engine::Vector2 HUD_GIVE_UP_SIZE{200, 120};
constexpr engine::Vector2 HUD_SETTINGS_POS{-430, 800};  // the top left corner, across from the coins
constexpr engine::Vector2 HUD_SETTINGS_SIZE{130, 130};
constexpr float HUD_SETTINGS_ICON = 96;
constexpr engine::Vector2 HUD_KIND_POS{0, 690};  // a badge under the day
constexpr engine::Vector2 HUD_KIND_SIZE{420, 84};
constexpr Color HUD_KIND_COLOR{1, 0.84f, 0.4f, 1};      // the warm yellow of the map's bonus star
constexpr Color HUD_KIND_TEXT{0.26f, 0.13f, 0.05f, 1};  // dark brown, read on the yellow

engine::RichLabel* MakeHudText(engine::Transform* hud, const std::string& name, engine::Vector2 pos,
                               float fontSize) {
    engine::RectTransform* rect = engine::RectTransform::Create(name, hud);
    rect->SetAnchoredPosition(pos);
    rect->SetSizeDelta({400, fontSize * 1.5f});
    engine::RichLabel* label = rect->Object().AddComponent<engine::RichLabel>();
    label->SetFontSize(fontSize);
    label->SetRaycastTarget(false);
    return label;
}

constexpr Color PORE_COLOR{0.55f, 0.3f, 0.3f, 1};  // the sore skin around an emptied pimple's pore

// The emptied pore of a target, with its sore-ringed look.
engine::SceneObject* MakeDressedPore(engine::Transform* parent) {
    engine::SceneObject* pore = MakeEmptiedPore(parent, PORE_COLOR);
    Art::DressEmptiedPore(*pore, PIMPLE_RADIUS * 0.8f, PORE_COLOR);
    return pore;
}

// White, opaque in the middle and fading smoothly to nothing at the rim.
engine::TexturePtr MakeSoftGlowTexture() {
    constexpr int SIZE = 64;
    auto texture = std::make_shared<engine::Texture>("SoftGlow", SIZE, SIZE);
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / SIZE * 2 - 1;
            const float dy = (static_cast<float>(y) + 0.5f) / SIZE * 2 - 1;
            const float fade = std::clamp(1 - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            texture->SetPixel(x, y, Color(1, 1, 1, fade * fade * (3 - 2 * fade)));
        }
    }
    texture->SetWrapMode(engine::TextureWrapMode::Clamp);
    texture->Apply();
    return texture;
}

// The glow, made once and shared by every level (it is never changed).
engine::TexturePtr SoftGlowTexture() {
    static const engine::TexturePtr glow = MakeSoftGlowTexture();
    return glow;
}

// The rising head of a small pimple, its mesh that comes loose once removed, and its emptied pore.
void DressPimple(MinorAcne& pimple, Color headColor) {
    engine::Transform& t = pimple.GetTransform();
    engine::SceneObject* holder = Make("Head", &t);
    // The head peeks out of the skin before any squeeze, where the pimple's own height puts it at no
    // progress, and rises by its full depth as it is squeezed.
    holder->GetTransform().SetLocalPosition({0, 0, 0});
    engine::SceneObject* meshObj = Make("Mesh", &holder->GetTransform());
    meshObj->GetTransform().SetLocalPosition({0, 0, PIMPLE_HEAD_LIFT});
    AddShape(*meshObj, Art::PimpleMesh(PIMPLE_RADIUS, headColor), Art::TargetMaterial("Pimple"));
    pimple.m_holder = &holder->GetTransform();
    pimple.m_meshFilter = meshObj->GetComponent<engine::MeshFilter>();
    pimple.m_finalObj = MakeDressedPore(&t);
}

// A small pimple of a vacuum layout at one spot of a ring turned by turn degrees; it takes that spot's
// index, so a level never puts another task's target on the same part of the nose.
void MakeVacuumPimple(engine::Transform* layout, engine::Transform* nose, int spot, float turn) {
    const Vector3 normal = SpotNormal(spot, turn);
    engine::SceneObject* object = Make("VacuumAcne_" + std::to_string(spot), layout);
    engine::Transform& t = object->GetTransform();
    t.SetPosition(nose->TransformPoint(normal * NOSE_RADIUS));
    t.SetForward(normal);
    MinorAcne* pimple = object->AddComponent<MinorAcne>();
    DressPimple(*pimple, Color(0.95f, 0.85f, 0.55f, 1));
    pimple->SetPosIndex(spot);
}

// A candidate target of the thin-pin task at one spot, of one of the three pimple kinds.
void MakePimple(engine::Transform* task, engine::Transform* nose, int spot) {
    const Vector3 normal = SpotNormal(spot);
    const int kind = spot % 3;
    const char* names[] = {"MinorAcne", "MinorAcne2", "Nobules"};
    engine::SceneObject* object = Make(std::string(names[kind]) + "_" + std::to_string(spot), task);
    engine::Transform& t = object->GetTransform();
    t.SetPosition(nose->TransformPoint(normal * NOSE_RADIUS));
    t.SetForward(normal);  // local z points out of the skin: the head rises along it

    if (kind == 2) {
        Nobules* bump = object->AddComponent<Nobules>();
        engine::SceneObject* meshObj = Make("Bump", &t);
        auto* skinned = meshObj->AddComponent<engine::SkinnedMeshRenderer>();
        skinned->SetSharedMesh(Art::BumpMesh(PIMPLE_RADIUS * 1.3f, 0.004f));
        skinned->SetSharedMaterial(Art::TargetMaterial("Bump"));
        bump->m_skinnedMeshRenderer = skinned;
        bump->m_finalObj = MakeDressedPore(&t);
        bump->SetPosIndex(spot);
        return;
    }
    MinorAcne* pimple = kind == 0 ? object->AddComponent<MinorAcne>() : object->AddComponent<MinorAcne2>();
    DressPimple(*pimple, Color(0.98f, 0.96f, 0.82f, 1));
    pimple->SetPosIndex(spot);
    if (kind == 1) {
        auto* second = static_cast<MinorAcne2*>(pimple);
        second->m_animator = AddAnimator(*object, {"Squeeze"});
        // The squeeze animation: the head rises with the animator's value as the first kind's does with its
        // progress.
        auto* rise = object->AddComponent<Art::SqueezeRise>();
        rise->m_animator = second->m_animator->RefAs<engine::Animator>();
        rise->m_head = pimple->m_holder;
        rise->m_parameter = MinorAcne2::BLEND_PARAM;
        rise->m_from = MinorAcne2::BLEND_START;
        rise->m_to = MinorAcne2::BLEND_START + MinorAcne2::BLEND_RANGE;
        rise->m_rise = MinorAcne::MAX_DEPTH;
    }
}

// A pin-like tool of one kind: the holder that follows the finger, the aim marker, and the graphics that
// slide in and carry the pin with its tip area.
template <class T = ThinPinTool>
T* MakePinTool(const char* name, Tool kind, engine::Transform* handler, float trackScale) {
    engine::SceneObject* toolObj = Make(name, handler);
    toolObj->GetTransform().SetLocalPosition(TOOL_REST);  // its rest position, captured when it is created
    T* tool = toolObj->AddComponent<T>();
    tool->m_tool = kind;
    tool->m_layerMask = engine::LayerMask::Of(NOSE_LAYER);
    tool->m_stepThroughCamera = true;  // the same drag moves the tip as far on the screen, zoomed or not

    // The holder moves by the finger's travel in screen widths; this scale makes one screen width of
    // travel one screen width of the view at the nose, so the pin stays under the finger.
    engine::SceneObject* track = Make("Track", &toolObj->GetTransform());
    track->GetTransform().SetLocalPosition({0, 0, -0.04f});
    track->GetTransform().SetLocalScale(Vector3(trackScale));
    tool->m_holder = MakeAt("Holder", &track->GetTransform(), {0, 0, 0});
    tool->m_targetMarker = MakeAt("TargetMarker", tool->m_holder, {0, 0, 0});

    engine::SceneObject* graphics = Make("Graphics", &toolObj->GetTransform());
    ToolMoveHelper* mover = graphics->AddComponent<ToolMoveHelper>();
    mover->m_speedFactor = TOOL_SLIDE_TIME;
    mover->m_offsetOut = TOOL_OUT_OFFSET;
    tool->m_movHelper = mover;
    tool->m_toolHolder = &graphics->GetTransform();
    tool->m_thinPinHolder = MakeAt("PinHolder", &graphics->GetTransform(), {0, -0.05f, -0.04f});
    tool->m_thinPinHolderGraphics =
        MakeAt("PinGraphics", tool->m_thinPinHolder, {0, 0, ThinPinTool::RETRACTED_DEPTH});
    // The pin's push travel is its graphics' depth in the holder's units; this scale makes the lift of a
    // retracted pin a short one, so the tip does not leap aside over the sloping rim of the nose whenever
    // the finger goes up or down. The graphics keep their own size.
    tool->m_thinPinHolder->SetLocalScale(Vector3(PIN_TRAVEL_SCALE));
    tool->m_thinPinHolderGraphics->SetLocalScale(Vector3(1 / PIN_TRAVEL_SCALE));
    // The graphics lean over the tip (the tip area's frame with them); the handle under them is turned on
    // its own, below.
    tool->m_thinPinHolderGraphics->SetLocalEulerAngles(PIN_LEAN);

    // The handle leans the same way on the screen wherever the tip is, so the tip always shows.
    engine::SceneObject* handle = Make("Handle", tool->m_thinPinHolderGraphics);
    handle->AddComponent<Art::HandleLean>()->m_surface = tool->m_thinPinHolder;
    engine::SceneObject* needle = Make("Needle", &handle->GetTransform());
    needle->GetTransform().SetLocalPosition({0, 0, -PIN_LENGTH / 2});
    needle->GetTransform().SetLocalEulerAngles({90, 0, 0});  // the cylinder's axis along the pin
    AddShape(
        *needle,
        Art::ToolMesh(ToolModels::HeadOf(kind), PIN_LENGTH, PIN_THICKNESS, ToolModels::HandleColor(kind)),
        Art::MetalMaterial(name));

    engine::SceneObject* tip = Make("Tip", tool->m_thinPinHolderGraphics);
    TargetEntity* tipArea = tip->AddComponent<TargetEntity>();
    tipArea->m_target = &tip->GetTransform();
    tipArea->m_RadiusMarker = MakeAt("Rim", &tip->GetTransform(), {TIP_RADIUS, 0, 0});
    tool->m_targetHandler = tipArea;
    tool->m_noseEffectMarker = &tip->GetTransform();
    return tool;
}

// The tweezers: a pin-like tool whose two tips open and close and whose grip, between the tips, carries a
// body moved by the tool that a held plug's end is hinged to. Its tip slides over the whole face, so a plug
// can be pulled further than the nose is wide.
TweezersTool* MakeTweezersTool(engine::Transform* handler, float trackScale) {
    TweezersTool* tool = MakePinTool<TweezersTool>("Tweezers", Tool::Tweezers, handler, trackScale);
    tool->m_layerMask = engine::LayerMask::Of(NOSE_LAYER) | engine::LayerMask::Of(FACE_LAYER);
    engine::Transform* graphics = tool->m_thinPinHolderGraphics;
    engine::Transform* handle = graphics->Find("Handle");
    if (engine::Transform* needle = handle->Find("Needle")) needle->Object().SetActive(false);
    for (float side : {-1.0f, 1.0f}) {
        engine::SceneObject* prong = Make(side < 0 ? "TipLeft" : "TipRight", handle);
        prong->GetTransform().SetLocalPosition({side * TWEEZERS_GAP, 0, -PIN_LENGTH / 2});
        prong->GetTransform().SetLocalEulerAngles({90, 0, 0});
        AddShape(*prong, Art::TweezersProngMesh(PIN_LENGTH, PIN_THICKNESS), Art::MetalMaterial("Tweezers"));
    }
    engine::SceneObject* grip = Make("Grip", graphics);
    grip->GetTransform().SetLocalPosition({0, 0, -GRIP_DEPTH});
    grip->AddComponent<engine::SphereCollider>()->SetRadius(0.001f);
    grip->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    tool->m_jointTM = &grip->GetTransform();
    tool->m_handleEnd = MakeAt("HandleEnd", handle, {0, 0, -PIN_LENGTH});  // leans with the handle
    tool->m_animator = AddAnimator(graphics->Object(), {TweezersTool::OPEN_STATE, TweezersTool::CLOSE_STATE});
    return tool;
}

}  // namespace

std::vector<std::function<void()>> IngameScenePreparations() {
    return {
        [] { Art::SkinTexture(0), Art::SkinTexture(1); },
        [] { Art::SkinTexture(2), Art::SkinTexture(3); },
        [] { Art::NoseTexture(true); },
        [] { Art::NoseTexture(false); },
        [] { Art::NoseNormalMap(); },
        [] { SoftGlowTexture(), Art::StripSheetTexture(); },
        [] {
            for (const char* name : {Art::TUTORIAL_HAND, Art::SETTINGS_ICON, Art::BAR_BACKGROUND})
                Art::GetSprite(name);
        },
    };
}

void BuildIngameScene(engine::Scene&, LevelEvents& events) {
    engine::Layers::SetName(NOSE_LAYER, NOSE_LAYER_NAME);
    engine::Layers::SetName(FACE_LAYER, FACE_LAYER_NAME);
    engine::Layers::SetName(PAINT_LAYER, PAINT_LAYER_NAME);
    for (int layer = 0; layer < engine::Layers::COUNT; ++layer)
        engine::Physics::IgnoreLayerCollision(PAINT_LAYER, layer);

    // Camera rig and its anchors.
    engine::SceneObject* rig = Make("Main Camera");
    rig->SetTag(engine::Camera::MAIN_CAMERA_TAG);
    rig->GetTransform().SetPosition(INGAME_VIEW_POS);
    engine::Camera* camera = rig->AddComponent<engine::Camera>();
    camera->SetNearClipPlane(0.01f);
    camera->SetFarClipPlane(20);
    camera->SetBackgroundColor(Color(0.72f, 0.86f, 0.93f, 1));
    CameraFollow* follow = rig->AddComponent<CameraFollow>();
    // The patient is small (a head a quarter unit across): the usual bump would throw the whole view a
    // tenth of the screen up each time a pimple pops. This one is a kick of a few pixels.
    follow->m_shakeHeight = CAMERA_BUMP_HEIGHT;
    engine::Transform* ingameView = MakeAt("IngameView", nullptr, INGAME_VIEW_POS);
    engine::Transform* endView = MakeAt("EndView", nullptr, END_VIEW_POS);
    endView->SetEulerAngles(END_VIEW_EULER);

    engine::SceneObject* ambientObj = Make("LevelAmbientColor");
    LevelAmbientColor* ambient = ambientObj->AddComponent<LevelAmbientColor>();
    ambient->m_ambientColor = Color(0.58f, 0.55f, 0.54f, 1);  // soft fill; the key light adds the rest
    ambient->m_fogNear = 2;
    ambient->m_fogFar = 12;
    ambient->m_fogCol = Color(0.72f, 0.86f, 0.93f, 1);

    // The patient: body, head holder (the pivot the level tilts), head with skins, nose and tasks.
    engine::SceneObject* characterObj = Make("Character");
    CharacterEntity* character = characterObj->AddComponent<CharacterEntity>();
    character->m_animator = AddAnimator(*characterObj, {HeadManager::IDLE_ANIM, CharacterEntity::FUN_ANIM})
                                ->RefAs<engine::Animator>();
    engine::SceneObject* body = Make("Body", &characterObj->GetTransform());
    body->GetTransform().SetPosition({0, -0.55f, 0.35f});
    AddShape(*body, pm::Capsule(0.22f, 0.7f, 8, 28), pm::FlatMaterial("Gown", Color(0.4f, 0.65f, 0.75f, 1)));
    engine::Transform* headHolder = MakeAt("HeadHolder", &characterObj->GetTransform(), HeadPivot());
    character->m_headHolder = headHolder;
    character->m_noseEffectTM = MakeAt("NoseEffect", &characterObj->GetTransform(), {0, 0, -0.04f});

    engine::SceneObject* headObj = Make("Head", headHolder);
    headObj->GetTransform().SetLocalPosition(HEAD_CENTRE - HeadPivot());
    HeadManager* head = headObj->AddComponent<HeadManager>();
    head->m_animator =
        AddAnimator(*headObj, {HeadManager::IDLE_ANIM, HeadManager::PAIN_ANIM})->RefAs<engine::Animator>();
    character->m_headManager = head->RefAs<HeadManager>();
    engine::SceneObject* face = Make("Face", &headObj->GetTransform());
    face->SetLayer(FACE_LAYER);
    face->AddComponent<engine::SphereCollider>()->SetRadius(HEAD_RADIUS);

    HeadSkinHandler* skins = Make("Skins", &headObj->GetTransform())->AddComponent<HeadSkinHandler>();
    std::vector<Art::FaceExpression*> expressions;
    for (int i = 0; i < Art::SKIN_COUNT; ++i) {
        engine::SceneObject* skin = Make("Skin" + std::to_string(i), &skins->GetTransform());
        const engine::MaterialPtr skinLook = Art::SkinMaterial(i);
        AddShape(*skin, pm::Sphere(HEAD_RADIUS, 28, 44), skinLook);
        Head* face = skin->AddComponent<Head>();
        engine::Animator* faceAnimator = skin->AddComponent<engine::Animator>();
        for (int s = 0; s < static_cast<int>(Head::STATE::COUNT); ++s) {
            faceAnimator->AddState(Head::StateName(static_cast<Head::STATE>(s)),
                                   engine::AnimatorStateMotion{}, [](float, float) {});
        }
        face->m_animator = faceAnimator->RefAs<engine::Animator>();
        Art::FaceExpression* expression = skin->AddComponent<Art::FaceExpression>();
        expression->m_animator = face->m_animator;
        expression->m_tone = Art::SkinTone(i);
        expression->SetRig(Art::BuildFace(*skin, i, HEAD_RADIUS, skinLook));
        expressions.push_back(expression);
        skins->m_skins.push_back(skin->SelfRef());
    }
    head->m_skinHandler = skins->RefAs<HeadSkinHandler>();

    engine::SceneObject* nose = Make("Nose", &headObj->GetTransform());
    nose->SetLayer(NOSE_LAYER);
    nose->GetTransform().SetLocalPosition(NOSE_CENTRE_LOCAL);
    const engine::MeshPtr noseMesh = pm::Sphere(NOSE_RADIUS, 24, 32);
    head->m_noseMeshRenderer = AddShape(*nose, noseMesh, Art::NoseMaterial())->RefAs<engine::MeshRenderer>();
    head->m_cleanNoseTex = Art::NoseTexture(false);
    for (Art::FaceExpression* expression : expressions) expression->m_nose = head->m_noseMeshRenderer;
    nose->AddComponent<engine::MeshCollider>()->SetSharedMesh(noseMesh);
    engine::SceneObject* noseZone = Make("NoseZone", &nose->GetTransform());
    noseZone->GetTransform().SetLocalPosition({0, 0, -NOSE_RADIUS - 0.002f});
    // A soft round glow over the part of the nose being worked on. It fades out with no edge: the quad
    // turns with the head, and a hard rim would show as a ring beside the nose when the head tilts.
    engine::MaterialPtr zoneLook = pm::FlatMaterial("NoseZone", Color(1, 1, 1, 0.2f));
    zoneLook->SetMainTexture(SoftGlowTexture());
    AddShape(*noseZone, pm::QuadGrid(NOSE_RADIUS * 2, NOSE_RADIUS * 2, 1, 1), zoneLook);
    head->m_noseZone = noseZone->SelfRef();
    head->m_cleanEffect =
        MakeEffect("CleanEffect", &nose->GetTransform(), {0, 0, -NOSE_RADIUS}, Color(0.8f, 0.95f, 1, 1), 1)
            ->RefAs<CombineEffect>();

    // One task object per tool kind, each with its candidate targets on the spots of the nose.
    engine::SceneObject* pinTaskObj = Make("ThinPinTask", &headObj->GetTransform());
    ThinPinTask* pinTask = pinTaskObj->AddComponent<ThinPinTask>();
    pinTask->m_type = Tool::ThinSpin;
    pinTask->m_acneHolder = &pinTaskObj->GetTransform();
    pinTask->m_marker = &nose->GetTransform();
    pinTask->m_meshCollider = nose->GetComponent<engine::MeshCollider>();
    for (int spot = 0; spot < NOSE_SPOTS; ++spot)
        MakePimple(&pinTaskObj->GetTransform(), &nose->GetTransform(), spot);
    pinTask->m_acneFinishEffect =
        MakeEffect("AcneFinishEffect", nullptr, {0, 0, -0.05f}, Color(0.95f, 0.9f, 0.55f, 1), 0.6f);

    // The vacuum's two layouts: the spots of the thin pin, and the same ring turned half a step.
    engine::SceneObject* vacuumTaskObj = Make("VacuumTask", &headObj->GetTransform());
    VacuumTask* vacuumTask = vacuumTaskObj->AddComponent<VacuumTask>();
    vacuumTask->m_type = Tool::Vacuum;
    vacuumTask->m_marker = &nose->GetTransform();
    vacuumTask->m_acneHolder = MakeAt("VacuumLayout1", &vacuumTaskObj->GetTransform(), Vector3(0));
    vacuumTask->m_acneHolder2 = MakeAt("VacuumLayout2", &vacuumTaskObj->GetTransform(), Vector3(0));
    for (int spot = 0; spot < NOSE_SPOTS; ++spot) {
        MakeVacuumPimple(vacuumTask->m_acneHolder, &nose->GetTransform(), spot, 0);
        MakeVacuumPimple(vacuumTask->m_acneHolder2, &nose->GetTransform(), spot, VACUUM_RING_TURN);
    }
    const StripsRig strips = BuildStripsTask(&headObj->GetTransform(), &nose->GetTransform());
    BuildTweezersTask(&headObj->GetTransform(), &nose->GetTransform());
    BuildShaversTask(&headObj->GetTransform(), &nose->GetTransform());
    head->OnValidate();

    // The tools, all under one handler; each pin kind has its own handle colour.
    engine::SceneObject* toolsObj = Make("Tools");
    ToolHandler* tools = toolsObj->AddComponent<ToolHandler>();
    const float noseDistance = -0.04f - INGAME_VIEW_POS.z;
    const float viewWidth =
        2 * noseDistance * std::tan(30.0f * 3.14159265f / 180) * CameraFollow::REFERENCE_ASPECT;
    MakePinTool("ThinPin", Tool::ThinSpin, &toolsObj->GetTransform(), viewWidth);
    MakePinTool("StripsPin", Tool::Strips, &toolsObj->GetTransform(), viewWidth);
    MakePinTool("VacuumPin", Tool::Vacuum, &toolsObj->GetTransform(), viewWidth);
    MakePinTool("ShaverPin", Tool::Shavers, &toolsObj->GetTransform(), viewWidth);
    MakeTweezersTool(&toolsObj->GetTransform(), viewWidth);

    // The tutorial hand.
    engine::SceneObject* handObj = Make("TutorialHand");
    HandTUTHandler* hand = handObj->AddComponent<HandTUTHandler>();
    engine::SceneObject* handGraphics = Make("Hand", &handObj->GetTransform());
    // Its finger tip (the top middle of the picture) on the resting tool's tip, as the camera sees it.
    handGraphics->GetTransform().SetPosition(HAND_REST);
    engine::MaterialPtr handLook = pm::FlatMaterial("Hand", Color(1, 1, 1, 1));
    if (const engine::SpritePtr handArt = Art::GetSprite(Art::TUTORIAL_HAND))
        handLook->SetMainTexture(handArt->GetTexture());
    AddShape(*handGraphics, pm::QuadGrid(0.035f, 0.05f, 1, 1), handLook);
    engine::Animator* handAnimator = handGraphics->AddComponent<engine::Animator>();
    Art::AddHandGestures(*handAnimator, handGraphics->GetTransform());
    hand->m_animator = handAnimator->RefAs<engine::Animator>();
    hand->m_holder = handGraphics->SelfRef();
    handGraphics->SetActive(false);

    CombineEffect* winEffect =
        MakeEffect("WinEffect", nullptr, {0, 0.08f, -0.2f}, Color(1, 0.85f, 0.3f, 1), 2);

    // The vacuum stick, above the nose and out of view: loose pimple pieces are pulled up toward it.
    engine::SceneObject* stickObj = Make("VacuumStick");
    stickObj->GetTransform().SetPosition({0, 0.3f, -0.1f});
    TestStickVacuum* stick = stickObj->AddComponent<TestStickVacuum>();
    stick->m_physicMat = engine::MakePhysicsMaterial(0.2f, 0.2f, 0.1f);

    ResourcesManager* resources = Make("ResourcesManager")->AddComponent<ResourcesManager>();
    resources->m_toolUnlocks = MakeToolUnlockTable();

    // The in-play overlay: the day at the top with a bonus or boss label under it, the coin balance beside
    // it, a settings button in the other top corner and a give-up button in the bottom corner that ends the
    // level as lost. Only the buttons take touches; the rest of the screen is the nose's.
    engine::SceneObject* hud = InterfaceBuild::MakePageObject(nullptr, "HUD", false);
    engine::RichLabel* dayText = MakeHudText(&hud->GetTransform(), "DayText", HUD_DAY_POS, 72);
    engine::RichLabel* coinLabel = MakeHudText(&hud->GetTransform(), "CoinText", HUD_COIN_POS, 56);
    coinLabel->SetAlignment(engine::TextAlignment::Right);
    coinLabel->Object().AddComponent<CoinText>()->m_text = coinLabel->RefAs<engine::RichLabel>();
    engine::Button* giveUp =
        InterfaceBuild::MakeButton(&hud->GetTransform(), GIVE_UP_BUTTON, HUD_GIVE_UP_POS, HUD_GIVE_UP_SIZE,
                                   std::string(LocalizerTags::GIVE_UP));
    giveUp->OnClick().AddListener([] {
        if (LevelManager* level = LevelManager::I; level && level->m_isGameStarted) level->EndGame(false);
    });
    engine::Button* settings = InterfaceBuild::MakeButton(
        &hud->GetTransform(), UIInPlayOverlay::SETTINGS_BUTTON, HUD_SETTINGS_POS, HUD_SETTINGS_SIZE, "");
    engine::Image* gear = InterfaceBuild::MakeImage(&settings->GetTransform(), "Icon", {0, 0},
                                                    {HUD_SETTINGS_ICON, HUD_SETTINGS_ICON});
    gear->SetSprite(Art::GetSprite(Art::SETTINGS_ICON));
    engine::Image* badge = InterfaceBuild::MakeImage(&hud->GetTransform(), "LevelKind", HUD_KIND_POS,
                                                     HUD_KIND_SIZE, HUD_KIND_COLOR);
    badge->SetSprite(Art::GetSprite(Art::BAR_BACKGROUND));
    badge->SetType(engine::Image::Type::Sliced);
    engine::Label* kind =
        InterfaceBuild::MakeLabel(&badge->GetTransform(), "LevelKindText", {0, 0}, HUD_KIND_SIZE, "", 50);
    kind->SetColor(HUD_KIND_TEXT);
    auto* overlay = hud->AddComponent<UIInPlayOverlay>();
    overlay->m_settingsButton = settings->RefAs<engine::Button>();
    overlay->m_levelKindText = kind->RefAs<engine::Label>();
    overlay->m_levelKindBadge = badge->Object().SelfRef();
    engine::Label* fps =
        InterfaceBuild::MakeLabel(&hud->GetTransform(), "FPS", HUD_FPS_POS, {200, 48}, "", 32);
    fps->Object().AddComponent<Tav::TavFPS>()->fpsText = fps->RefAs<engine::Label>();

    // Markers at the middle of each screen edge, for whatever places itself at an edge.
    engine::SceneObject* markers = Make("ScreenMarkers");
    const Tav::TavScreenMarker::Marker edges[] = {
        Tav::TavScreenMarker::Marker::Top, Tav::TavScreenMarker::Marker::Left,
        Tav::TavScreenMarker::Marker::Bottom, Tav::TavScreenMarker::Marker::Right};
    const char* edgeNames[] = {"TopMarker", "LeftMarker", "BottomMarker", "RightMarker"};
    for (int i = 0; i < 4; ++i) {
        engine::SceneObject* edge = Make(edgeNames[i], &markers->GetTransform());
        edge->AddComponent<Tav::TavScreenMarker>()->marker = edges[i];
        if (edges[i] == Tav::TavScreenMarker::Marker::Top) edge->AddComponent<Tav::TopMarkerIphoneX>();
    }

    engine::SceneObject* levelObj = Make("Level");
    LevelEntity* level = levelObj->AddComponent<LevelEntity>();

    engine::SceneObject* managerObj = Make("LevelManager");
    LevelManager* manager = managerObj->AddComponent<LevelManager>(events);
    CharacterHandler* characterHandler = managerObj->AddComponent<CharacterHandler>();
    characterHandler->m_character = character->RefAs<CharacterEntity>();
    manager->m_level = level->RefAs<LevelEntity>();
    manager->m_cameraHandler = follow->RefAs<CameraFollow>();
    manager->m_ingameView = ingameView;
    manager->m_endView = endView;
    manager->m_winEffect = winEffect->RefAs<CombineEffect>();
    manager->m_tutHandler = hand->RefAs<HandTUTHandler>();
    manager->m_characterHandler = characterHandler->RefAs<CharacterHandler>();
    manager->m_hudUI = hud->SelfRef();
    manager->m_dayText = dayText->RefAs<engine::RichLabel>();
    manager->m_rsManager = resources->RefAs<ResourcesManager>();
    manager->m_toolHandler = tools->RefAs<ToolHandler>();
    manager->m_mousePainter = strips.painter->RefAs<MousePainter>();
}
