#pragma once
// Paints a soft round brush into a surface's paint texture at the world point under a tool: a ray against
// the surface's mesh collider finds the texture coordinate there, and the brush is stamped into the
// texture's CPU pixels. The painted pixels can be sampled, or read back into a small CPU copy for coverage
// checks that should not touch the paint texture every frame.

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/math/Math.h>
#include <engine/render/Texture.h>

namespace engine {

class MeshCollider;
class Renderer;

// A round brush: full strength inside its hard core, fading smoothly to nothing at its rim.
struct PaintBrush {
    float size = 0.05f;       // radius as a share of the texture's width (across) and height (up)
    float hardness = 0.5f;    // share of the radius painted at full strength, in [0, 1]
    Color color{1, 1, 1, 1};  // its alpha is the strength of the core
};

class TexturePainter : public Component {
public:
    static constexpr float DEFAULT_RAY_REACH = 1.0f;  // world units looked at before and behind a point

    void SetSurface(MeshCollider* collider, RenderTexturePtr texture);  // what is painted; either may be null
    MeshCollider* SurfaceCollider() const { return m_collider.Get(); }  // null once it is gone
    const RenderTexturePtr& PaintTexture() const { return m_texture; }
    const PaintBrush& Brush() const { return m_brush; }
    void SetBrush(const PaintBrush& brush) { m_brush = brush; }
    Vector3 RayDirection() const { return m_rayDirection; }  // world direction toward the surface
    void SetRayDirection(Vector3 direction);                 // normalised; a zero vector is ignored
    float RayReach() const { return m_rayReach; }
    void SetRayReach(float reach);  // negative values are taken as positive

    // Stamps the brush where the surface meets the ray through worldPoint along the ray direction, looking
    // the reach before and behind the point. False, and nothing painted, while the painter is disabled,
    // without a surface, or when the ray misses it.
    bool PaintAt(Vector3 worldPoint);
    bool PaintAlong(const Ray& ray, float maxDistance = math::INFINITY_F);  // at the surface's first hit
    bool PaintAtTextureCoord(Vector2 uv);  // straight into the texture; false while disabled or without one
    void ClearPaint(Color color = {0, 0, 0, 0});  // every pixel of the paint texture

    Color Sample(Vector2 uv) const;  // bilinear, alpha included; transparent without a paint texture

    // The brush stamp alone: blends the brush over the pixels around uv and marks the texture for upload.
    static void Stamp(Texture& texture, Vector2 uv, const PaintBrush& brush);
    static RenderTexturePtr PaintTextureOf(const Renderer& renderer);  // its main texture if a render target
    // Reads the size × size pixels at the lower left of source into copy, which is created once (clamped,
    // size × size) and reused after. The active render target is restored afterwards. False, with copy
    // left as it was, when source is no render texture.
    static bool ReadBack(const TexturePtr& source, TexturePtr& copy, int size);

private:
    bool CanPaint() const { return IsActiveAndEnabled() && m_texture != nullptr; }

    Ref<MeshCollider> m_collider;
    RenderTexturePtr m_texture;
    PaintBrush m_brush;
    Vector3 m_rayDirection{0, 0, 1};
    float m_rayReach = DEFAULT_RAY_REACH;
};

}  // namespace engine
