/*
 * Flattens the graphics of the sorted canvases into triangle batches that a renderer can draw in
 * order. BuildUiDrawList empties the list, updates the canvases and hands them one by one to a
 * Builder, which gets local triangles from images or quads from the text layout. Both paths end in
 * Emit, which moves them to screen space and joins them to the last batch where it can. The
 * scratch buffers in the list are shared by these steps and overwritten for each graphic. Texture
 * coordinates of glyphs are corrected at the very end, once no further label can enlarge an atlas.
 */
#include "engine/ui/UiDrawList.h"

#include <engine/core/Transform.h>
#include <engine/render/Camera.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/Label.h>
#include <engine/ui/RawImage.h>
#include <engine/ui/RichLabel.h>
#include <engine/ui/TextRaster.h>

namespace engine {

namespace {

using UvSpan = UiDrawList::UvSpan;

// Works as a small state machine: AddCanvas sets the canvas, camera and scale, AddGraphic sets the
// matrix, and Emit reads them all, so Emit must only run beneath those two.
class Builder {
public:
    explicit Builder(UiDrawList& list) : m_list(list) {}

    void AddCanvas(const Canvas& canvas) {
        m_canvas = &canvas;
        m_camera = canvas.EventCamera();
        // Left stale for a canvas without a camera, which is harmless because Emit reads it only
        // when m_camera is set.
        if (m_camera) m_worldToClip = m_camera->ProjectionMatrix() * m_camera->WorldToCameraMatrix();
        const float scale = canvas.ScaleFactor();
        m_pixelsPerUnit = scale > 0 ? scale : 1;
        for (const Graphic* graphic : canvas.Graphics()) {
            if (!graphic->IsActiveAndEnabled() || graphic->IsDestroyPending()) continue;
            // Written as a negated test so that a NaN alpha is skipped as well as zero and
            // negative ones.
            if (!(graphic->DrawColor().a > 0)) continue;
            AddGraphic(*graphic);
        }
    }

    // Atlases that grew after some of their glyphs were emitted: their v coordinates shrink with them.
    void FixUvs() {
        for (const UvSpan& span : m_list.scratch.spans) {
            UiDrawBatch& batch = m_list.batches[span.batch];
            const int height = batch.texture->Height();
            if (height == span.height) continue;
            // Glyphs keep their texel row when the atlas gets taller, so v shrinks by old height
            // over new: v 0.5 in a 256 high atlas is row 128, which is 0.25 once the height is
            // 512.
            const float ratio = static_cast<float>(span.height) / static_cast<float>(height);
            for (size_t i = span.begin; i < span.end; ++i) batch.vertices[i].uv.y *= ratio;
        }
    }

private:
    void AddGraphic(const Graphic& graphic) {
        m_toWorld = graphic.GetTransform().LocalToWorldMatrix();
        if (const auto* image = dynamic_cast<const Image*>(&graphic)) {
            const SpritePtr& sprite = image->ActiveSprite();
            std::vector<UIVertex>& local = m_list.scratch.local;
            local.clear();
            image->BuildGeometry(local);
            // Without a sprite the texture is null and the triangles are drawn in their vertex
            // colour. The false says the texture does not grow, so no span is recorded.
            Emit(sprite ? sprite->GetTexture() : nullptr, local, false);
        } else if (const auto* raw = dynamic_cast<const RawImage*>(&graphic)) {
            std::vector<UIVertex>& local = m_list.scratch.local;
            local.clear();
            raw->BuildGeometry(local);
            Emit(raw->GetTexture(), local, false);
        } else if (const auto* label = dynamic_cast<const Label*>(&graphic)) {
            // The cached quads leave out the group alpha, so fading a group changes only the
            // multiplication in Text and does not force a new layout.
            Text(TextRaster::CachedLayout(*label, m_pixelsPerUnit),
                 CanvasGroup::EffectiveAlpha(graphic.Object()));
        } else if (const auto* rich = dynamic_cast<const RichLabel*>(&graphic)) {
            Text(TextRaster::CachedLayout(*rich, m_pixelsPerUnit),
                 CanvasGroup::EffectiveAlpha(graphic.Object()));
        }
    }

    // Laid-out text, its colours' alpha multiplied by groupAlpha.
    void Text(const std::vector<TextQuad>& quads, float groupAlpha) {
        std::vector<UIVertex>& vertices = m_list.scratch.local;
        vertices.clear();
        TexturePtr pending;
        bool pendingGlyphs = false;
        for (const TextQuad& quad : quads) {
            Color color = quad.color;
            color.a *= groupAlpha;
            if (!(color.a > 0)) continue;
            // A change of texture flushes the run gathered so far, which keeps the reading order:
            // glyphs, a sprite with its own texture, then glyphs again make three Emit calls.
            // Transparent quads were skipped above and so never split a run.
            if (!vertices.empty() && quad.texture != pending) {
                Emit(pending, vertices, pendingGlyphs);
                vertices.clear();
            }
            pending = quad.texture;
            pendingGlyphs = quad.spriteIndex < 0;
            const Rect p = quad.position, uv = quad.uv;
            const UIVertex bl{{p.x, p.y}, {uv.x, uv.y}, color};
            const UIVertex tl{{p.x, p.y + p.height}, {uv.x, uv.y + uv.height}, color};
            const UIVertex tr{{p.x + p.width, p.y + p.height}, {uv.x + uv.width, uv.y + uv.height}, color};
            const UIVertex br{{p.x + p.width, p.y}, {uv.x + uv.width, uv.y}, color};
            vertices.insert(vertices.end(), {bl, tl, tr, bl, tr, br});
        }
        if (!vertices.empty()) Emit(pending, vertices, pendingGlyphs);
    }

