/*
 * Paints the skin and nose textures pixel by pixel and puts a patient's face together from small
 * meshes placed on the head ball. A texture starts as a float image of mottled tone, gets soft
 * discs for pores and blotches, and becomes an engine texture kept in a function's static.
 * BuildFace picks a style by skin number and hands it, with one shared FaceRig, to the Add
 * functions, which build the parts and note the movable ones in the rig that the caller gets back.
 * Randomness comes from hashing fixed seeds, so the pictures repeat from run to run.
 */
#include "art/PatientArt.h"

#include "art/ProceduralMeshes.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/render/Renderer.h>
#include <engine/render/SkinnedMeshRenderer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace Art {

namespace {

using engine::Color;
using engine::Vector3;
namespace pm = ProceduralMeshes;

constexpr float TAU = 6.28318530718f;
constexpr float BEANIE_SPREAD = 58;            // degrees from the beanie's top to its edge
constexpr float BEANIE_TILT = 12;              // degrees the beanie is pushed back on the head
constexpr int GLASSES_ARM_PIECES = 5;          // straight pieces that bend each arm around the head
const Color EYE_LINE{0.22f, 0.12f, 0.11f, 1};  // the soft dark line of the eyes' rims and shut lids

// A deterministic hash, so the art never draws from the game's seeded random source.
uint32_t Hash(uint32_t x) {
    // Shifts mixed in by xor and multiplications by odd numbers can each be undone, so two
    // different inputs never give the same result. Overflow is harmless because unsigned
    // arithmetic wraps.
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Maps a lattice point and a seed to [0, 1). The low 24 bits fit a float exactly, so the result
// never rounds up to 1; ScatterPores relies on that when its limit is 1. Negative coordinates
// simply wrap in the cast to unsigned.
float Hash01(int x, int y, uint32_t seed) {
    const uint32_t h =
        Hash(static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^ Hash(seed));
    return static_cast<float>(h & 0xffffffu) / static_cast<float>(0x1000000);
}

// Eases t from 0 to 1 with a flat slope at both ends, which hides the lattice lines of the noise
// and the rims of splats. Expects t in [0, 1]; 0.25 gives 0.15625.
float Smooth(float t) { return t * t * (3 - 2 * t); }

// Value noise on a lattice that repeats every period cells across x, so a texture wraps around a ball.
float ValueNoise(float x, float y, int period, uint32_t seed) {
    // floor, not a plain cast, keeps the fractions in [0, 1) for negative coordinates too.
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = Smooth(x - static_cast<float>(x0));
    const float fy = Smooth(y - static_cast<float>(y0));
    // The second modulo brings negative columns back into range: with period 6, column 6 reads
    // column 0 and column -1 reads column 5. Only columns repeat, so the top and bottom rows need
    // not match. The period must be above zero.
    const auto at = [&](int cx, int cy) { return Hash01(((cx % period) + period) % period, cy, seed); };
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
    return top + (bottom - top) * fy;
}

// A float image that wraps across x, turned into a texture at the end.
struct Image {
    int size = 1;
    std::vector<Color> pixels;

    explicit Image(int n) : size(n), pixels(static_cast<size_t>(n * n)) {}
    // Wraps x but not y: column -1 is the last column of the same row, while y must already lie in
    // [0, size).
    Color& At(int x, int y) { return pixels[static_cast<size_t>(y * size + ((x % size) + size) % size)]; }

    // Blends colour into a soft disc: full strength at the centre, none at the rim.
    void Splat(float cx, float cy, float radius, Color color, float strength) {
        // The loops start from the truncated centre, so the reach is rounded up and widened by one
        // to cover the whole disc. A disc over the left or right edge carries on at the other side
        // through At; rows beyond the top or bottom are dropped.
        const int reach = static_cast<int>(std::ceil(radius)) + 1;
        for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; ++y) {
            if (y < 0 || y >= size) continue;
            for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; ++x) {
                const float d =
                    std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
                if (d >= radius) continue;
                Color& p = At(x, y);
                // Halfway to the rim Smooth gives 0.5, so a strength of 0.7 blends in 35 percent
                // of the colour. Each splat blends over what is already there, so the order of
                // calls shows in the picture.
                p = engine::math::Lerp(p, color, strength * Smooth(1 - d / radius));
            }
        }
    }

    // Converts to 8-bit colours only here, so the many blends before it don't pile up rounding.
    // Repeat mode continues the wrap across x when the texture is sampled.
    engine::TexturePtr ToTexture(const std::string& name) const {
        std::vector<engine::Color32> out;
        out.reserve(pixels.size());
        for (const Color& c : pixels) out.push_back(engine::Color32::FromColor(c));
        auto texture = std::make_shared<engine::Texture>(name, size, size, std::move(out));
        texture->SetWrapMode(engine::TextureWrapMode::Repeat);
        texture->Apply();
        return texture;
    }
};

// A pore of a texture: centre and radius in pixels, and how deep it reads (0–1).
struct Pore {
    float x = 0, y = 0, radius = 1, depth = 1;
};

