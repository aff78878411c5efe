/*
 * Turns off the marker object's renderer at start, tolerating an object without one.
 */
#include "framework/TavMarker.h"

#include <engine/core/SceneObject.h>
#include <engine/render/Renderer.h>

namespace Tav {

void TavMarker::Start() {
    if (engine::Renderer* renderer = GetComponent<engine::Renderer>()) renderer->SetEnabled(false);
}

}  // namespace Tav
