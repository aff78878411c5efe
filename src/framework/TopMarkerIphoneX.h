#pragma once
// A top-edge marker for screens with a notch. No screen of this platform has one, so it does nothing.

#include <engine/core/Component.h>

namespace Tav {

class TopMarkerIphoneX : public engine::Component {
public:
    static bool IsIphoneX() { return false; }  // whether the screen has a notch: never here

    float m_offset = -40;  // how far a notched screen would lower the top edge; unused here

protected:
    void Start() override;  // nothing to adjust without a notch
};

}  // namespace Tav
