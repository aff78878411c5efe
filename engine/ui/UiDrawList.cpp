#include "engine/ui/UiDrawList.h"

#include <engine/core/Transform.h>
#include <engine/render/Camera.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/Label.h>
#include <engine/ui/RawImage.h>
#include <engine/ui/RichLabel.h>
#include <engine/ui/TextRaster.h>

namespace engine {

namespace {

// Vertices whose texture coordinates were taken against a texture of a given height: a glyph atlas that
// grows later in the same build gets them rescaled.
struct UvSpan {
    size_t batch = 0, begin = 0, end = 0;
    int height = 0;
};

class Builder {
public:
    explicit Builder(UiDrawList& list) : m_list(list) {}

    void AddCanvas(const Canvas& canvas) {
        m_canvas = &canvas;
        m_camera = canvas.EventCamera();
        if (m_camera) m_worldToClip = m_camera->ProjectionMatrix() * m_camera->WorldToCameraMatrix();
        const float scale = canvas.ScaleFactor();
        m_pixelsPerUnit = scale > 0 ? scale : 1;
        for (const Graphic* graphic : canvas.Graphics()) {
            if (!graphic->IsActiveAndEnabled() || graphic->IsDestroyPending()) continue;
            if (!(graphic->DrawColor().a > 0)) continue;
            AddGraphic(*graphic);
        }
    }

    // Atlases that grew after some of their glyphs were emitted: their v coordinates shrink with them.
    void FixUvs() {
        for (const UvSpan& span : m_spans) {
            UiDrawBatch& batch = m_list.batches[span.batch];
            const int height = batch.texture->Height();
            if (height == span.height) continue;
            const float ratio = static_cast<float>(span.height) / static_cast<float>(height);
            for (size_t i = span.begin; i < span.end; ++i) batch.vertices[i].uv.y *= ratio;
        }
    }

private:
    void AddGraphic(const Graphic& graphic) {
        m_toWorld = graphic.GetTransform().LocalToWorldMatrix();
        if (const auto* image = dynamic_cast<const Image*>(&graphic)) {
            const SpritePtr& sprite = image->ActiveSprite();
            Emit(sprite ? sprite->GetTexture() : nullptr, image->BuildGeometry(), false);
        } else if (const auto* raw = dynamic_cast<const RawImage*>(&graphic)) {
            Emit(raw->GetTexture(), raw->BuildGeometry(), false);
        } else if (const auto* label = dynamic_cast<const Label*>(&graphic)) {
            Text(TextRaster::LayoutLabel(*label, m_pixelsPerUnit));
        } else if (const auto* rich = dynamic_cast<const RichLabel*>(&graphic)) {
            Text(TextRaster::LayoutLabel(*rich, m_pixelsPerUnit));
        }
    }

    void Text(const std::vector<TextQuad>& quads) {
        std::vector<UIVertex> vertices;
        TexturePtr pending;
        bool pendingGlyphs = false;
        for (const TextQuad& quad : quads) {
            if (!(quad.color.a > 0)) continue;
            if (!vertices.empty() && quad.texture != pending) {
                Emit(pending, vertices, pendingGlyphs);
                vertices.clear();
            }
            pending = quad.texture;
            pendingGlyphs = quad.spriteIndex < 0;
            const Rect p = quad.position, uv = quad.uv;
            const UIVertex bl{{p.x, p.y}, {uv.x, uv.y}, quad.color};
            const UIVertex tl{{p.x, p.y + p.height}, {uv.x, uv.y + uv.height}, quad.color};
            const UIVertex tr{
                {p.x + p.width, p.y + p.height}, {uv.x + uv.width, uv.y + uv.height}, quad.color};
            const UIVertex br{{p.x + p.width, p.y}, {uv.x + uv.width, uv.y}, quad.color};
            vertices.insert(vertices.end(), {bl, tl, tr, bl, tr, br});
        }
        if (!vertices.empty()) Emit(pending, vertices, pendingGlyphs);
    }

    // Moves local vertices to screen pixels and appends them to the open batch, or to a new one.
    void Emit(const TexturePtr& texture, std::vector<UIVertex> vertices, bool mayGrow) {
        std::vector<UIVertex> screen;
        std::vector<float> depths;
        screen.reserve(vertices.size());
        for (size_t t = 0; t + 2 < vertices.size(); t += 3) {
            UIVertex corners[3];
            float depth[3] = {0, 0, 0};
            bool visible = true;
            for (int k = 0; k < 3; ++k) {
                corners[k] = vertices[t + k];
                const Vector4 world = m_toWorld * Vector4(corners[k].position, 0, 1);
                if (m_camera) {
                    const Vector3 pixel = m_camera->WorldToScreenPoint(Vector3(world));
                    if (!(pixel.z > 0)) visible = false;  // behind the camera
                    corners[k].position = Vector2(pixel);
                    const Vector4 clip = m_worldToClip * Vector4(Vector3(world), 1);
                    depth[k] = clip.w != 0 ? clip.z / clip.w : 0;
                } else {
                    corners[k].position = Vector2(world);
                }
            }
            if (!visible) continue;
            screen.insert(screen.end(), corners, corners + 3);
            if (m_camera) depths.insert(depths.end(), depth, depth + 3);
        }
        if (screen.empty()) return;
        std::vector<UiDrawBatch>& batches = m_list.batches;
        if (batches.empty() || batches.back().texture != texture || batches.back().canvas != m_canvas) {
            batches.push_back(UiDrawBatch{texture, {}, m_canvas, m_camera, {}});
        }
        UiDrawBatch& batch = batches.back();
        const size_t begin = batch.vertices.size();
        batch.vertices.insert(batch.vertices.end(), screen.begin(), screen.end());
        batch.depths.insert(batch.depths.end(), depths.begin(), depths.end());
        if (mayGrow && texture)
            m_spans.push_back(UvSpan{batches.size() - 1, begin, batch.vertices.size(), texture->Height()});
    }

    UiDrawList& m_list;
    const Canvas* m_canvas = nullptr;
    const Camera* m_camera = nullptr;
    Matrix4 m_worldToClip{1};  // the camera canvas' camera, world to clip space
    float m_pixelsPerUnit = 1;
    Matrix4 m_toWorld{1};
    std::vector<UvSpan> m_spans;
};

}  // namespace

size_t UiDrawList::VertexCount() const {
    size_t count = 0;
    for (const UiDrawBatch& batch : batches) count += batch.vertices.size();
    return count;
}

void BuildUiDrawList(UiDrawList& list) {
    list.Clear();
    Canvas::ForceUpdateCanvases();
    Builder builder(list);
    for (const Canvas* canvas : Canvas::SortedCanvases()) builder.AddCanvas(*canvas);
    builder.FixUvs();
}

}  // namespace engine
