/*
 * Builds a textured quad from the element's full rectangle and the chosen texture part, or sizes
 * the rectangle to match that part.
 */
#include "engine/ui/RawImage.h"

#include <engine/ui/RectTransform.h>

namespace engine {

void RawImage::SetNativeSize() {
    RectTransform* rect = GetRectTransform();
    if (!m_texture || !rect) return;
    // Anchors are joined first so the size delta is the full size. A 1024 by 512 texture with a uv
    // width of 0.5 gives 512 by 512.
    rect->SetAnchorMax(rect->AnchorMin());
    rect->SetSizeDelta({static_cast<float>(m_texture->Width()) * m_uvRect.width,
                        static_cast<float>(m_texture->Height()) * m_uvRect.height});
}

std::vector<UIVertex> RawImage::BuildGeometry() const {
    std::vector<UIVertex> out;
    BuildGeometry(out);
    return out;
}

void RawImage::BuildGeometry(std::vector<UIVertex>& out) const {
    const RectTransform* rect = GetRectTransform();
    if (!rect) return;
    const Rect p = rect->GetRect();
    // Written as negated tests so that NaN sizes are rejected too.
    if (!(p.width > 0) || !(p.height > 0)) return;
    const Color color = DrawColor();
    const Rect uv = m_uvRect;
    const UIVertex bl{p.Min(), uv.Min(), color};
    const UIVertex tl{{p.x, p.y + p.height}, {uv.x, uv.y + uv.height}, color};
    const UIVertex tr{p.Max(), uv.Max(), color};
    const UIVertex br{{p.x + p.width, p.y}, {uv.x + uv.width, uv.y}, color};
    out.insert(out.end(), {bl, tl, tr, tr, br, bl});
}

}  // namespace engine
