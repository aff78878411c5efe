/*
 * Turns an image's settings into a list of coloured, textured triangles in the element's local
 * space. BuildGeometry first asks DrawRect for the area to cover, then picks a path by type: one
 * quad, a three by three grid of quads, or a partial fill. The quad paths end in AddQuad, which
 * drops empty pieces, while a radial fill writes its triangles straight to the output. The sprite
 * is looked up through ActiveSprite, so an override changes size, aspect and texture coordinates
 * together. Without a sprite the coordinates span 0 to 1.
 */
#include "engine/ui/Image.h"

#include <engine/core/StableSort.h>
#include <engine/ui/RectTransform.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float REFERENCE_PIXELS_PER_UNIT = 100;  // canvas units per world unit of a sprite

// The point of uv that corresponds to position p of rect.
Vector2 MapInto(Rect rect, Rect uv, Vector2 p) {
    // A rectangle with no width or height maps to the low edge of uv instead of dividing by zero.
    // Nothing is clamped, so a point outside rect lands outside uv.
    const float u = rect.width != 0 ? (p.x - rect.x) / rect.width : 0;
    const float v = rect.height != 0 ? (p.y - rect.y) / rect.height : 0;
    return {uv.x + uv.width * u, uv.y + uv.height * v};
}

// Where the ray from the centre of rect at angle (radians) meets its edge.
Vector2 EdgePoint(Rect rect, float angle) {
    const Vector2 c = rect.Center();
    const float hw = rect.width * 0.5f, hh = rect.height * 0.5f;
    const float dx = std::cos(angle), dy = std::sin(angle);
    // The nearer of the vertical and horizontal sides wins. With half sizes 50 and 25 at 45
    // degrees the distances are about 70.7 and 35.4, so the point is (25, 25) from the centre. A
    // direction nearly parallel to a side skips that side; sine and cosine are never both tiny, so
    // t ends up finite.
    float t = INFINITY;
    if (std::fabs(dx) > 1e-7f) t = std::min(t, hw / std::fabs(dx));
    if (std::fabs(dy) > 1e-7f) t = std::min(t, hh / std::fabs(dy));
    return {c.x + dx * t, c.y + dy * t};
}

}  // namespace

const SpritePtr& Image::ActiveSprite() const { return m_overrideSprite ? m_overrideSprite : m_sprite; }

void Image::SetFillAmount(float amount) { m_fillAmount = amount >= 0 ? (amount <= 1 ? amount : 1) : 0; }

// BuildFilled uses the origin as an index into its start angles, so it must stay inside that
// table.
void Image::SetFillOrigin(int origin) { m_fillOrigin = std::clamp(origin, 0, FILL_ORIGIN_COUNT - 1); }

void Image::SetNativeSize() {
    const SpritePtr& sprite = ActiveSprite();
    RectTransform* rect = GetRectTransform();
    if (!sprite || !rect) return;
    const Rect r = sprite->GetRect();
    const float scale = REFERENCE_PIXELS_PER_UNIT / sprite->PixelsPerUnit();
    // With the anchors brought together the parent's size adds nothing, and the size delta is the
    // whole size. A 64 by 32 sprite at 50 pixels per unit gets scale 2 and becomes 128 by 64.
    rect->SetAnchorMax(rect->AnchorMin());
    rect->SetSizeDelta(Vector2{r.width, r.height} * scale);
}

Rect Image::DrawRect() const {
    const RectTransform* rect = GetRectTransform();
    if (!rect) return Rect{};
    Rect r = rect->GetRect();
    const SpritePtr& sprite = ActiveSprite();
    // Sliced images stretch between their borders, so they take the full rectangle whatever the
    // aspect setting.
    if (!m_preserveAspect || m_type == Type::Sliced || !sprite) return r;
    const Rect s = sprite->GetRect();
    if (s.width <= 0 || s.height <= 0 || r.width <= 0 || r.height <= 0) return r;
    const float spriteRatio = s.width / s.height;
    const Vector2 pivot = rect->Pivot();
    // The sprite is relatively wider than the rectangle, so width is kept and height shrinks. The
    // slack is split by the pivot: a 2:1 sprite in a 100 by 100 rectangle with pivot 0.5 gets
    // height 50 and moves up by 25.
    if (spriteRatio > r.width / r.height) {
        const float height = r.width / spriteRatio;
        r.y += (r.height - height) * pivot.y;
        r.height = height;
    } else {
        const float width = r.height * spriteRatio;
        r.x += (r.width - width) * pivot.x;
        r.width = width;
    }
    return r;
}