// Tries up to eight candidates per wanted pore and keeps those that pass a chance test, so a
// strong bias can return fewer than count. With frontBias 0 the limit is 1 and every candidate
// passes. Each property hashes its own channel number, so position, size and depth don't follow
// one another.
std::vector<Pore> ScatterPores(int size, int count, float minRadius, float maxRadius, uint32_t seed,
                               float frontBias) {
    std::vector<Pore> pores;
    pores.reserve(static_cast<size_t>(count));
    for (int i = 0; pores.size() < static_cast<size_t>(count) && i < count * 8; ++i) {
        const float u = Hash01(i, 1, seed);
        const float v = Hash01(i, 2, seed);
        // The front of a lathed ball faces -z, which is three quarters around u; pores crowd there.
        const float du = std::fabs(u - 0.75f);
        // A bell around the front point: 1 at its centre and about 0.47 a quarter turn away at
        // mid-height. With a bias of 0.7 the chance to keep a pore there is 0.3 + 0.7 * 0.47,
        // about 0.63, and it sinks towards 0.3 far from the front.
        const float front = std::exp(-(du * du + (v - 0.5f) * (v - 0.5f)) * 12);
        if (Hash01(i, 3, seed) > (1 - frontBias) + frontBias * front) continue;
        pores.push_back({u * static_cast<float>(size), v * static_cast<float>(size),
                         minRadius + (maxRadius - minRadius) * Hash01(i, 4, seed),
                         0.6f + 0.4f * Hash01(i, 5, seed)});
    }
    return pores;
}

// Soft large-scale mottling, 1 ± amount.
float Mottle(int x, int y, int size, float amount, uint32_t seed) {
    // u * 6 with period 6, and u * 17 with period 17, make both noise layers end on the column
    // they began with. Changing a scale without its period would open a seam down the texture.
    const float u = static_cast<float>(x) / static_cast<float>(size);
    const float v = static_cast<float>(y) / static_cast<float>(size);
    const float n =
        0.65f * ValueNoise(u * 6, v * 6, 6, seed) + 0.35f * ValueNoise(u * 17, v * 17, 17, seed + 1);
    return 1 + (n - 0.5f) * 2 * amount;
}

// Leaves alpha alone and doesn't clamp, so a factor above 1 can push a channel past 1.
Color Scaled(Color c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }

// One fixed set of pores serves both nose textures and the normal map, so the painted dots sit
// exactly in their dents and stay put when the nose changes from dirty to clean.
const std::vector<Pore>& NosePores() {
    static const std::vector<Pore> pores = ScatterPores(NOSE_TEXTURE_SIZE, 900, 1.1f, 2.4f, 77, 0.7f);
    return pores;
}

// Expects a skin index already in range, as SkinTexture passes it. The index also shifts the seed,
// so skins differ in pattern as well as tone.
engine::TexturePtr MakeSkinTexture(int skin) {
    const Color tone = SkinTone(skin);
    const int n = SKIN_TEXTURE_SIZE;
    Image image(n);
    const uint32_t seed = 100 + static_cast<uint32_t>(skin);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const float warm =
                ValueNoise(static_cast<float>(x) / 9, static_cast<float>(y) / 9, n / 9, seed + 7);
            Color c = Scaled(tone, Mottle(x, y, n, 0.05f, seed));
            // Moves red by at most 0.02 either way, so the skin varies in warmth and not only in
            // brightness.
            c.r += (warm - 0.5f) * 0.04f;
            image.At(x, y) = c;
        }
    }
    // A bias of 0 spreads the pores evenly over the head; 0.82 of the tone makes them slightly
    // darker than the skin around them.
    for (const Pore& p : ScatterPores(n, 320, 0.6f, 1.3f, seed + 3, 0))
        image.Splat(p.x, p.y, p.radius, Scaled(tone, 0.82f), 0.5f * p.depth);
    return image.ToTexture("Skin" + std::to_string(skin));
}

// Paints in layers, base first and pores last, so that blotches and sheen never cover the pores.
engine::TexturePtr MakeNoseTexture(bool dirty) {
    const int n = NOSE_TEXTURE_SIZE;
    Image image(n);
    // The base is nearly white because NoseMaterial supplies the skin tone as the material's
    // colour; painting the tone here as well would apply it twice.
    const Color base = dirty ? Color(0.97f, 0.9f, 0.85f, 1) : Color(1, 0.975f, 0.965f, 1);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            image.At(x, y) = Scaled(base, Mottle(x, y, n, dirty ? 0.06f : 0.03f, 211));
    if (dirty) {
        // Red, sore blotches where the targets sit, a greasy sheen, then pores clogged dark.
        for (int i = 0; i < 18; ++i) {
            // Centres fall within 0.17 of u = 0.75, the side facing the camera, and v stays
            // between 0.25 and 0.75. Radii run from 3 to 8 percent of the texture's width.
            const float u = 0.75f + (Hash01(i, 1, 5) - 0.5f) * 0.34f;
            const float v = 0.5f + (Hash01(i, 2, 5) - 0.5f) * 0.5f;
            const float r = (0.03f + 0.05f * Hash01(i, 3, 5)) * static_cast<float>(n);
            image.Splat(u * static_cast<float>(n), v * static_cast<float>(n), r, Color(0.9f, 0.5f, 0.5f, 1),
                        0.7f);
        }
        for (int i = 0; i < 6; ++i) {
            const float u = 0.75f + (Hash01(i, 1, 9) - 0.5f) * 0.3f;
            const float v = 0.5f + (Hash01(i, 2, 9) - 0.5f) * 0.4f;
            image.Splat(u * static_cast<float>(n), v * static_cast<float>(n), 0.06f * static_cast<float>(n),
                        Color(0.98f, 0.93f, 0.78f, 1), 0.3f);
        }
        for (const Pore& p : NosePores())
            image.Splat(p.x, p.y, p.radius, Color(0.22f, 0.16f, 0.13f, 1), 0.95f * p.depth);
    } else {
        // The same pores drawn smaller, paler and at less than half the strength, so the clean
        // nose keeps a hint of texture.
        for (const Pore& p : NosePores())
            image.Splat(p.x, p.y, p.radius * 0.8f, Color(0.86f, 0.78f, 0.76f, 1), 0.4f * p.depth);
    }
    return image.ToTexture(dirty ? "DirtyNose" : "CleanNose");
}

