#include "art/InterfaceArt.h"

#include "art/MadeAhead.h"

#include <engine/math/Math.h>
#include <engine/render/Texture.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

namespace Art {

namespace {

using engine::Color;
using engine::Vector2;
using engine::Vector4;
using Tool = ToolEntity::Tool;

// A shape as a signed distance in authored units: negative inside, positive outside.
using Shape = std::function<float(Vector2)>;

constexpr Color OUTLINE{0.42f, 0.27f, 0.32f, 1};     // the soft brown-rose line around drawn things
constexpr Color SKIN{1.0f, 0.82f, 0.78f, 1};         // the patient's and the hand's pastel pink
constexpr Color BLUSH{0.98f, 0.62f, 0.72f, 1};       // pink accents
constexpr Color MINT{0.6f, 0.9f, 0.8f, 1};           // the main accent
constexpr Color TEAL{0.3f, 0.7f, 0.66f, 1};          // darker accent
constexpr Color TEAL_LINE{0.16f, 0.45f, 0.45f, 1};   // line around mint things
constexpr Color COIN_GOLD{1.0f, 0.82f, 0.32f, 1};    // the warm yellow of the coin
constexpr Color COIN_SHADE{0.9f, 0.6f, 0.18f, 1};    // its rim
constexpr Color COIN_LINE{0.6f, 0.36f, 0.14f, 1};    // the line around it
constexpr Color METAL{0.82f, 0.86f, 0.9f, 1};        // the steel of tools
constexpr Color METAL_SHADE{0.6f, 0.66f, 0.74f, 1};  // darker steel
constexpr Color CREAM{1.0f, 0.96f, 0.88f, 1};        // paper and plaster
constexpr Color LILAC{0.8f, 0.78f, 0.88f, 1};        // locked things
constexpr Color LILAC_LINE{0.48f, 0.45f, 0.6f, 1};
constexpr Color SOFT_RED{0.97f, 0.56f, 0.56f, 1};  // losses
constexpr Color SOFT_RED_LINE{0.68f, 0.28f, 0.34f, 1};
constexpr Color PURPLE{0.82f, 0.6f, 0.92f, 1};  // the boss crown
constexpr Color PURPLE_LINE{0.45f, 0.28f, 0.55f, 1};
constexpr Color NEUTRAL_LINE{0.66f, 0.63f, 0.66f, 1};  // line of tinted shapes: darkens with the tint
constexpr Color SILHOUETTE{0.74f, 0.78f, 0.86f, 1};    // the inside of a tool's outline picture
constexpr Color SILHOUETTE_LINE{0.33f, 0.37f, 0.47f, 1};
constexpr Color WHITE = Color::White();

Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

// Straight-alpha pixels being drawn, rows from the bottom, shapes authored in units of `scale` pixels.
class Canvas {
public:
    Canvas(int width, int height, float scale)
        : m_width(width), m_height(height), m_scale(scale),
          m_pixels(static_cast<size_t>(width * height), Color::Clear()) {}

    // Lays colour over the shape; the edge is smoothed over `softness` pixels.
    void Paint(const Shape& shape, Color color, float softness = 1.0f) {
        // The shapes' distances never overstate how far a point is from the edge, so a block whose middle
        // is farther out than its half-diagonal plus the soft edge (and a little for the grain some shapes
        // add) has no covered pixel and is skipped whole.
        constexpr int BLOCK = 8;
        const float skipDistance = BLOCK * 0.7072f + softness * 0.5f + 2.0f;
        for (int by = 0; by < m_height; by += BLOCK) {
            for (int bx = 0; bx < m_width; bx += BLOCK) {
                const int x1 = std::min(bx + BLOCK, m_width), y1 = std::min(by + BLOCK, m_height);
                const Vector2 middle{(static_cast<float>(bx + x1) * 0.5f) / m_scale,
                                     (static_cast<float>(by + y1) * 0.5f) / m_scale};
                if (shape(middle) * m_scale > skipDistance) continue;
                for (int y = by; y < y1; ++y) {
                    for (int x = bx; x < x1; ++x) {
                        const Vector2 p{(static_cast<float>(x) + 0.5f) / m_scale,
                                        (static_cast<float>(y) + 0.5f) / m_scale};
                        const float distance = shape(p) * m_scale;
                        const float cover = engine::math::Clamp01(0.5f - distance / softness);
                        if (cover > 0)
                            Blend(m_pixels[static_cast<size_t>(y * m_width + x)], color, cover * color.a);
                    }
                }
            }
        }
    }

