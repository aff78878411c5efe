/*
 * Paints round, soft-edged brush marks into a render texture, either at texture coordinates or
 * where a ray meets a mesh collider. A world point is turned into a short ray, the ray into a
 * texture coordinate, and Stamp then blends the brush into the pixels there and applies the
 * texture. SetSurface supplies the collider and texture that the ray path needs; painting by
 * coordinate does not look at the collider. ReadBack copies a render texture's pixels into an
 * ordinary texture.
 */
#include "engine/paint/TexturePainter.h"

#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Strength of the brush at a distance from its centre, in radii: 1 in the core, a smooth fall to 0 at 1.
float Falloff(float distance, float hardness) {
    // Testing the rim first means that with hardness 1 every distance has returned before the
    // division by 1 - hardness.
    if (distance >= 1) return 0;
    if (distance <= hardness) return 1;
    // With hardness 0.5 and distance 0.75, t is 0.5 and the strength is 0.5.
    const float t = (distance - hardness) / (1 - hardness);
    return 1 - t * t * (3 - 2 * t);
}

}  // namespace

void TexturePainter::SetSurface(MeshCollider* collider, RenderTexturePtr texture) {
    m_collider = collider ? collider->RefAs<MeshCollider>() : Ref<MeshCollider>();
    m_texture = std::move(texture);
}

void TexturePainter::SetRayDirection(Vector3 direction) {
    // Written as a negated comparison so that NaN is refused along with near-zero vectors, which
    // cannot be normalized. The previous direction then stays.
    if (!(glm::dot(direction, direction) > 1e-12f)) return;
    m_rayDirection = glm::normalize(direction);
}

void TexturePainter::SetRayReach(float reach) { m_rayReach = std::fabs(reach); }

// The ray starts one reach before the point and runs two, so with a reach of 0.5 it covers 0.5 on
// either side and the point may lie slightly off the surface.
bool TexturePainter::PaintAt(Vector3 worldPoint) {
    return PaintAlong(Ray(worldPoint - m_rayDirection * m_rayReach, m_rayDirection), 2 * m_rayReach);
}

bool TexturePainter::PaintAlong(const Ray& ray, float maxDistance) {
    MeshCollider* collider = m_collider.Get();
    if (!CanPaint() || !collider) return false;
    RaycastHit hit;
    // Only the surface is asked, so tools and targets in front of it never block the brush.
    if (!collider->Raycast(ray, hit, maxDistance) || hit.triangleIndex < 0) return false;
    // The hit's texture coordinate is the brush centre, hence the refusal above of hits without a
    // triangle.
    Stamp(*m_texture, hit.textureCoord, m_brush);
    return true;
}

bool TexturePainter::PaintAtTextureCoord(Vector2 uv) {
    if (!CanPaint()) return false;
    Stamp(*m_texture, uv, m_brush);
    return true;
}

void TexturePainter::ClearPaint(Color color) {
    if (!m_texture) return;
    m_texture->Clear(color);
    m_texture->Apply();
}

Color TexturePainter::Sample(Vector2 uv) const {
    return m_texture ? m_texture->GetPixelBilinear(uv.x, uv.y) : Color{0, 0, 0, 0};
}

void TexturePainter::Stamp(Texture& texture, Vector2 uv, const PaintBrush& brush) {
    const float strength = math::Clamp01(brush.color.a);
    // The comparison on size is negated to reject NaN too; non-finite coordinates must not reach
    // the integer casts below.
    if (!std::isfinite(uv.x) || !std::isfinite(uv.y) || !(brush.size > 0) || strength <= 0) return;
    const float w = static_cast<float>(texture.Width()), h = static_cast<float>(texture.Height());
    const Vector2 centre{uv.x * w, uv.y * h};
    // The radius is a share of each side: size 0.1 on a 512 by 256 texture gives 51.2 by 25.6
    // pixels, a circle in texture coordinates but an ellipse in pixels.
    const float rx = brush.size * w, ry = brush.size * h;
    // A brush far outside the texture touches no pixel; the clamp also keeps the casts in range.
    const float x0f = std::max(0.0f, std::floor(centre.x - rx)),
                x1f = std::min(w - 1, std::ceil(centre.x + rx));
    const float y0f = std::max(0.0f, std::floor(centre.y - ry)),
                y1f = std::min(h - 1, std::ceil(centre.y + ry));
    if (x0f > x1f || y0f > y1f) return;
    const int x0 = static_cast<int>(x0f), x1 = static_cast<int>(x1f);
    const int y0 = static_cast<int>(y0f), y1 = static_cast<int>(y1f);
    const float hardness = math::Clamp01(brush.hardness);
    for (int y = y0; y <= y1; ++y) {
        // The half moves from the pixel's corner to its centre; dividing by the radius makes 1 the
        // rim, as Falloff expects.
        const float dy = (y + 0.5f - centre.y) / ry;
        for (int x = x0; x <= x1; ++x) {
            const float dx = (x + 0.5f - centre.x) / rx;
            const float a = strength * Falloff(std::sqrt(dx * dx + dy * dy), hardness);
            // Besides saving work, this keeps zero out of the division by alpha below.
            if (a <= 0) continue;
            // Paint over what is there: each colour weighted by how much of it shows.
            const Color under = texture.GetPixel(x, y);
            // With a at 0.5, an opaque pixel keeps a share of 0.5 and alpha stays 1; a fully
            // transparent one has no share, so the result is the pure brush colour at alpha 0.5.
            const float underShare = under.a * (1 - a);
            const float alpha = a + underShare;
            Color over = (brush.color * a + under * underShare) * (1 / alpha);
            over.a = alpha;
            texture.SetPixel(x, y, over);
        }
    }
    texture.Apply();
}

// Null when the renderer has no material or its main texture is not a render texture.
RenderTexturePtr TexturePainter::PaintTextureOf(const Renderer& renderer) {
    const MaterialPtr material = renderer.SharedMaterial();
    return material ? std::dynamic_pointer_cast<RenderTexture>(material->MainTexture()) : nullptr;
}

// Creates copy on first use and fills it again on later calls, so a caller can keep one texture.
// Returns false, leaving copy untouched, if source is not a render texture.
bool TexturePainter::ReadBack(const TexturePtr& source, TexturePtr& copy, int size) {
    RenderTexturePtr target = std::dynamic_pointer_cast<RenderTexture>(source);
    if (!target) return false;
    size = std::max(size, 1);
    if (!copy) {
        copy = std::make_shared<Texture>("PaintReadBack", size, size);
        copy->SetWrapMode(TextureWrapMode::Clamp);
    }
    // ReadPixels reads from the active render texture, so the target is made active for the read
    // and the previous one put back whether or not it succeeds.
    const RenderTexturePtr previous = RenderTexture::Active();
    RenderTexture::SetActive(target);
    const bool read = copy->ReadPixels({0, 0, size, size}, 0, 0);
    RenderTexture::SetActive(previous);
    return read;
}

}  // namespace engine