// Builds a height field, flat at 1 with a soft bowl for each pore, then turns its slopes into
// normals.
engine::TexturePtr MakeNoseNormalMap() {
    const int n = NOSE_TEXTURE_SIZE;
    std::vector<float> height(static_cast<size_t>(n * n), 1.0f);
    // Wraps columns like Image::At but also clamps rows, because the slopes below read one row
    // above and one below, even on the first and last.
    const auto h = [&](int x, int y) -> float& {
        return height[static_cast<size_t>(std::clamp(y, 0, n - 1) * n + ((x % n) + n) % n)];
    };
    for (const Pore& p : NosePores()) {
        const int reach = static_cast<int>(std::ceil(p.radius)) + 1;
        for (int y = static_cast<int>(p.y) - reach; y <= static_cast<int>(p.y) + reach; ++y) {
            for (int x = static_cast<int>(p.x) - reach; x <= static_cast<int>(p.x) + reach; ++x) {
                const float d =
                    std::hypot(static_cast<float>(x) + 0.5f - p.x, static_cast<float>(y) + 0.5f - p.y);
                // Subtracting lets overlapping pores deepen each other; the bowl has the same
                // falloff as Splat, so dent and painted dot match.
                if (d < p.radius) h(x, y) -= p.depth * Smooth(1 - d / p.radius);
            }
        }
    }
    Image image(n);
    constexpr float STRENGTH = 0.9f;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // The slope comes from the neighbours on both sides. With 1 on the left and 0.5 on the
            // right, x is 0.45 before normalizing and about 0.41 after.
            const Vector3 normal = glm::normalize(
                Vector3((h(x - 1, y) - h(x + 1, y)) * STRENGTH, (h(x, y - 1) - h(x, y + 1)) * STRENGTH, 1));
            // Packs each component from [-1, 1] into [0, 1]: a flat spot becomes (0.5, 0.5, 1) and
            // the 0.41 above becomes about 0.7.
            image.At(x, y) = Color(normal.x * 0.5f + 0.5f, normal.y * 0.5f + 0.5f, normal.z * 0.5f + 0.5f, 1);
        }
    }
    return image.ToTexture("NoseNormal");
}

// What sets one skin's face apart from the others.
struct FaceStyle {
    Color iris;
    Color hair;
    Color brow;
    Color lips;
    // Full thickness of a brow; AddBrows halves it to get the capsule's radius.
    float browThickness;
    enum class Hair { Cap, Fringe, None, Puffs } hairStyle;
    bool glasses;
    bool beanie;
    bool blush;
};

// Styles are listed in the same order as the tones in SkinTone, so a new skin needs an entry in
// both tables. Any integer is accepted: it wraps around, and -1 picks the last style.
const FaceStyle& StyleOf(int skin) {
    static const std::array<FaceStyle, SKIN_COUNT> styles = {{
        {{0.25f, 0.5f, 0.85f, 1},
         {0.86f, 0.45f, 0.18f, 1},
         {0.62f, 0.3f, 0.12f, 1},
         {0.9f, 0.5f, 0.5f, 1},
         0.011f,
         FaceStyle::Hair::Cap,
         false,
         false,
         true},
        {{0.3f, 0.6f, 0.35f, 1},
         {0.08f, 0.07f, 0.07f, 1},
         {0.1f, 0.08f, 0.07f, 1},
         {0.82f, 0.45f, 0.42f, 1},
         0.01f,
         FaceStyle::Hair::Fringe,
         true,
         false,
         true},
        {{0.45f, 0.28f, 0.15f, 1},
         {0.2f, 0.13f, 0.08f, 1},
         {0.16f, 0.1f, 0.07f, 1},
         {0.66f, 0.35f, 0.32f, 1},
         0.014f,
         FaceStyle::Hair::None,
         false,
         true,
         false},
        {{0.3f, 0.18f, 0.1f, 1},
         {0.1f, 0.08f, 0.07f, 1},
         {0.08f, 0.06f, 0.05f, 1},
         {0.52f, 0.28f, 0.28f, 1},
         0.012f,
         FaceStyle::Hair::Puffs,
         false,
         false,
         false},
    }};
    return styles[static_cast<size_t>(((skin % SKIN_COUNT) + SKIN_COUNT) % SKIN_COUNT)];
}