    // Moves local vertices to screen pixels and appends them to the open batch, or to a new one.
    void Emit(const TexturePtr& texture, const std::vector<UIVertex>& vertices, bool mayGrow) {
        std::vector<UIVertex>& screen = m_list.scratch.screen;
        std::vector<float>& depths = m_list.scratch.depths;
        screen.clear();
        depths.clear();
        // Adding 2 to t, rather than subtracting from the unsigned size, keeps an empty input from
        // wrapping round. An incomplete last triangle is ignored: 7 vertices give two triangles.
        for (size_t t = 0; t + 2 < vertices.size(); t += 3) {
            UIVertex corners[3];
            float depth[3] = {0, 0, 0};
            bool visible = true;
            for (int k = 0; k < 3; ++k) {
                corners[k] = vertices[t + k];
                const Vector4 world = m_toWorld * Vector4(corners[k].position, 0, 1);
                if (m_camera) {
                    const Vector3 pixel = m_camera->WorldToScreenPoint(Vector3(world));
                    // One such corner drops the whole triangle; nothing is clipped against the
                    // camera plane.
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
        // Leaving before a batch is opened means a graphic with nothing visible adds no empty
        // batch.
        if (screen.empty()) return;
        std::vector<UiDrawBatch>& batches = m_list.batches;
        // Only the last batch can be extended, since joining an earlier one would change what
        // draws on top: textures A, B, A give three batches. Splitting by canvas also keeps depths
        // either one per vertex or empty within a batch.
        if (batches.empty() || batches.back().texture != texture || batches.back().canvas != m_canvas) {
            UiDrawBatch& opened = m_list.AddBatch();
            opened.texture = texture;
            opened.canvas = m_canvas;
            opened.camera = m_camera;
        }
        UiDrawBatch& batch = batches.back();
        const size_t begin = batch.vertices.size();
        batch.vertices.insert(batch.vertices.end(), screen.begin(), screen.end());
        batch.depths.insert(batch.depths.end(), depths.begin(), depths.end());
        if (mayGrow && texture) {
            // The span stores indices rather than pointers because both the batches and their
            // vertices may be reallocated as the build goes on.
            m_list.scratch.spans.push_back(
                UvSpan{batches.size() - 1, begin, batch.vertices.size(), texture->Height()});
        }
    }

    UiDrawList& m_list;
    const Canvas* m_canvas = nullptr;
    const Camera* m_camera = nullptr;
    Matrix4 m_worldToClip{1};  // the camera canvas' camera, world to clip space
    float m_pixelsPerUnit = 1;
    Matrix4 m_toWorld{1};
};

}  // namespace

// Moves each batch to the spare list with its vectors emptied but their capacity kept. The spans
// go too, as their indices refer to the batches being removed.
void UiDrawList::Clear() {
    for (UiDrawBatch& batch : batches) {
        batch.texture.reset();  // a texture no longer drawn is not held
        batch.vertices.clear();
        batch.depths.clear();
        scratch.spare.push_back(std::move(batch));
    }
    batches.clear();
    scratch.spans.clear();
}

// The returned reference holds only until the next call, which may reallocate batches.
UiDrawBatch& UiDrawList::AddBatch() {
    if (scratch.spare.empty()) return batches.emplace_back();
    batches.push_back(std::move(scratch.spare.back()));
    scratch.spare.pop_back();
    UiDrawBatch& batch = batches.back();
    // Clear leaves these two pointers as the last build set them, so they are reset here; texture,
    // vertices and depths were already emptied there.
    batch.canvas = nullptr;
    batch.camera = nullptr;
    return batch;
}

size_t UiDrawList::VertexCount() const {
    size_t count = 0;
    for (const UiDrawBatch& batch : batches) count += batch.vertices.size();
    return count;
}

void BuildUiDrawList(UiDrawList& list) {
    list.Clear();
    // Must come before the canvases are read, so that the graphics are drawn with their updated
    // layout.
    Canvas::ForceUpdateCanvases();
    Builder builder(list);
    Canvas::SortedCanvases(list.scratch.canvases);
    for (const Canvas* canvas : list.scratch.canvases) builder.AddCanvas(*canvas);
    builder.FixUvs();
}

}  // namespace engine