    // A cartoon part: the line colour over the whole shape, the fill inside it, a darker lower crescent
    // and a light upper one so that the part reads as rounded.
    void Part(const Shape& shape, Color fill, Color line, float lineWidth = 3.0f, float shade = 0.12f) {
        Paint(shape, line);
        const Shape inside = [shape, lineWidth](Vector2 p) { return shape(p) + lineWidth; };
        Paint(inside, fill);
        if (shade <= 0) return;
        const float lift = lineWidth * 1.6f;
        const Shape lower = [inside, lift](Vector2 p) {
            return std::max(inside(p), -inside(p - Vector2{0, lift}));
        };
        Paint(lower, WithAlpha(engine::math::Lerp(fill, line, 0.5f), shade * 2.5f), 1.5f);
        const Shape upper = [inside, lift](Vector2 p) {
            return std::max(inside(p) + lift * 0.4f, -inside(p + Vector2{0, lift}));
        };
        Paint(upper, WithAlpha(WHITE, shade * 4.0f), 1.5f);
    }

    // A blurred copy of the shape under the others.
    void Shadow(const Shape& shape, Vector2 offset, float alpha = 0.25f) {
        Paint([shape, offset](Vector2 p) { return shape(p - offset); }, {0.25f, 0.15f, 0.2f, alpha}, 4.0f);
    }

