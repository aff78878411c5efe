#pragma once
// An authoring marker: an object that shows where something goes while the scene is made, and whose
// renderer is hidden once play starts.

#include <engine/core/Component.h>

namespace Tav {

class TavMarker : public engine::Component {
protected:
    void Start() override;  // switches off the renderer on the same object, when there is one
};

}  // namespace Tav
