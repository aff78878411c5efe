/*
 * Forwards a paint request to a texture painter, looked up anew on each call, and reports failure
 * while disabled or without a painter.
 */
#include "gameplay/MousePainter.h"

#include <engine/core/SceneObject.h>
#include <engine/paint/TexturePainter.h>

bool MousePainter::PaintAt(engine::Vector3 worldPos) {
    if (!IsActiveAndEnabled()) return false;
    engine::TexturePainter* painter = GetPainter();
    return painter && painter->PaintAt(worldPos);
}

engine::TexturePainter* MousePainter::GetPainter() const {
    if (engine::TexturePainter* painter = m_painter.Get()) return painter;
    return GetComponent<engine::TexturePainter>();
}