// Makes a child object that draws a mesh with a material. Both are shared pointers, so callers
// hand the same mesh to left and right parts and shape each one through its transform's scale.
engine::SceneObject* Shape(const std::string& name, engine::Transform* parent, engine::MeshPtr mesh,
                           engine::MaterialPtr material) {
    engine::SceneObject* object = engine::CreateObject(name, parent);
    object->AddComponent<engine::MeshFilter>()->SetSharedMesh(std::move(mesh));
    object->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(std::move(material));
    return object;
}

// Places a feature on the head ball at (x, y) seen from the front, lifted off the skin; its local +z points
// into the head and its x to the patient's left as the camera sees it.
engine::Transform* Place(const std::string& name, engine::Transform* parent, float radius, float x, float y,
                         float lift) {
    // The face looks along -z, so the front half of the ball has negative z. On a radius of 0.25
    // an eye at (0.068, 0.095) gets z of about -0.221. The clamp at zero keeps the root real for a
    // point outside the outline, which then lands on the rim.
    const float z = -std::sqrt(std::max(radius * radius - x * x - y * y, 0.0f));
    const Vector3 normal = glm::normalize(Vector3(x, y, z));
    engine::Transform& t = engine::CreateObject(name, parent)->GetTransform();
    t.SetLocalPosition(normal * (radius + lift));
    t.SetLocalRotation(engine::math::LookRotation(-normal, engine::math::UP));
    return &t;
}

// A ring of round section about y: ringRadius to the middle of the tube.
engine::MeshPtr Torus(float ringRadius, float tubeRadius, Color color) {
    std::vector<pm::ProfilePoint> profile;
    constexpr int STEPS = 10;
    // The last step repeats the first point, which closes the tube's section; a profile point is
    // height, then distance from the axis, then colour.
    for (int i = 0; i <= STEPS; ++i) {
        const float a = TAU * static_cast<float>(i) / STEPS;
        profile.push_back({std::sin(a) * tubeRadius, ringRadius + std::cos(a) * tubeRadius, color});
    }
    return pm::Lathe(profile, 20);
}

// Builds each eye as a socket with two children, the ball and the lid. Both have their own
// transform, so squashing the ball to shut the eye leaves the lash line at its full size. Within
// the socket, negative z points out of the face.
void AddEyes(engine::Transform* features, float radius, const FaceStyle& style, FaceRig& rig) {
    const engine::MaterialPtr white = pm::FlatMaterial("EyeWhite", Color(0.98f, 0.98f, 0.96f, 1));
    const engine::MaterialPtr iris = pm::FlatMaterial("Iris", style.iris);
    const engine::MaterialPtr dark = pm::FlatMaterial("Pupil", Color(0.05f, 0.04f, 0.05f, 1));
    const engine::MaterialPtr line = pm::FlatMaterial("EyeLine", EYE_LINE);
    const engine::MeshPtr ball = pm::Sphere(0.028f, 10, 16);
    const engine::MeshPtr rim = pm::Sphere(0.0305f, 10, 16);
    const engine::MeshPtr irisBall = pm::Sphere(0.014f, 8, 14);
    const engine::MeshPtr pupilBall = pm::Sphere(0.0075f, 6, 10);
    const engine::MeshPtr glintBall = pm::Sphere(0.003f, 4, 6);
    const engine::MeshPtr lash = pm::Capsule(0.0026f, 0.026f, 4, 8);
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        engine::Transform* socket =
            Place(i == 0 ? "EyeLeft" : "EyeRight", features, radius, side * 0.068f, 0.095f, 0.002f);
        // The ball squashes as the eye closes; its soft dark rim squashes with it.
        engine::Transform& eye = engine::CreateObject("Ball", socket)->GetTransform();
        // Flattened to 0.45, the white reaches only about 0.0126 out of the socket; the pupil
        // group and the lid are placed to clear that depth.
        Shape("White", &eye, ball, white)->GetTransform().SetLocalScale({1, 1, 0.45f});
        engine::SceneObject* outline = Shape("Outline", &eye, rim, line);
        outline->GetTransform().SetLocalPosition({0, 0, 0.002f});  // behind the white but at its rim
        outline->GetTransform().SetLocalScale({1, 1, 0.2f});
        eye.SetLocalScale({1, 1.12f, 1});
        engine::Transform& pupil = engine::CreateObject("Pupil", &eye)->GetTransform();
        // Mirrored by side, so both eyes turn towards the middle. The x and y here are the resting
        // gaze, which code that moves rig.pupils has to start from.
        pupil.SetLocalPosition(
            {-side * 0.002f, -0.002f, -0.0115f});  // looking a little in and down, at the nose
        Shape("Iris", &pupil, irisBall, iris)->GetTransform().SetLocalScale({1, 1, 0.4f});
        engine::SceneObject* dot = Shape("Dot", &pupil, pupilBall, dark);
        // The flattened dot reaches 0.006 forward and the iris 0.0056, so the dot just shows in
        // front. Moving it back by even 0.001 would bury it in the iris.
        dot->GetTransform().SetLocalPosition({0, 0, -0.003f});
        dot->GetTransform().SetLocalScale({1, 1, 0.4f});
        Shape("Glint", &pupil, glintBall, white)->GetTransform().SetLocalPosition({0.004f, 0.005f, -0.0065f});
        // A shut eye reads as a dark lash line arched over the flattened ball, in front of it.
        engine::Transform& lid = engine::CreateObject("Lid", socket)->GetTransform();
        // Lies beyond the iris and dot, whose fronts reach about -0.0175 in the socket, so the
        // pupil can't poke through a shut lid.
        lid.SetLocalPosition({0, 0, -0.019f});
        for (int piece = -1; piece <= 1; ++piece) {
            const float p = static_cast<float>(piece);
            engine::SceneObject* lidShape = Shape("Shape" + std::to_string(piece + 1), &lid, lash, line);
            lidShape->GetTransform().SetLocalPosition({p * 0.021f, -std::fabs(p) * 0.004f, 0});
            lidShape->GetTransform().SetLocalEulerAngles({0, 0, 90 + p * 22});  // along x, ends bent down
            lidShape->GetTransform().SetLocalScale({1, 1, 0.5f});
        }
        rig.eyes[i] = &eye;
        rig.pupils[i] = &pupil;
        rig.lids[i] = &lid;
    }
}

