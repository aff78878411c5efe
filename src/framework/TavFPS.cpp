#include "framework/TavFPS.h"

#include "framework/TavHelper.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/ui/Label.h>

#include <cmath>

namespace Tav {

void TavFPS::Awake() { Object().SetActive(false); }

void TavFPS::Update() {
    deltaTime += (engine::Time::DeltaTime() - deltaTime) * SMOOTHING;
    // A paused clock averages down to no frame time at all; the label keeps its last rate then.
    if (!(deltaTime > 0)) return;
    if (engine::Label* label = fpsText.Get()) label->SetText(Format("{0}", std::ceil(1.0f / deltaTime)));
}

}  // namespace Tav