    // The pixels as the texture stores them.
    std::vector<engine::Color32> Pixels32() const {
        std::vector<engine::Color32> pixels;
        pixels.reserve(m_pixels.size());
        for (const Color& c : m_pixels) pixels.push_back(engine::Color32::FromColor(c));
        return pixels;
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    static void Blend(Color& under, Color over, float alpha) {
        const float outAlpha = alpha + under.a * (1 - alpha);
        if (outAlpha <= 0) return;
        const float keep = under.a * (1 - alpha);
        under.r = (over.r * alpha + under.r * keep) / outAlpha;
        under.g = (over.g * alpha + under.g * keep) / outAlpha;
        under.b = (over.b * alpha + under.b * keep) / outAlpha;
        under.a = outAlpha;
    }

    int m_width;
    int m_height;
    float m_scale;
    std::vector<Color> m_pixels;
};

// The shapes, after the usual signed distance formulas.
Shape Circle(Vector2 centre, float radius) {
    return [=](Vector2 p) { return glm::length(p - centre) - radius; };
}

Shape Ring(Vector2 centre, float radius, float halfWidth) {
    return [=](Vector2 p) { return std::abs(glm::length(p - centre) - radius) - halfWidth; };
}

Shape RoundBox(Vector2 centre, Vector2 half, float radius) {
    return [=](Vector2 p) {
        const Vector2 q = glm::abs(p - centre) - half + Vector2{radius};
        return glm::length(glm::max(q, Vector2{0})) + std::min(std::max(q.x, q.y), 0.0f) - radius;
    };
}

Shape Capsule(Vector2 a, Vector2 b, float radius) {
    return [=](Vector2 p) {
        const Vector2 pa = p - a, ba = b - a;
        const float h = engine::math::Clamp01(glm::dot(pa, ba) / glm::dot(ba, ba));
        return glm::length(pa - ba * h) - radius;
    };
}

Shape Ellipse(Vector2 centre, Vector2 radii) {
    return [=](Vector2 p) { return (glm::length((p - centre) / radii) - 1) * std::min(radii.x, radii.y); };
}

// A closed polygon, corners rounded by radius (the polygon grows by it).
Shape Polygon(std::vector<Vector2> points, float radius = 0) {
    return [points = std::move(points), radius](Vector2 p) {
        float d = glm::dot(p - points[0], p - points[0]);
        float sign = 1;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i, ++i) {
            const Vector2 e = points[j] - points[i], w = p - points[i];
            const Vector2 b = w - e * engine::math::Clamp01(glm::dot(w, e) / glm::dot(e, e));
            d = std::min(d, glm::dot(b, b));
            const bool c1 = p.y >= points[i].y, c2 = p.y<points[j].y, c3 = e.x * w.y> e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
        }
        return sign * std::sqrt(d) - radius;
    };
}

Shape Union(std::vector<Shape> shapes) {
    return [shapes = std::move(shapes)](Vector2 p) {
        float d = 1e9f;
        for (const Shape& s : shapes) d = std::min(d, s(p));
        return d;
    };
}

Shape Minus(Shape a, Shape b) {
    return [a = std::move(a), b = std::move(b)](Vector2 p) { return std::max(a(p), -b(p)); };
}

Shape Intersect(Shape a, Shape b) {
    return [a = std::move(a), b = std::move(b)](Vector2 p) { return std::max(a(p), b(p)); };
}

Shape Rotated(Shape shape, Vector2 centre, float degrees) {
    const float c = std::cos(-degrees * engine::math::DEG2RAD),
                s = std::sin(-degrees * engine::math::DEG2RAD);
    return [=](Vector2 p) {
        const Vector2 d = p - centre;
        return shape(centre + Vector2{d.x * c - d.y * s, d.x * s + d.y * c});
    };
}

Vector2 Polar(Vector2 centre, float radius, float degrees) {
    return centre + radius * Vector2{std::cos(degrees * engine::math::DEG2RAD),
                                     std::sin(degrees * engine::math::DEG2RAD)};
}

Shape Star(Vector2 centre, float outer, float inner, float rounding) {
    std::vector<Vector2> points;
    for (int i = 0; i < 10; ++i) points.push_back(Polar(centre, i % 2 ? inner : outer, 90.0f + 36.0f * i));
    return Polygon(std::move(points), rounding);
}

// A point on a tool's axis: `along` units from origin in direction, `across` units to its left.
struct Axis {
    Vector2 origin;
    Vector2 direction;
    Vector2 At(float along, float across = 0) const {
        return origin + direction * along + Vector2{-direction.y, direction.x} * across;
    }
};

const Axis DIAGONAL{{50, 50}, glm::normalize(Vector2{1, 1})};  // tools lie from bottom left to top right

// A finished picture: its pixels and how it is shown, made anywhere; only ToSprite touches the engine.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<engine::Color32> pixels;
    float pixelsPerUnit = engine::Sprite::DEFAULT_PIXELS_PER_UNIT;
    Vector4 border{0};
};

Picture Finish(const std::string&, const Canvas& canvas, float pixelsPerUnit, Vector4 border = Vector4{0}) {
    return Picture{canvas.Width(), canvas.Height(), canvas.Pixels32(), pixelsPerUnit, border};
}

engine::SpritePtr ToSprite(const std::string& name, Picture picture) {
    // The painted pixels become the texture's own: no second copy of every picture is made.
    auto texture =
        std::make_shared<engine::Texture>(name, picture.width, picture.height, std::move(picture.pixels));
    texture->SetWrapMode(engine::TextureWrapMode::Clamp);  // no bleeding from the opposite edge
    texture->SetFilter(engine::FilterMode::Bilinear);
    texture->Apply();
    const engine::Rect rect{0, 0, static_cast<float>(picture.width), static_cast<float>(picture.height)};
    return engine::Sprite::Create(name, std::move(texture), rect, {0.5f, 0.5f}, picture.pixelsPerUnit,
                                  picture.border);
}

// Nine-sliced pictures keep their corners inside the 40-pixel border, whatever size they are drawn at.
constexpr float SLICE = 40;

Picture DrawButton(const std::string& name) {
    Canvas canvas(96, 96, 1);
    const Shape body = RoundBox({48, 50}, {44, 42}, 30);
    canvas.Shadow(body, {0, -3}, 0.3f);
    canvas.Part(body, MINT, TEAL_LINE, 4, 0.1f);
    canvas.Paint(Intersect(RoundBox({48, 50}, {40, 38}, 26), RoundBox({48, 10}, {48, 8}, 0)),
                 WithAlpha(TEAL, 0.55f));
    return Finish(name, canvas, engine::Sprite::DEFAULT_PIXELS_PER_UNIT, Vector4{SLICE});
}

Picture DrawPanel(const std::string& name) {
    Canvas canvas(96, 96, 1);
    const Shape body = RoundBox({48, 50}, {44, 42}, 30);
    canvas.Shadow(body, {0, -3}, 0.2f);
    canvas.Part(body, WHITE, NEUTRAL_LINE, 4, 0.06f);
    return Finish(name, canvas, engine::Sprite::DEFAULT_PIXELS_PER_UNIT, Vector4{SLICE});
}

Picture DrawBarBackground(const std::string& name) {
    Canvas canvas(64, 32, 1);
    canvas.Paint(RoundBox({32, 16}, {31, 15}, 15), NEUTRAL_LINE);
    const Shape inside = RoundBox({32, 16}, {28, 12}, 12);
    canvas.Paint(inside, {0.9f, 0.89f, 0.92f, 1});
    canvas.Paint(Minus(inside, RoundBox({32, 13}, {28, 12}, 12)),
                 WithAlpha(NEUTRAL_LINE, 0.45f));  // inset look
    return Finish(name, canvas, engine::Sprite::DEFAULT_PIXELS_PER_UNIT, Vector4{18, 15, 18, 15});
}

Picture DrawBarFill(const std::string& name) {
    Canvas canvas(128, 32, 1);
    const Shape body = RoundBox({64, 16}, {62, 13}, 13);
    canvas.Paint(body, {0.7f, 0.7f, 0.72f, 1});
    const Shape inside = RoundBox({64, 16}, {60, 11}, 11);
    canvas.Paint(inside, {0.9f, 0.9f, 0.9f, 1});
    canvas.Paint(Intersect(RoundBox({64, 20}, {54, 4}, 4), inside), WithAlpha(WHITE, 0.9f));  // gloss
    return Finish(name, canvas, engine::Sprite::DEFAULT_PIXELS_PER_UNIT);
}

Picture DrawCircle(const std::string& name) {
    Canvas canvas(64, 64, 0.64f);
    canvas.Part(Circle({50, 50}, 46), WHITE, NEUTRAL_LINE, 5, 0.06f);
    return Finish(name, canvas, engine::Sprite::DEFAULT_PIXELS_PER_UNIT);
}

Picture DrawCoin(const std::string& name) {
    Canvas canvas(64, 64, 0.64f);
    canvas.Part(Circle({50, 50}, 46), COIN_GOLD, COIN_LINE, 5, 0.15f);
    canvas.Paint(Ring({50, 50}, 30, 3.5f), WithAlpha(COIN_SHADE, 0.8f));
    canvas.Paint(Capsule({50, 36}, {50, 64}, 5), WithAlpha(COIN_SHADE, 0.9f));  // the stamped mark
    canvas.Paint(Circle({33, 68}, 5), WithAlpha(WHITE, 0.85f));                 // sparkle
    return Finish(name, canvas, engine::Sprite::DEFAULT_PIXELS_PER_UNIT);
}

// A map node: a disc in its colours with a mark on it.
Picture DrawNode(const std::string& name, int pixels, Color fill, Color line, const Shape& mark,
                 Color markColor) {
    Canvas canvas(pixels, pixels, static_cast<float>(pixels) / 100.0f);
    canvas.Shadow(Circle({50, 50}, 42), {0, -3});
    canvas.Part(Circle({50, 52}, 44), fill, line, 6, 0.12f);
    if (mark) {
        canvas.Paint([mark](Vector2 p) { return mark(p) - 4; }, line);  // the mark's own soft line
        canvas.Paint(mark, markColor);
    }
    return Finish(name, canvas, engine::Sprite::DEFAULT_PIXELS_PER_UNIT);
}

Picture DrawNormalNode(const std::string& name) {
    return DrawNode(name, 64, LILAC, LILAC_LINE, Circle({50, 52}, 12), {0.92f, 0.9f, 0.97f, 1});
}

Picture DrawCurrentNode(const std::string& name) {
    return DrawNode(name, 80, COIN_GOLD, COIN_LINE, Star({50, 52}, 26, 12, 2), WHITE);
}

Picture DrawFinishedNode(const std::string& name) {
    const Shape check = Union({Capsule({30, 54}, {44, 38}, 6), Capsule({44, 38}, {70, 66}, 6)});
    return DrawNode(name, 64, MINT, TEAL_LINE, check, WHITE);
}

Picture DrawLostNode(const std::string& name) {
    const Shape cross = Union({Capsule({34, 36}, {66, 68}, 6), Capsule({34, 68}, {66, 36}, 6)});
    return DrawNode(name, 64, SOFT_RED, SOFT_RED_LINE, cross, WHITE);
}

Picture DrawPointer(const std::string& name) {
    Canvas canvas(40, 40, 0.4f);
    const Shape drop = Union({Circle({50, 62}, 30), Polygon({{24, 50}, {76, 50}, {50, 8}}, 4)});
    canvas.Part(drop, COIN_GOLD, COIN_LINE, 6, 0.12f);
    canvas.Paint(Circle({50, 62}, 11), WHITE);
    return Finish(name, canvas, engine::Sprite::DEFAULT_PIXELS_PER_UNIT);
}

// Small icons are drawn at twice their size on screen, so they stay crisp.
constexpr float SHARP_PIXELS_PER_UNIT = 200;

Picture DrawBonusIcon(const std::string& name) {
    Canvas canvas(72, 72, 0.72f);
    const Shape star = Star({50, 50}, 46, 22, 3);
    canvas.Shadow(star, {0, -3});
    canvas.Part(star, COIN_GOLD, COIN_LINE, 6, 0.15f);
    canvas.Paint(Circle({40, 60}, 5), WithAlpha(WHITE, 0.8f));
    return Finish(name, canvas, SHARP_PIXELS_PER_UNIT);
}

Picture DrawBossIcon(const std::string& name) {
    Canvas canvas(88, 88, 0.88f);
    const Shape crown = Polygon({{14, 22}, {86, 22}, {92, 70}, {70, 50}, {50, 80}, {30, 50}, {8, 70}}, 3);
    canvas.Shadow(crown, {0, -3});
    for (Vector2 tip : {Vector2{8, 72}, Vector2{50, 82}, Vector2{92, 72}})
        canvas.Part(Circle(tip, 7), COIN_GOLD, COIN_LINE, 4, 0);
    canvas.Part(crown, PURPLE, PURPLE_LINE, 6, 0.15f);
    canvas.Part(RoundBox({50, 28}, {36, 6}, 4), COIN_GOLD, COIN_LINE, 3, 0);
    canvas.Part(Circle({50, 48}, 8), MINT, TEAL_LINE, 3, 0);
    return Finish(name, canvas, SHARP_PIXELS_PER_UNIT);
}

// A map picture: a rounded card of one tint, a sky lighter at the top, two hills and a cloud.
Picture DrawMapBackground(const std::string& name, Color sky, Color hill) {
    Canvas canvas(150, 150, 1.5f);
    const Shape card = RoundBox({50, 50}, {48, 48}, 14);
    canvas.Part(card, sky, engine::math::Lerp(hill, OUTLINE, 0.5f), 3, 0);
    const Shape inside = RoundBox({50, 50}, {45, 45}, 11);
    for (int band = 0; band < 4; ++band) {
        const float top = 95.0f - 12.0f * static_cast<float>(band);
        canvas.Paint(Intersect(inside, RoundBox({50, top}, {50, 6}, 0)),
                     WithAlpha(WHITE, 0.4f - 0.1f * band));
    }
    canvas.Paint(Intersect(inside, Circle({20, -10}, 52)), engine::math::Lerp(hill, WHITE, 0.3f));
    canvas.Paint(Intersect(inside, Circle({85, -25}, 60)), hill);
    canvas.Paint(Union({Circle({62, 74}, 8), Circle({72, 78}, 10), Circle({82, 74}, 7)}),
                 WithAlpha(WHITE, 0.9f));
    canvas.Paint(Circle({24, 78}, 3), WithAlpha(WHITE, 0.8f));
    return Finish(name, canvas, engine::Sprite::DEFAULT_PIXELS_PER_UNIT);
}

struct MapTint {
    Color sky;
    Color hill;
};
constexpr MapTint MAP_TINTS[MAP_BACKGROUND_COUNT] = {
    {{0.78f, 0.95f, 0.9f, 1}, {0.45f, 0.8f, 0.68f, 1}},   // mint meadow
    {{1.0f, 0.88f, 0.9f, 1}, {0.93f, 0.6f, 0.7f, 1}},     // pink dusk
    {{1.0f, 0.95f, 0.76f, 1}, {0.95f, 0.76f, 0.42f, 1}},  // lemon noon
};

Picture DrawHand(const std::string& name) {
    Canvas canvas(128, 128, 1.28f);
    canvas.Shadow(RoundBox({56, 40}, {22, 22}, 12), {2, -3});
    canvas.Part(RoundBox({58, 12}, {22, 10}, 5), MINT, TEAL_LINE, 3);  // the sleeve's cuff
    canvas.Part(RoundBox({57, 38}, {21, 18}, 13), SKIN, OUTLINE, 3);   // the palm
    for (Vector2 knuckle : {Vector2{72, 52}, Vector2{62, 56}, Vector2{52, 58}}) {
        canvas.Part(Circle(knuckle, 8.5f), SKIN, OUTLINE, 3);  // the folded fingers
    }
    canvas.Part(Capsule({42, 36}, {30, 52}, 8), SKIN, OUTLINE, 3);          // the thumb
    canvas.Part(Capsule({44, 56}, {44, 90}, 8.5f), SKIN, OUTLINE, 3);       // the pointing finger
    canvas.Paint(Ellipse({44, 88}, {4.5f, 3.5f}), WithAlpha(WHITE, 0.7f));  // its nail
    canvas.Paint(Ellipse({64, 30}, {7, 4}), WithAlpha(BLUSH, 0.45f));
    return Finish(name, canvas, engine::Sprite::DEFAULT_PIXELS_PER_UNIT);
}

Picture DrawGameIcon(const std::string& name) {
    Canvas canvas(176, 176, 1.76f);
    const Shape card = RoundBox({50, 50}, {47, 47}, 20);
    canvas.Part(card, MINT, TEAL_LINE, 3, 0.08f);
    canvas.Paint(Intersect(RoundBox({50, 50}, {44, 44}, 17), Circle({50, 120}, 60)), WithAlpha(WHITE, 0.35f));
    const Shape nose = Union(
        {Capsule({50, 76}, {50, 46}, 11), Circle({33, 33}, 13), Circle({67, 33}, 13), Circle({50, 38}, 17)});
    canvas.Shadow(nose, {0, -3}, 0.3f);
    canvas.Part(nose, SKIN, OUTLINE, 3, 0.15f);
    canvas.Paint(Ellipse({40, 27}, {6, 3.5f}), {0.62f, 0.32f, 0.38f, 1});  // nostrils
    canvas.Paint(Ellipse({60, 27}, {6, 3.5f}), {0.62f, 0.32f, 0.38f, 1});
    canvas.Paint(Ellipse({27, 36}, {5, 3}), WithAlpha(BLUSH, 0.7f));
    canvas.Paint(Ellipse({73, 36}, {5, 3}), WithAlpha(BLUSH, 0.7f));
    canvas.Paint(Ellipse({44, 46}, {3.5f, 6}), WithAlpha(WHITE, 0.85f));  // the shine of a clean nose
    canvas.Paint(Star({78, 76}, 8, 3, 0.5f), WHITE);
    canvas.Paint(Star({20, 70}, 5, 2, 0.4f), WithAlpha(WHITE, 0.9f));
    return Finish(name, canvas, 80);
}

// The settings icons: white shapes with the buttons' teal line, drawn to sit on the mint button face.
constexpr int ICON_PIXELS = 128;

Picture DrawSettingsIcon(const std::string& name) {
    Canvas canvas(ICON_PIXELS, ICON_PIXELS, ICON_PIXELS / 100.0f);
    const Vector2 c{50, 50};
    std::vector<Shape> parts{Circle(c, 28)};
    for (int i = 0; i < 8; ++i) {
        const float angle = 45.0f * static_cast<float>(i);
        const Vector2 at = Polar(c, 34, angle);
        parts.push_back(Rotated(RoundBox(at, {8, 7}, 3), at, angle));
    }
    const Shape gear = Minus(Union(std::move(parts)), Circle(c, 11));
    canvas.Shadow(gear, {0, -2.5f});
    canvas.Part(gear, WHITE, TEAL_LINE, 4, 0.1f);
    return Finish(name, canvas, engine::Sprite::DEFAULT_PIXELS_PER_UNIT);
}

Picture DrawSoundIcon(const std::string& name) {
    Canvas canvas(ICON_PIXELS, ICON_PIXELS, ICON_PIXELS / 100.0f);
    const Shape speaker =
        Union({RoundBox({24, 50}, {10, 12}, 3), Polygon({{28, 38}, {28, 62}, {52, 80}, {52, 20}}, 3)});
    const Shape rightSide = [](Vector2 p) { return 56 - p.x; };  // only the waves' right halves show
    const Shape waves = Intersect(Union({Ring({46, 50}, 20, 4), Ring({46, 50}, 34, 4)}), rightSide);
    canvas.Shadow(Union({speaker, waves}), {0, -2.5f});
    canvas.Part(speaker, WHITE, TEAL_LINE, 4, 0.1f);
    canvas.Part(waves, WHITE, TEAL_LINE, 3, 0);
    return Finish(name, canvas, engine::Sprite::DEFAULT_PIXELS_PER_UNIT);
}

Picture DrawVibrateIcon(const std::string& name) {
    Canvas canvas(ICON_PIXELS, ICON_PIXELS, ICON_PIXELS / 100.0f);
    const Shape phone = RoundBox({50, 50}, {17, 30}, 7);
    std::vector<Shape> shakes;
    for (float side : {-1.0f, 1.0f}) {  // a zigzag on each side: the phone buzzes
        const float x = 50 + side * 27;
        shakes.push_back(
            Union({Capsule({x, 30}, {x + side * 6, 40}, 3.5f), Capsule({x + side * 6, 40}, {x, 50}, 3.5f),
                   Capsule({x, 50}, {x + side * 6, 60}, 3.5f), Capsule({x + side * 6, 60}, {x, 70}, 3.5f)}));
    }
    const Shape shake = Union(std::move(shakes));
    canvas.Shadow(Union({phone, shake}), {0, -2.5f});
    canvas.Part(phone, WHITE, TEAL_LINE, 4, 0.1f);
    canvas.Paint(RoundBox({50, 53}, {10, 19}, 3), WithAlpha(MINT, 0.9f));  // the screen
    canvas.Paint(Circle({50, 28}, 3), TEAL_LINE);                          // the home button
    canvas.Part(shake, WHITE, TEAL_LINE, 3, 0);
    return Finish(name, canvas, engine::Sprite::DEFAULT_PIXELS_PER_UNIT);
}

Picture DrawAnalyticsIcon(const std::string& name) {
    Canvas canvas(ICON_PIXELS, ICON_PIXELS, ICON_PIXELS / 100.0f);
    // Three bars rising from left to right on a base line: the game's reports.
    const Shape bars = Union({RoundBox({30, 38}, {8, 14}, 3), RoundBox({50, 46}, {8, 22}, 3),
                              RoundBox({70, 54}, {8, 30}, 3), RoundBox({50, 21}, {32, 3.5f}, 2)});
    canvas.Shadow(bars, {0, -2.5f});
    canvas.Part(bars, WHITE, TEAL_LINE, 4, 0.1f);
    return Finish(name, canvas, engine::Sprite::DEFAULT_PIXELS_PER_UNIT);
}

Picture DrawOffMark(const std::string& name) {
    Canvas canvas(ICON_PIXELS, ICON_PIXELS, ICON_PIXELS / 100.0f);
    const Shape slash = Capsule({20, 80}, {80, 20}, 8);
    canvas.Shadow(slash, {0, -2});
    canvas.Part(slash, SOFT_RED, SOFT_RED_LINE, 3.5f, 0.1f);
    return Finish(name, canvas, engine::Sprite::DEFAULT_PIXELS_PER_UNIT);
}

// One coloured part of a tool picture.
struct ToolPart {
    Shape shape;
    Color fill;
    Color line;
};

std::vector<ToolPart> ThinPinParts() {
    const Axis& a = DIAGONAL;
    return {
        {Capsule(a.At(-44), a.At(-30), 1.4f), METAL, METAL_SHADE},  // the fine point
        {Capsule(a.At(-32), a.At(24), 2.6f), METAL, METAL_SHADE},
        {Capsule(a.At(14), a.At(20), 5), MINT, TEAL_LINE},  // the collar
        {Circle(a.At(32), 13), BLUSH, OUTLINE},             // the round head
    };
}

std::vector<ToolPart> StripsParts() {
    const Vector2 c{50, 50};
    std::vector<ToolPart> parts{
        {Rotated(RoundBox(c, {42, 17}, 10), c, 30), CREAM, OUTLINE},
        {Rotated(RoundBox({58, 50}, {26, 11}, 6), c, 30), MINT, TEAL_LINE},  // the sticky middle
        {Rotated(RoundBox({17, 50}, {7, 14}, 5), c, 30), BLUSH, OUTLINE},    // the pull tab
    };
    for (float x : {44.0f, 56.0f, 68.0f}) {
        for (float y : {45.0f, 55.0f}) {
            parts.push_back({Rotated(Circle({x, y}, 2.6f), c, 30), TEAL, TEAL});
        }
    }
    return parts;
}

std::vector<ToolPart> VacuumParts() {
    const Axis& a = DIAGONAL;
    return {
        {Union({Capsule(a.At(-40), a.At(-47, -4), 4), Capsule(a.At(-47, -4), a.At(-46, -16), 4)}), METAL,
         METAL_SHADE},                                        // the hose
        {Capsule(a.At(-36), a.At(-6), 12), TEAL, TEAL_LINE},  // the handle
        {Circle(a.At(-22, 7), 3.5f), WHITE, TEAL_LINE},       // its switch
        {Polygon({a.At(-6, -13), a.At(-6, 13), a.At(26, 6), a.At(26, -6)}, 2), MINT,
         TEAL_LINE},                                                              // the nozzle
        {Rotated(RoundBox(a.At(33), {5, 14}, 5), a.At(33), 45), BLUSH, OUTLINE},  // the suction cup
        {Rotated(RoundBox(a.At(36), {1.5f, 8}, 1.5f), a.At(36), 45), OUTLINE, OUTLINE},
    };
}

std::vector<ToolPart> ShaversParts() {
    const Axis& a = DIAGONAL;
    const Vector2 head = a.At(20);
    return {
        {Capsule(a.At(-44), a.At(6), 8), BLUSH, OUTLINE},                      // the handle
        {Capsule(a.At(-20), a.At(-8), 9), MINT, TEAL_LINE},                    // its grip
        {Rotated(RoundBox(head, {10, 28}, 6), head, 45), METAL, METAL_SHADE},  // the head
        {Rotated(RoundBox(a.At(17), {1.4f, 22}, 1.4f), a.At(17), 45), METAL_SHADE, METAL_SHADE},  // blades
        {Rotated(RoundBox(a.At(24), {1.4f, 22}, 1.4f), a.At(24), 45), METAL_SHADE, METAL_SHADE},
    };
}

std::vector<ToolPart> TweezersParts() {
    const Vector2 joint{76, 80}, tip{24, 20};
    const Axis a{joint, glm::normalize(tip - joint)};
    const float length = glm::length(tip - joint);
    const Vector2 bendLeft = a.At(length * 0.45f, 9), bendRight = a.At(length * 0.45f, -9);
    const Vector2 tipLeft = a.At(length, 1.5f), tipRight = a.At(length, -1.5f);
    return {
        {Union({Capsule(joint, bendLeft, 4), Capsule(bendLeft, tipLeft, 2.5f)}), METAL, METAL_SHADE},
        {Union({Capsule(joint, bendRight, 4), Capsule(bendRight, tipRight, 2.5f)}), METAL, METAL_SHADE},
        {Capsule(a.At(length * 0.22f, 5), a.At(length * 0.4f, 8.5f), 4.5f), MINT, TEAL_LINE},  // the grips
        {Capsule(a.At(length * 0.22f, -5), a.At(length * 0.4f, -8.5f), 4.5f), MINT, TEAL_LINE},
        {Circle(joint, 5.5f), METAL, METAL_SHADE},  // the spring end
    };
}

std::vector<ToolPart> ToolParts(Tool tool) {
    switch (tool) {
    case Tool::ThinSpin: return ThinPinParts();
    case Tool::Strips: return StripsParts();
    case Tool::Vacuum: return VacuumParts();
    case Tool::Shavers: return ShaversParts();
    case Tool::Tweezers: return TweezersParts();
    default: return {};
    }
}

// Tool pictures are shown 320 units wide from 160 pixels.
constexpr int TOOL_PIXELS = 160;
constexpr float TOOL_PIXELS_PER_UNIT = 50;

Picture DrawToolIcon(const std::string& name, Tool tool) {
    Canvas canvas(TOOL_PIXELS, TOOL_PIXELS, TOOL_PIXELS / 100.0f);
    const std::vector<ToolPart> parts = ToolParts(tool);
    std::vector<Shape> shapes;
    for (const ToolPart& part : parts) shapes.push_back(part.shape);
    canvas.Shadow(Union(shapes), {1.5f, -2.5f}, 0.22f);
    for (const ToolPart& part : parts) canvas.Part(part.shape, part.fill, part.line, 1.6f, 0.1f);
    return Finish(name, canvas, TOOL_PIXELS_PER_UNIT);
}

// The tool as one flat silhouette with a soft line, shown faintly while the tool is still locked.
Picture DrawToolOutline(const std::string& name, Tool tool) {
    Canvas canvas(TOOL_PIXELS, TOOL_PIXELS, TOOL_PIXELS / 100.0f);
    std::vector<Shape> shapes;
    for (const ToolPart& part : ToolParts(tool)) shapes.push_back(part.shape);
    const Shape silhouette = Union(std::move(shapes));
    canvas.Paint([silhouette](Vector2 p) { return silhouette(p) - 1.5f; }, SILHOUETTE_LINE);
    canvas.Paint([silhouette](Vector2 p) { return silhouette(p) + 0.6f; }, SILHOUETTE);
    return Finish(name, canvas, TOOL_PIXELS_PER_UNIT);
}

constexpr Tool TOOLS[] = {Tool::ThinSpin, Tool::Strips, Tool::Vacuum, Tool::Tweezers, Tool::Shavers};

// The tool's name as the unlock table spells it in picture names, none for a value that names no tool.
const char* KindName(Tool tool) {
    return tool == Tool::None || tool == Tool::Count ? nullptr : ToolEntity::ToolName(tool);
}

struct Recipe {
    std::string name;
    std::function<Picture(const std::string&)> draw;
};

const std::vector<Recipe>& Recipes() {
    static const std::vector<Recipe> recipes = [] {
        std::vector<Recipe> list{
            {BUTTON, DrawButton},
            {PANEL, DrawPanel},
            {BAR_BACKGROUND, DrawBarBackground},
            {BAR_FILL, DrawBarFill},
            {CIRCLE, DrawCircle},
            {COIN, DrawCoin},
            {MAP_NODE, DrawNormalNode},
            {MAP_NODE_CURRENT, DrawCurrentNode},
            {MAP_NODE_FINISHED, DrawFinishedNode},
            {MAP_NODE_LOST, DrawLostNode},
            {MAP_POINTER, DrawPointer},
            {BONUS_ICON, DrawBonusIcon},
            {BOSS_ICON, DrawBossIcon},
            {TUTORIAL_HAND, DrawHand},
            {GAME_ICON, DrawGameIcon},
            {SETTINGS_ICON, DrawSettingsIcon},
            {SOUND_ICON, DrawSoundIcon},
            {VIBRATE_ICON, DrawVibrateIcon},
            {ANALYTICS_ICON, DrawAnalyticsIcon},
            {OFF_MARK, DrawOffMark},
        };
        for (int i = 0; i < MAP_BACKGROUND_COUNT; ++i) {
            const MapTint tint = MAP_TINTS[i];
            list.push_back({MapBackgroundName(i), [tint](const std::string& name) {
                                return DrawMapBackground(name, tint.sky, tint.hill);
                            }});
        }
        for (Tool tool : TOOLS) {
            list.push_back(
                {ToolIconName(tool), [tool](const std::string& name) { return DrawToolIcon(name, tool); }});
            list.push_back({ToolOutlineName(tool),
                            [tool](const std::string& name) { return DrawToolOutline(name, tool); }});
        }
        return list;
    }();
    return recipes;
}

// Every picture painted on workers, started once by PaintAhead; taken by GetSprite.
std::unique_ptr<MadeAhead<Picture>> g_paintedAhead;

}  // namespace