// The rig gets the outer transform and not the shape, so a caller can move a brow while the shape
// keeps its own quarter turn and flattening.
void AddBrows(engine::Transform* features, float radius, const FaceStyle& style, FaceRig& rig) {
    const engine::MeshPtr bar = pm::Capsule(style.browThickness / 2, 0.058f, 4, 10);
    const engine::MaterialPtr look = pm::FlatMaterial("Brow", style.brow);
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        engine::Transform* brow =
            Place(i == 0 ? "BrowLeft" : "BrowRight", features, radius, side * 0.07f, 0.142f, 0.004f);
        engine::SceneObject* shape = Shape("Shape", brow, bar, look);
        shape->GetTransform().SetLocalEulerAngles({0, 0, 90});  // the capsule lies along x
        shape->GetTransform().SetLocalScale({1, 1, 0.5f});
        rig.brows[i] = brow;
    }
}

void AddEarsAndCheeks(engine::Transform* features, float radius, int skin, const FaceStyle& style,
                      const engine::MaterialPtr& skinMaterial, FaceRig& rig) {
    // Ears use the material passed in by the caller, the same object and not a copy, so a change
    // to it shows on them too.
    const engine::MeshPtr ear = pm::Sphere(0.042f, 6, 10);
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        // Set by direction and not through Place, since they sit at the ball's side, turned
        // slightly forward. The factor 0.98 sinks them a little so no gap shows at the root.
        const Vector3 normal = glm::normalize(Vector3(side, 0.02f, -0.17f));
        engine::SceneObject* earObj = Shape(i == 0 ? "EarLeft" : "EarRight", features, ear, skinMaterial);
        engine::Transform& t = earObj->GetTransform();
        t.SetLocalPosition(normal * radius * 0.98f);
        t.SetLocalRotation(engine::math::LookRotation(-normal, engine::math::UP));
        t.SetLocalScale({1, 1, 0.4f});
        rig.ears[i] = &t;
    }
    // Ears are done by now; the rest of the function is only for styles with blush, so parts for
    // every face must go above this line.
    if (!style.blush) return;
    // Blends 45 percent of pink into the skin's own tone. For skin 0 green falls from 0.8 to about
    // 0.64, while red hardly changes.
    const engine::MaterialPtr blush =
        pm::FlatMaterial("Blush", engine::math::Lerp(SkinTone(skin), Color(0.95f, 0.45f, 0.5f, 1), 0.45f));
    const engine::MeshPtr disc = pm::Sphere(0.022f, 5, 10);
    for (float side : {-1.0f, 1.0f}) {
        engine::Transform* cheek =
            Place(side < 0 ? "CheekLeft" : "CheekRight", features, radius, side * 0.11f, -0.035f, 0);
        // A disc pressed to 0.15 of its depth stands only about 0.003 off the skin and reads as
        // colour, not as a bump.
        Shape("Blush", cheek, disc, blush)->GetTransform().SetLocalScale({1, 0.7f, 0.15f});
    }
}

// A ball cap of hair or wool over the top of the head, tilted back by tilt degrees past the crown.
engine::SceneObject* Crown(const std::string& name, engine::Transform* parent, float radius, float spread,
                           float tilt, Color color) {
    engine::MeshPtr shell = pm::Cap(radius, spread, 10, 32);
    pm::ShowBothSides(*shell);  // its inside shows at the sides of the head
    engine::SceneObject* cap = Shape(name, parent, shell, pm::FlatMaterial(name, color));
    cap->GetTransform().SetLocalEulerAngles({90 + tilt, 0, 0});  // the cap's -z pole turned up and back
    return cap;
}

