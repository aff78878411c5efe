#pragma once
// A sprite as data: a rectangle of a texture (or of nothing yet), its pivot, its nine-slice border and how
// many of its pixels make one world unit. Shared between images through SpritePtr.

#include <engine/math/Math.h>
#include <engine/render/Texture.h>

#include <memory>
#include <string>

namespace engine {

class Sprite;
using SpritePtr = std::shared_ptr<Sprite>;

class Sprite {
public:
    static constexpr float DEFAULT_PIXELS_PER_UNIT = 100;  // as the authoring tools make them

    // A sprite over rect of texture (pixels, origin bottom left); pivot normalised within the rect; border
    // (left, bottom, right, top) in pixels; pixelsPerUnit at or below 0, and NaN, become the default.
    static SpritePtr Create(std::string name, TexturePtr texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
                            float pixelsPerUnit = DEFAULT_PIXELS_PER_UNIT, Vector4 border = Vector4{0});
    static SpritePtr CreateBlank(std::string name, Vector2 size);  // no texture, size in pixels, centred

    const std::string& Name() const { return m_name; }
    const TexturePtr& GetTexture() const { return m_texture; }  // null: drawn as a flat colour
    Rect GetRect() const { return m_rect; }                     // pixels within the texture
    Vector2 Pivot() const { return m_pivot; }                   // normalised, (0.5, 0.5) is the centre
    Vector4 Border() const { return m_border; }                 // left, bottom, right, top in pixels
    bool HasBorder() const;                                     // any side of the border above 0
    float PixelsPerUnit() const { return m_pixelsPerUnit; }
    Vector2 BoundsSize() const;  // the rect's size in world units (pixels / pixels per unit)
    Rect UvRect() const;         // the rect as texture coordinates in [0, 1]; the whole square without one

private:
    std::string m_name;
    TexturePtr m_texture;
    Rect m_rect;
    Vector2 m_pivot{0.5f};
    Vector4 m_border{0};
    float m_pixelsPerUnit = DEFAULT_PIXELS_PER_UNIT;
};

}  // namespace engine