void PaintAhead() {
    if (g_paintedAhead) return;
    std::vector<std::function<Picture()>> jobs;
    for (const Recipe& recipe : Recipes())
        jobs.push_back([draw = recipe.draw, name = recipe.name] { return draw(name); });
    g_paintedAhead = std::make_unique<MadeAhead<Picture>>(std::move(jobs), AheadWorkers());
}

engine::SpritePtr GetSprite(std::string_view name) {
    static std::unordered_map<std::string, engine::SpritePtr> drawn;
    const std::string key(name);
    if (const auto found = drawn.find(key); found != drawn.end()) return found->second;
    const std::vector<Recipe>& recipes = Recipes();
    for (size_t i = 0; i < recipes.size(); ++i) {
        if (recipes[i].name != key) continue;
        Picture picture;
        if (!g_paintedAhead || !g_paintedAhead->Take(i, picture)) picture = recipes[i].draw(key);
        return drawn[key] = ToSprite(key, std::move(picture));
    }
    return nullptr;
}

engine::SpritePtr GetInlineSprite(int index) {
    return index == COIN_SPRITE_INDEX ? GetSprite(COIN) : nullptr;
}

const std::vector<std::string>& SpriteNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const Recipe& recipe : Recipes()) list.push_back(recipe.name);
        return list;
    }();
    return names;
}

std::string MapBackgroundName(int index) { return "MapBackground_" + std::to_string(index); }

std::string ToolIconName(Tool tool) {
    const char* kind = KindName(tool);
    return kind ? std::string("ToolIcon_") + kind : std::string();
}

std::string ToolOutlineName(Tool tool) {
    const char* kind = KindName(tool);
    return kind ? std::string("ToolOutline_") + kind : std::string();
}

}  // namespace Art