// Builds the hair first, then the beanie and glasses, each only if the style has it. Rig fields
// for parts the style lacks are not written here and keep the defaults of FaceRig. rig.hair and
// rig.hat point at the shell alone: tufts, locks, curls, brim and bobble hang under features.
void AddHairAndHats(engine::Transform* features, float radius, const FaceStyle& style, FaceRig& rig) {
    constexpr float DEG = 0.01745329f;
    switch (style.hairStyle) {
    case FaceStyle::Hair::Cap: {
        rig.hair = Crown("Hair", features, radius * 1.03f, 62, 22, style.hair);
        const engine::MeshPtr tuft = pm::Sphere(0.03f, 7, 12);
        const engine::MaterialPtr look = pm::FlatMaterial("HairTuft", style.hair);
        for (int i = 0; i < 5; ++i) {
            // Tufts along the hairline above the forehead.
            const float x = (static_cast<float>(i) - 2) * 0.045f;
            // The hairline bends down towards the temples: 0.2 in the middle and about 0.184 at
            // the outer tufts, where x is 0.09.
            const float y = 0.2f - 2.0f * x * x;
            engine::Transform* at = Place("Tuft" + std::to_string(i), features, radius, x, y, 0.004f);
            Shape("Shape", at, tuft, look)->GetTransform().SetLocalScale({1.1f, 0.8f, 0.7f});
        }
        break;
    }
    case FaceStyle::Hair::Fringe: {
        rig.hair = Crown("Hair", features, radius * 1.03f, 66, 18, style.hair);
        const engine::MeshPtr lock = pm::Sphere(0.045f, 8, 14);
        const engine::MaterialPtr look = pm::FlatMaterial("HairLock", style.hair);
        for (int i = 0; i < 3; ++i) {
            // A fringe swept to one side: three long locks leaning the same way.
            const float x = -0.07f + static_cast<float>(i) * 0.055f;
            engine::Transform* at = Place("Lock" + std::to_string(i), features, radius, x,
                                          0.19f - 0.01f * static_cast<float>(i), 0.006f);
            engine::SceneObject* shape = Shape("Shape", at, lock, look);
            shape->GetTransform().SetLocalEulerAngles({0, 0, -35});
            shape->GetTransform().SetLocalScale({1.3f, 0.5f, 0.35f});
        }
        break;
    }
    case FaceStyle::Hair::Puffs: {
        rig.hair = Crown("Hair", features, radius * 1.02f, 64, 24, style.hair);
        const engine::MaterialPtr look = pm::FlatMaterial("HairPuff", style.hair);
        const engine::MeshPtr puff = pm::Sphere(0.075f, 9, 16);
        for (int i = 0; i < 9; ++i) {
            // Curls heaped on the crown, spreading back and to the sides.
            const float around = TAU * static_cast<float>(i) / 9;
            // The angle from straight up alternates between 28 and 48 degrees, which gives two
            // staggered rows from one loop.
            const float up = (i % 2 == 0 ? 28.0f : 48.0f) * DEG;
            const Vector3 dir = glm::normalize(Vector3(std::sin(around) * std::sin(up), std::cos(up),
                                                       std::cos(around) * std::sin(up) + 0.25f));
            engine::SceneObject* curl =
                Shape("Curl" + std::to_string(i), &rig.hair->GetTransform(), puff, look);
            // The shell is turned by more than 90 degrees, so the curl moves to the upright
            // features before its position is set; otherwise dir would be read in the shell's
            // turned axes.
            curl->GetTransform().SetParent(features, false);
            curl->GetTransform().SetLocalPosition(dir * radius * 0.96f);
        }
        break;
    }
    case FaceStyle::Hair::None: break;
    }
    if (style.beanie) {
        // The beanie sits high enough to leave the brows free; its knitted band hugs the head.
        rig.hat =
            Crown("Hat", features, radius * 1.05f, BEANIE_SPREAD, BEANIE_TILT, Color(0.85f, 0.22f, 0.24f, 1));
        const Color rim(0.95f, 0.9f, 0.82f, 1);
        // Height of the beanie's edge on the bare head, measured along the cap's pole. The band's
        // heights are shares of it, so the brim follows when BEANIE_SPREAD changes.
        const float h = radius * std::cos(BEANIE_SPREAD * DEG);
        // Gives a profile point at that height, off units away from the skin. On a radius of 0.25,
        // h is about 0.1325, so share 0.78 gives y of 0.103 and a ring of about 0.226. The first
        // point lies just under the skin, which hides the band's lower edge.
        const auto band = [&](float share, float off) {
            const float y = h * share;
            return pm::ProfilePoint{y, std::sqrt(std::max(radius * radius - y * y, 0.0f)) + off, rim};
        };
        engine::SceneObject* brim = Shape(
            "Brim", &rig.hat->GetTransform(),
            pm::Lathe({band(0.78f, -0.002f), band(0.84f, 0.011f), band(1.3f, 0.013f), band(1.38f, 0.004f)},
                      40),
            pm::VertexColorMaterial("HatBrim"));
        brim->GetTransform().SetParent(features, false);
        brim->GetTransform().SetLocalEulerAngles({BEANIE_TILT, 0, 0});  // the lathe's y along the cap's pole
        // The cap's pole after Crown's tilt, so the bobble stays on the top if BEANIE_TILT
        // changes. At 1.12 of the radius its lower part sinks into the wool.
        const Vector3 pole(0, std::cos(BEANIE_TILT * DEG), std::sin(BEANIE_TILT * DEG));
        engine::SceneObject* bobble = Shape("Bobble", &rig.hat->GetTransform(), pm::Sphere(0.04f, 8, 14),
                                            pm::FlatMaterial("Bobble", rim));
        bobble->GetTransform().SetParent(features, false);
        bobble->GetTransform().SetLocalPosition(pole * radius * 1.12f);
    }
    if (style.glasses) {
        rig.glasses = engine::CreateObject("Glasses", features);
        const engine::MaterialPtr frame = pm::VertexColorMaterial("GlassesFrame");
        const engine::MeshPtr ring = Torus(0.034f, 0.0035f, Color(0.12f, 0.1f, 0.1f, 1));
        const engine::MaterialPtr armLook = pm::FlatMaterial("GlassesArm", Color(0.12f, 0.1f, 0.1f, 1));
        for (float side : {-1.0f, 1.0f}) {
            // Uses the eyes' own x and y with more lift, so each ring frames its eye; moving the
            // eyes in AddEyes means moving these too.
            engine::Transform* lens = Place(side < 0 ? "LensLeft" : "LensRight", &rig.glasses->GetTransform(),
                                            radius, side * 0.068f, 0.095f, 0.016f);
            Shape("Frame", lens, ring, frame)->GetTransform().SetLocalEulerAngles({90, 0, 0});
            // The arm runs from the lens's outer edge around the side of the head, just off the skin, to
            // rest on top of the ear.
            const Vector3 hinge =
                lens->LocalPosition() + lens->LocalRotation() * Vector3(side * 0.034f, 0, 0);
            const Vector3 from = glm::normalize(hinge);
            const Vector3 to = glm::normalize(Vector3(side, 0.1f, 0.06f));
            Vector3 previous = hinge;
            for (int k = 1; k <= GLASSES_ARM_PIECES; ++k) {
                const float t = static_cast<float>(k) / GLASSES_ARM_PIECES;
                // Blending the two directions and normalizing again gives points on a sphere just
                // outside the head, where a straight line to the ear would cut through it. The
                // last step has t = 1 and ends exactly above the ear.
                const Vector3 point = glm::normalize(from + (to - from) * t) * (radius + 0.005f);
                engine::SceneObject* piece =
                    Shape("Arm" + std::to_string(k), &rig.glasses->GetTransform(),
                          pm::Capsule(0.0022f, glm::length(point - previous) + 0.0044f, 3, 6), armLook);
                engine::Transform& pt = piece->GetTransform();
                pt.SetLocalPosition((point + previous) * 0.5f);
                // The capsule runs along its y: turn y onto the piece's direction.
                pt.SetLocalRotation(
                    engine::math::LookRotation(glm::normalize(point - previous), engine::math::UP) *
                    engine::math::Euler(90, 0, 0));
                previous = point;
            }
        }
        engine::Transform* bridge = Place("Bridge", &rig.glasses->GetTransform(), radius, 0, 0.1f, 0.03f);
        Shape("Shape", bridge, pm::Box({0.07f, 0.004f, 0.004f}),
              pm::FlatMaterial("GlassesBridge", Color(0.12f, 0.1f, 0.1f, 1)));
    }
}

}  // namespace

