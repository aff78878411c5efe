#pragma once
// Turns its object slowly about one of its own axes, on real time so that a page that stops the clock
// still shows its model alive.

#include <engine/core/Component.h>
#include <engine/math/Math.h>

namespace Art {

class ModelTurn : public engine::Component {
public:
    engine::Vector3 m_axis{0, 1, 0};  // local axis the object turns about
    float m_degreesPerSecond = 60;    // turning speed; negative turns the other way

protected:
    void Update() override;
};

}  // namespace Art
