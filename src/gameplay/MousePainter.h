#pragma once
// The pore-strip task's painter: reveals the strip's glue on the nose where the tool passes, by stamping
// the brush of a texture painter at a world point. The level enables it only for pore-strip tasks.

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/math/Math.h>

namespace engine {
class TexturePainter;
}

class MousePainter : public engine::Component {
public:
    // Paints at a world point while this painter is enabled; false when nothing was painted.
    virtual bool PaintAt(engine::Vector3 worldPos);
    engine::TexturePainter* GetPainter() const;  // m_painter, else the texture painter on this object

    engine::Ref<engine::TexturePainter> m_painter;  // the painter to use; unset: the one on this object
};