std::vector<UIVertex> Image::BuildGeometry() const {
    std::vector<UIVertex> out;
    BuildGeometry(out);
    return out;
}

void Image::BuildGeometry(std::vector<UIVertex>& out) const {
    const Rect drawRect = DrawRect();
    // Appends nothing for an empty area; what out already holds is left alone, so the caller
    // clears it between frames.
    if (drawRect.width <= 0 || drawRect.height <= 0) return;
    const Color color = DrawColor();
    const SpritePtr& sprite = ActiveSprite();
    switch (m_type) {
    case Type::Sliced:
        // Slicing needs a sprite with a border, and BuildSliced dereferences the sprite unchecked.
        // Otherwise a sliced image is drawn as a plain quad.
        if (sprite && sprite->HasBorder()) {
            BuildSliced(out, drawRect, color);
            break;
        }
        AddQuad(out, drawRect, sprite ? sprite->UvRect() : Rect{0, 0, 1, 1}, color);
        break;
    case Type::Filled: BuildFilled(out, drawRect, color); break;
    case Type::Simple: AddQuad(out, drawRect, sprite ? sprite->UvRect() : Rect{0, 0, 1, 1}, color); break;
    }
}

void Image::AddQuad(std::vector<UIVertex>& out, Rect position, Rect uv, Color color) const {
    if (position.width <= 0 || position.height <= 0) return;
    const UIVertex bl{position.Min(), uv.Min(), color};
    const UIVertex tl{{position.x, position.y + position.height}, {uv.x, uv.y + uv.height}, color};
    const UIVertex tr{position.Max(), uv.Max(), color};
    const UIVertex br{{position.x + position.width, position.y}, {uv.x + uv.width, uv.y}, color};
    // Two triangles sharing the diagonal from bottom left to top right, both clockwise when y
    // points up.
    out.insert(out.end(), {bl, tl, tr, tr, br, bl});
}

void Image::BuildSliced(std::vector<UIVertex>& out, Rect r, Color color) const {
    const Sprite& sprite = *ActiveSprite();
    const Rect pixels = sprite.GetRect();
    const Rect uv = sprite.UvRect();
    const Vector4 border = sprite.Border();  // left, bottom, right, top in pixels
    const float toUnits = REFERENCE_PIXELS_PER_UNIT / sprite.PixelsPerUnit();
    float left = border.x * toUnits, bottom = border.y * toUnits;
    float right = border.z * toUnits, top = border.w * toUnits;
    // A rectangle smaller than its borders shrinks them in proportion, so the corners never overlap.
    if (left + right > r.width && left + right > 0) {
        // Borders of 10 and 30 units in a width of 20 give k = 0.5, so they become 5 and 15 and
        // the middle column collapses.
        const float k = r.width / (left + right);
        left *= k;
        right *= k;
    }
    if (bottom + top > r.height && bottom + top > 0) {
        const float k = r.height / (bottom + top);
        bottom *= k;
        top *= k;
    }
    const float xs[4] = {r.x, r.x + left, r.x + r.width - right, r.x + r.width};
    const float ys[4] = {r.y, r.y + bottom, r.y + r.height - top, r.y + r.height};
    // Texture cuts come from the unscaled pixel borders, so a corner that was shrunk above still
    // shows its whole border art, only smaller.
    const float us[4] = {uv.x, uv.x + uv.width * (pixels.width > 0 ? border.x / pixels.width : 0),
                         uv.x + uv.width * (pixels.width > 0 ? 1 - border.z / pixels.width : 1),
                         uv.x + uv.width};
    const float vs[4] = {uv.y, uv.y + uv.height * (pixels.height > 0 ? border.y / pixels.height : 0),
                         uv.y + uv.height * (pixels.height > 0 ? 1 - border.w / pixels.height : 1),
                         uv.y + uv.height};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (row == 1 && column == 1 && !m_fillCenter) continue;
            AddQuad(out, Rect{xs[column], ys[row], xs[column + 1] - xs[column], ys[row + 1] - ys[row]},
                    Rect{us[column], vs[row], us[column + 1] - us[column], vs[row + 1] - vs[row]}, color);
        }
    }
}

