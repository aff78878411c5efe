/*
 * Builds shared sprites from a pixel rectangle and converts it to world units and texture
 * coordinates. CreateBlank goes through Create, which keeps pixels per unit above zero for the
 * division in BoundsSize.
 */
#include "engine/ui/Sprite.h"

namespace engine {

SpritePtr Sprite::Create(std::string name, TexturePtr texture, Rect rect, Vector2 pivot, float pixelsPerUnit,
                         Vector4 border) {
    auto sprite = std::make_shared<Sprite>();
    sprite->m_name = std::move(name);
    sprite->m_texture = std::move(texture);
    sprite->m_rect = rect;
    sprite->m_pivot = pivot;
    sprite->m_pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : DEFAULT_PIXELS_PER_UNIT;
    // Negative sides become 0, one by one.
    sprite->m_border = glm::max(border, Vector4{0});
    return sprite;
}

SpritePtr Sprite::CreateBlank(std::string name, Vector2 size) {
    return Create(std::move(name), nullptr, Rect{0, 0, size.x, size.y});
}

bool Sprite::HasBorder() const {
    return m_border.x > 0 || m_border.y > 0 || m_border.z > 0 || m_border.w > 0;
}

Vector2 Sprite::BoundsSize() const { return Vector2{m_rect.width, m_rect.height} / m_pixelsPerUnit; }

Rect Sprite::UvRect() const {
    if (!m_texture) return Rect{0, 0, 1, 1};
    const float w = static_cast<float>(m_texture->Width()), h = static_cast<float>(m_texture->Height());
    // In a texture 256 wide, a rect at x 64 and 32 wide gives 0.25 and 0.125.
    return Rect{m_rect.x / w, m_rect.y / h, m_rect.width / w, m_rect.height / h};
}

}  // namespace engine
