#pragma once
// The tools' looks, shared by the level, which builds the working tools, and the pages that present a tool
// on its own.

#include "art/TargetArt.h"
#include "gameplay/ToolEntity.h"

#include <engine/math/Math.h>

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace ToolModels {

Art::ToolHead HeadOf(ToolEntity::Tool tool);       // what a pin-like tool carries at its working end
engine::Color HandleColor(ToolEntity::Tool tool);  // each kind's own handle colour

// A tool on its own, as a page presents it: its in-game look, thicker so that it reads at page size,
// `length` long in the parent's units, lying across the page and turning slowly about its own axis, a
// little in front of the parent so the page's pictures stay behind it. Null for a kind that is no tool.
engine::SceneObject* BuildPresentation(engine::Transform* parent, ToolEntity::Tool tool, float length);

}  // namespace ToolModels