void Image::BuildFilled(std::vector<UIVertex>& out, Rect r, Color color) const {
    if (m_fillAmount <= 0) return;
    const SpritePtr& sprite = ActiveSprite();
    const Rect uv = sprite ? sprite->UvRect() : Rect{0, 0, 1, 1};
    if (m_fillMethod == FillMethod::Horizontal || m_fillMethod == FillMethod::Vertical) {
        Rect part = r;
        if (m_fillMethod == FillMethod::Horizontal) {
            part.width = r.width * m_fillAmount;
            if (m_fillOrigin == 1) part.x = r.x + r.width - part.width;
        } else {
            part.height = r.height * m_fillAmount;
            if (m_fillOrigin == 1) part.y = r.y + r.height - part.height;
        }
        // The texture is cropped along with the rectangle, so the picture is uncovered and not
        // squeezed. At amount 0.25 from the right, a 200 wide rectangle keeps its last 50 units
        // and u runs over the last quarter.
        const Vector2 uvMin = MapInto(r, uv, part.Min()), uvMax = MapInto(r, uv, part.Max());
        AddQuad(out, part, Rect{uvMin.x, uvMin.y, uvMax.x - uvMin.x, uvMax.y - uvMin.y}, color);
        return;
    }
    // Radial: a fan from the centre, swept from the origin's side; the boundary points are the sweep's
    // ends and every corner passed, so each triangle lies along one edge and the fill is exact.
    const float startAngles[FILL_ORIGIN_COUNT] = {-math::PI / 2, 0, math::PI / 2, math::PI};
    const float start = startAngles[m_fillOrigin];
    const float direction = m_fillClockwise ? -1.0f : 1.0f;
    const float sweep = 2 * math::PI * m_fillAmount;
    const float hw = r.width * 0.5f, hh = r.height * 0.5f;
    // Entries are angles travelled from the start, not absolute ones. Six slots are enough for the
    // start, four corners and the end.
    float steps[6] = {0};  // the start, the corners passed, the end
    size_t count = 1;
    for (const Vector2 corner : {Vector2{hw, hh}, Vector2{-hw, hh}, Vector2{-hw, -hh}, Vector2{hw, -hh}}) {
        // The sign makes the offset grow in the direction of travel, and fmod keeps the sign of
        // its input, so negatives are lifted into one turn. Starting at the bottom, clockwise at
        // 0.25 on a square, only the bottom-left corner at 45 degrees lies within the 90 degree
        // sweep, giving two triangles.
        float offset = std::fmod((std::atan2(corner.y, corner.x) - start) * direction, 2 * math::PI);
        if (offset < 0) offset += 2 * math::PI;
        if (offset > 0 && offset < sweep) steps[count++] = offset;
    }
    steps[count++] = sweep;
    // Corners were visited in a fixed order, but the fan needs them in order of travel.
    StableSortSmall(steps, steps + count, [](float a, float b) { return a < b; });
    const Vector2 centre = r.Center();
    const UIVertex middle{centre, MapInto(r, uv, centre), color};
    for (size_t i = 0; i + 1 < count; ++i) {
        if (steps[i + 1] - steps[i] <= 0) continue;
        const Vector2 a = EdgePoint(r, start + direction * steps[i]);
        const Vector2 b = EdgePoint(r, start + direction * steps[i + 1]);
        out.push_back(middle);
        out.push_back({a, MapInto(r, uv, a), color});
        out.push_back({b, MapInto(r, uv, b), color});
    }
}

}  // namespace engine