// Wraps any skin number into the table, negative ones included, with the same formula as StyleOf
// and SkinTexture, so tone, style and texture always agree.
Color SkinTone(int skin) {
    static const std::array<Color, SKIN_COUNT> tones = {{{0.96f, 0.8f, 0.69f, 1},
                                                         {0.87f, 0.67f, 0.52f, 1},
                                                         {0.7f, 0.5f, 0.36f, 1},
                                                         {0.47f, 0.33f, 0.24f, 1}}};
    return tones[static_cast<size_t>(((skin % SKIN_COUNT) + SKIN_COUNT) % SKIN_COUNT)];
}

engine::TexturePtr SkinTexture(int skin) {
    static std::array<engine::TexturePtr, SKIN_COUNT> cache;
    const size_t index = static_cast<size_t>(((skin % SKIN_COUNT) + SKIN_COUNT) % SKIN_COUNT);
    // Painted on the first request for this skin and kept for the rest of the run. The check and
    // the store have no lock, so calls must not overlap on several threads.
    if (!cache[index]) cache[index] = MakeSkinTexture(static_cast<int>(index));
    return cache[index];
}

// The first call paints both pictures, whichever was asked for, so a later change from dirty to
// clean costs no painting.
engine::TexturePtr NoseTexture(bool dirty) {
    static const engine::TexturePtr dirtyTexture = MakeNoseTexture(true);
    static const engine::TexturePtr cleanTexture = MakeNoseTexture(false);
    return dirty ? dirtyTexture : cleanTexture;
}

engine::TexturePtr NoseNormalMap() {
    static const engine::TexturePtr normalMap = MakeNoseNormalMap();
    return normalMap;
}

// A new material on each call over the shared texture, so changing one patient's material leaves
// the others alone.
engine::MaterialPtr SkinMaterial(int skin) {
    auto material = std::make_shared<engine::Material>("Standard");
    material->SetName("Skin" + std::to_string(skin));
    material->SetMainTexture(SkinTexture(skin));
    return material;
}

