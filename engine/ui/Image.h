#pragma once
// An image of the interface: a sprite (or a flat colour without one) drawn in its rectangle, whole,
// nine-sliced or partly filled. Its geometry is built on request as drawing data; nothing is drawn here.

#include <engine/ui/Graphic.h>
#include <engine/ui/Sprite.h>

#include <vector>

namespace engine {

// One corner of a drawn triangle: position in the element's local space, texture coordinate, colour.
struct UIVertex {
    Vector2 position{0};
    Vector2 uv{0};
    Color color;
};

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // Where filling starts. Horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial: 0 bottom,
    // 1 right, 2 top, 3 left.
    static constexpr int FILL_ORIGIN_COUNT = 4;

    const SpritePtr& GetSprite() const { return m_sprite; }
    void SetSprite(SpritePtr sprite) { m_sprite = std::move(sprite); }
    const SpritePtr& OverrideSprite() const { return m_overrideSprite; }  // shown instead when set
    void SetOverrideSprite(SpritePtr sprite) { m_overrideSprite = std::move(sprite); }
    const SpritePtr& ActiveSprite() const;  // the displayed sprite: the override, else the sprite

    Type GetType() const { return m_type; }
    void SetType(Type type) { m_type = type; }
    FillMethod GetFillMethod() const { return m_fillMethod; }
    void SetFillMethod(FillMethod method) { m_fillMethod = method; }
    float FillAmount() const { return m_fillAmount; }  // 0 shows nothing, 1 all of it
    void SetFillAmount(float amount);                  // clamped to [0, 1]; NaN becomes 0
    int FillOrigin() const { return m_fillOrigin; }
    void SetFillOrigin(int origin);  // kept within [0, 3]; linear fills read anything but 1 as 0
    bool FillClockwise() const { return m_fillClockwise; }  // radial fills only
    void SetFillClockwise(bool clockwise) { m_fillClockwise = clockwise; }
    bool PreserveAspect() const { return m_preserveAspect; }  // simple and filled: fit the sprite's aspect
    void SetPreserveAspect(bool preserve) { m_preserveAspect = preserve; }
    bool FillCenter() const { return m_fillCenter; }  // sliced: draw the middle slice
    void SetFillCenter(bool fill) { m_fillCenter = fill; }

    void SetNativeSize();   // the rectangle takes the sprite's size in pixels at 100 pixels per unit
    Rect DrawRect() const;  // the part of the rectangle drawn in, after the aspect is kept (local space)
    std::vector<UIVertex> BuildGeometry() const;           // triangles, three vertices each, in drawing order
    void BuildGeometry(std::vector<UIVertex>& out) const;  // the same appended to out (reused every frame)

private:
    void AddQuad(std::vector<UIVertex>& out, Rect position, Rect uv, Color color) const;
    void BuildSliced(std::vector<UIVertex>& out, Rect drawRect, Color color) const;
    void BuildFilled(std::vector<UIVertex>& out, Rect drawRect, Color color) const;

    SpritePtr m_sprite;
    SpritePtr m_overrideSprite;
    Type m_type = Type::Simple;
    FillMethod m_fillMethod = FillMethod::Radial360;
    float m_fillAmount = 1;
    int m_fillOrigin = 0;
    bool m_fillClockwise = true;
    bool m_preserveAspect = false;
    bool m_fillCenter = true;
};

}  // namespace engine
