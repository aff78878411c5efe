#include "scenes/ToolModels.h"

#include "art/ModelTurn.h"
#include "art/StripArt.h"
#include "scenes/SceneBuilding.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>

#include <cmath>

using Tool = ToolEntity::Tool;

namespace ToolModels {

namespace {

constexpr float THICKNESS = 0.025f;      // of a presented tool, as a share of its length (in play: half)
constexpr float TILT = -35;              // degrees the presented tool leans across the page
constexpr float LIFT = 0.3f;             // how far in front of the page it floats, as a share of its length
constexpr float TURN_SPEED = 50;         // degrees per second about its own axis
constexpr float PRONG_SPREAD = 5;        // degrees each presented tweezers prong opens from the middle
constexpr float PRONG_ROOT_GAP = 0.01f;  // between the prongs' roots, as a share of the length
constexpr float STRIP_WIDTH = 0.34f;     // of the presented pore strip, as a share of its length
constexpr float STRIP_PLUG_RADIUS = 0.022f;
constexpr float STRIP_PLUG_LENGTH = 0.05f;
// Where the presented strip holds plugs on its sticky side, in shares of its length.
constexpr engine::Vector2 STRIP_PLUGS[] = {
    {-0.06f, -0.16f}, {0.05f, -0.04f}, {-0.04f, 0.1f}, {0.07f, 0.19f}, {-0.01f, 0.28f}};

}  // namespace

Art::ToolHead HeadOf(Tool tool) {
    switch (tool) {
    case Tool::Strips: return Art::ToolHead::StripApplicator;
    case Tool::Vacuum: return Art::ToolHead::VacuumNozzle;
    case Tool::Shavers: return Art::ToolHead::ShaverHead;
    default: return Art::ToolHead::Needle;
    }
}

engine::Color HandleColor(Tool tool) {
    switch (tool) {
    case Tool::Strips: return Art::STRIP_EDGE;  // the mint of the strip's print
    case Tool::Vacuum: return {0.3f, 0.8f, 0.4f, 1};
    case Tool::Shavers: return {0.9f, 0.5f, 0.2f, 1};
    case Tool::Tweezers: return {0.8f, 0.8f, 0.85f, 1};
    default: return {0.75f, 0.75f, 0.8f, 1};
    }
}

engine::SceneObject* BuildPresentation(engine::Transform* parent, Tool tool, float length) {
    if (tool == Tool::None || tool == Tool::Count) return nullptr;
    using SceneBuilding::AddShape;
    using SceneBuilding::Make;
    engine::SceneObject* model = Make("ToolModel", parent);
    engine::Transform& placed = model->GetTransform();
    placed.SetLocalPosition({0, 0, -LIFT * length});  // the page's depth axis points away from the viewer
    placed.SetLocalEulerAngles({0, 0, TILT});
    placed.SetLocalScale(engine::Vector3(length));

    engine::SceneObject* turning = Make("Turning", &placed);
    turning->AddComponent<Art::ModelTurn>()->m_degreesPerSecond = TURN_SPEED;
    if (tool == Tool::Tweezers) {
        for (float side : {-1.0f, 1.0f}) {
            // Each prong is hinged at the handle end, just beside the middle, and opens outward.
            engine::SceneObject* prong =
                Make(side < 0 ? "ProngLeft" : "ProngRight", &turning->GetTransform());
            const float angle = -side * PRONG_SPREAD * engine::math::DEG2RAD;
            const engine::Vector3 root{side * PRONG_ROOT_GAP / 2, -0.5f, 0};
            prong->GetTransform().SetLocalPosition(
                root + engine::Vector3(-std::sin(angle), std::cos(angle), 0) * 0.5f);
            prong->GetTransform().SetLocalEulerAngles({0, 0, -side * PRONG_SPREAD});
            AddShape(*prong, Art::TweezersProngMesh(1, THICKNESS), Art::MetalMaterial("ToolModel"));
        }
    } else if (tool == Tool::Strips) {
        // The strips are shown as what they are, a pore strip: its cream outside and, as it turns, its
        // sticky side with plugs it has torn out, the way the strip leaves the nose in play.
        AddShape(*turning, Art::PoreStripModelMesh(1, STRIP_WIDTH), Art::TargetMaterial("ToolModel"));
        const engine::MeshPtr plug = Art::PlugRootMesh(STRIP_PLUG_RADIUS, STRIP_PLUG_LENGTH);
        for (const engine::Vector2 at : STRIP_PLUGS) {
            engine::SceneObject* caught = Make("Plug", &turning->GetTransform());
            const float sticky = 0.35f * at.x * at.x / STRIP_WIDTH + 0.01f * STRIP_WIDTH;
            caught->GetTransform().SetLocalPosition({at.x, at.y, sticky});
            caught->GetTransform().SetLocalEulerAngles({180, 0, 0});  // its dark end away from the strip
            AddShape(*caught, plug, Art::TargetMaterial("ToolModel"));
        }
    } else {
        AddShape(*turning, Art::ToolMesh(HeadOf(tool), 1, THICKNESS, HandleColor(tool)),
                 Art::MetalMaterial("ToolModel"));
    }
    return model;
}

}  // namespace ToolModels