// Starts dirty and in the tone of skin 0. The material is new each time, so a caller can swap its
// texture or colour for one nose only.
engine::MaterialPtr NoseMaterial() {
    auto material = std::make_shared<engine::Material>("Standard");
    material->SetName("Nose");
    material->SetMainTexture(NoseTexture(true));
    material->SetTexture(engine::Material::BUMP_MAP, NoseNormalMap());
    material->SetFloat("_BumpScale", 0.6f);
    material->SetColor(SkinTone(0));
    return material;
}

// Builds a flat grid of 6 rows by 13 columns that faces -z, with three blend shapes on top. Rows 1
// to 4 all rest at y = 0, so the dark inside has no height and the mouth is shut until the open
// shape parts it.
engine::MeshPtr MouthMesh(float width, Color lips) {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = "Mouth";
    constexpr int COLUMNS = 12;
    constexpr int ROWS = 6;  // upper lip outside, upper lip inside, mouth top, mouth bottom, lower lip ×2
    const Color inside(0.3f, 0.07f, 0.1f, 1);
    const Color lipLine = Scaled(lips, 0.8f);
    engine::BlendShape smile{MOUTH_SMILE, {}, {}};
    engine::BlendShape frown{MOUTH_FROWN, {}, {}};
    engine::BlendShape open{MOUTH_OPEN, {}, {}};
    for (int r = 0; r < ROWS; ++r) {
        for (int c = 0; c <= COLUMNS; ++c) {
            const float t = static_cast<float>(c) / COLUMNS * 2 - 1;  // -1 at the left corner, 1 at the right
            // Half an ellipse: 1 in the middle and 0 at the corners, so lips thin out and the
            // corners stay joined. The added 0.001 below keeps a sliver of lip there.
            const float taper = std::sqrt(std::max(0.0f, 1 - t * t));
            const float upper = 0.008f * taper + 0.001f;
            const float lower = 0.01f * taper + 0.001f;
            const float y = r == 0 ? upper : (r == ROWS - 1 ? -lower : 0.0f);
            mesh->vertices.push_back({t * width / 2, y, t * t * 0.004f});  // corners follow the cheeks back
            mesh->normals.push_back({0, 0, -1});
            mesh->uv.push_back({(t + 1) / 2, static_cast<float>(r) / (ROWS - 1)});
            mesh->colors.push_back(r == 2 || r == 3 ? inside : (r == 1 || r == 4 ? lipLine : lips));
            // Corners rise by 0.013 while the middle drops by 0.003; frown is the exact opposite.
            // Each shape needs one delta per vertex in the same order, which is why they are
            // filled in this loop.
            smile.deltaVertices.push_back({0, 0.016f * t * t - 0.003f, 0});
            frown.deltaVertices.push_back({0, -0.014f * t * t + 0.003f, 0});
            // Rows 0 to 2 go up by 0.006 and the rest down by 0.026, so the middle opens by 0.032,
            // mostly through the lower lip. The taper holds the corners still.
            open.deltaVertices.push_back({0, r < 3 ? 0.006f * taper : -0.026f * taper, 0});
        }
    }
    const uint32_t stride = COLUMNS + 1;
    // Only row pairs 0-1, 2-3 and 4-5 are joined. Rows that meet share a place but not a colour,
    // which keeps a hard edge between lip and mouth instead of a blend.
    for (int r : {0, 2, 4}) {
        for (int c = 0; c < COLUMNS; ++c) {
            // For r = 2 and c = 0 this is vertex 26, giving triangles 26, 27, 39 and 27, 40, 39.
            // Both wind the same way, so they face the same side.
            const uint32_t a = static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(c);
            mesh->triangles.insert(mesh->triangles.end(),
                                   {a, a + 1, a + stride, a + 1, a + stride + 1, a + stride});
        }
    }
    // Their order here is also their index in the mesh, so a new shape belongs at the end. The
    // locals are empty after the move.
    mesh->blendShapes = {std::move(smile), std::move(frown), std::move(open)};
    mesh->RecalculateBounds();
    return mesh;
}

// Hangs all parts under one Features object, so the face follows the skin object. headRadius must
// be that of the head ball actually shown: a smaller one buries the features and a larger one
// leaves them floating.
FaceRig BuildFace(engine::SceneObject& skinObject, int skin, float headRadius,
                  const engine::MaterialPtr& skinMaterial) {
    const FaceStyle& style = StyleOf(skin);
    FaceRig rig;
    engine::Transform* features =
        &engine::CreateObject("Features", &skinObject.GetTransform())->GetTransform();
    AddEyes(features, headRadius, style, rig);
    AddBrows(features, headRadius, style, rig);
    AddEarsAndCheeks(features, headRadius, skin, style, skinMaterial, rig);
    engine::Transform* mouth = Place("Mouth", features, headRadius, 0, -0.125f, 0.003f);
    // A skinned renderer, unlike the plain one Shape adds, can apply the blend shapes that give
    // the mouth its expressions.
    rig.mouth = mouth->Object().AddComponent<engine::SkinnedMeshRenderer>();
    // Made anew for each face because the lip colour is stored in its vertices.
    rig.mouth->SetSharedMesh(MouthMesh(0.1f, style.lips));
    rig.mouth->SetSharedMaterial(pm::VertexColorMaterial("Mouth"));
    AddHairAndHats(features, headRadius, style, rig);
    return rig;
}

}  // namespace Art
