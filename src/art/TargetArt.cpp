#include "art/TargetArt.h"

#include "art/PlugStretch.h"
#include "art/ProceduralMeshes.h"

#include <engine/core/SceneObject.h>
#include <engine/render/Renderer.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace Art {

namespace {

using engine::Color;
namespace pm = ProceduralMeshes;
using Profile = std::vector<pm::ProfilePoint>;

const Color SORE{0.88f, 0.48f, 0.45f, 1};
constexpr int ROUND_SEGMENTS = 20;  // around a target's axis: round silhouettes even in a close-up
constexpr float PIMPLE_COLUMN = 4;  // a pimple's hidden pus column reaches this many radii below it
const Color METAL{0.78f, 0.8f, 0.84f, 1};
const Color METAL_TIP{0.93f, 0.94f, 0.96f, 1};
constexpr float PLUG_HEAD = 1.9f;           // a long plug's dark head, in shaft radii
constexpr float PLUG_MOUND = 2.9f;          // the sore mound around its pore, in shaft radii
constexpr float PLUG_LIP_HEIGHT = 0.0012f;  // the pore's lip stands this high; above it the shaft starts
constexpr float PLUG_TENT = 0.06f;          // share of the pull the lip follows: the skin tents
constexpr float PLUG_THINNING = 0.5f;       // share of the shaft's radius lost at full tension
constexpr float PLUG_SWELL = 0.6f;          // the shaft and head grow by this share of their radius at
                                            // full progress

Color Darker(Color c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }

engine::MeshPtr Named(engine::MeshPtr mesh, const char* name) {
    mesh->name = name;
    return mesh;
}

// Lathed along y, then laid along +z, the way a target's local z points out of the skin.
engine::MeshPtr OutOfSkin(const Profile& profile, int segments, const char* name) {
    engine::MeshPtr mesh = pm::Lathe(profile, segments);
    pm::TurnYToZ(*mesh);
    return Named(mesh, name);
}

// The handle every pin-like tool shares: a rounded end, rubber grip rings, and a metal ferrule.
Profile Handle(float length, float t, Color handle) {
    const Color ring = Darker(handle, 0.7f);
    Profile profile = {
        {-length / 2, 0, handle}, {-length / 2, 2.6f * t, handle}, {-0.48f * length, 3.2f * t, handle}};
    for (int k = 0; k < 5; ++k) {
        const float y0 = -0.4f * length + static_cast<float>(k) * 0.08f * length;
        profile.push_back({y0, 3.2f * t, handle});
        profile.push_back({y0 + 0.02f * length, 3.6f * t, ring});
        profile.push_back({y0 + 0.04f * length, 3.6f * t, ring});
        profile.push_back({y0 + 0.06f * length, 3.2f * t, handle});
    }
    profile.push_back({0.1f * length, 3.2f * t, handle});
    profile.push_back({0.12f * length, 2.2f * t, METAL});
    return profile;
}

}  // namespace

engine::MeshPtr PimpleMesh(float radius, Color head) {
    const float r = radius;
    const Color pink(0.93f, 0.6f, 0.55f, 1);
    const Color pus(0.97f, 0.9f, 0.68f, 1);
    // Below the dome runs a column of pus, hidden in the skin at rest: a head squeezed up out of the skin
    // stays joined to it instead of floating.
    return OutOfSkin({{-PIMPLE_COLUMN * r, 0, pus},
                      {-PIMPLE_COLUMN * r, 0.45f * r, pus},
                      {-1.1f * r, 0.5f * r, engine::math::Lerp(pus, SORE, 0.3f)},
                      {-0.7f * r, 0.72f * r, SORE},
                      {-0.55f * r, 0.9f * r, SORE},
                      {-0.1f * r, r, pink},
                      {0.45f * r, 0.82f * r, engine::math::Lerp(pink, head, 0.5f)},
                      {0.78f * r, 0.5f * r, head},
                      {0.95f * r, 0.22f * r, engine::math::Lerp(head, Color::White(), 0.5f)},
                      {r, 0, Color::White()}},
                     ROUND_SEGMENTS, "Pimple");
}

engine::MeshPtr BumpMesh(float radius, float grow) {
    const float r = radius;
    const Color red(0.85f, 0.45f, 0.42f, 1);
    const Color top(0.93f, 0.62f, 0.56f, 1);
    engine::MeshPtr mesh = OutOfSkin({{-0.3f * r, 0, red},
                                      {-0.3f * r, 1.05f * r, red},
                                      {0, r, red},
                                      {0.3f * r, 0.75f * r, engine::math::Lerp(red, top, 0.5f)},
                                      {0.5f * r, 0.4f * r, top},
                                      {0.55f * r, 0, top}},
                                     ROUND_SEGMENTS, "Bump");
    engine::BlendShape swell;
    swell.name = "Grow";
    for (const engine::Vector3& n : mesh->normals) swell.deltaVertices.push_back(n * grow);
    mesh->blendShapes.push_back(std::move(swell));
    return mesh;
}

engine::MeshPtr BlackheadMesh(float radius) {
    const float r = radius;
    const Color wax(0.86f, 0.76f, 0.52f, 1);
    const Color dark(0.25f, 0.18f, 0.12f, 1);
    const Color black(0.1f, 0.08f, 0.06f, 1);
    // Seen from the front: a ring of pale wax around the oxidised black core, so it reads as a plug in
    // its pore and not as one more of the nose's dark pores.
    return OutOfSkin({{-r, 0, wax},
                      {-r, 0.7f * r, wax},
                      {-0.1f * r, 0.95f * r, wax},
                      {0.45f * r, 0.95f * r, wax},
                      {0.65f * r, 0.75f * r, engine::math::Lerp(wax, dark, 0.4f)},
                      {0.8f * r, 0.55f * r, dark},
                      {r, 0, black}},
                     ROUND_SEGMENTS, "Blackhead");
}

engine::MeshPtr LongPlugMesh(float radius, float length) {
    const float r = radius;
    const float l = length;
    const float head = PLUG_HEAD * r;
    const float mound = PLUG_MOUND * r;
    const Color lip(0.86f, 0.52f, 0.48f, 1);
    const Color wax(0.9f, 0.82f, 0.58f, 1);
    const Color middle(0.55f, 0.42f, 0.26f, 1);
    const Color dark(0.2f, 0.14f, 0.1f, 1);
    const Color black(0.08f, 0.06f, 0.05f, 1);
    // From the sore mound around the pore, up the waxy shaft, to the dark round head at the free end.
    engine::MeshPtr plug = OutOfSkin({{-0.001f, 0, Darker(SORE, 0.9f)},
                                      {-0.001f, mound, SORE},
                                      {0.0006f, 0.8f * mound, SORE},
                                      {0.0012f, 0.5f * mound, lip},
                                      {0.0012f, r, wax},
                                      {0.45f * l, r, engine::math::Lerp(wax, middle, 0.5f)},
                                      {l - 1.6f * head, r, middle},
                                      {l - 1.4f * head, 0.8f * head, dark},
                                      {l - 0.8f * head, head, dark},
                                      {l - 0.2f * head, 0.8f * head, black},
                                      {l, 0, black}},
                                     ROUND_SEGMENTS, "LongPlug");
    // Skinned to the root (bone 0) and the free end (bone 1, bound at z = length): the head travels with
    // the end, the shaft stretches between, and the pore's lip tents a little as the plug is pulled.
    engine::BlendShape swell;
    swell.name = "Swell";
    engine::BlendShape thin;
    thin.name = PLUG_THIN_SHAPE;
    for (const engine::Vector3& v : plug->vertices) {
        const float z = v.z;
        float toEnd = std::clamp((z - PLUG_LIP_HEIGHT) / (l - 1.6f * head - PLUG_LIP_HEIGHT), 0.0f, 1.0f);
        if (z <= PLUG_LIP_HEIGHT) toEnd = z > 0 ? PLUG_TENT : 0;
        engine::BoneWeight weight;
        weight.boneIndex = {0, 1, 0, 0};
        weight.weight = {1 - toEnd, toEnd, 0, 0};
        plug->boneWeights.push_back(weight);
        // Progress swells the plug above the skin; the mound stays as it is.
        swell.deltaVertices.push_back(z > PLUG_LIP_HEIGHT ? engine::Vector3(v.x, v.y, 0) * PLUG_SWELL
                                                          : engine::Vector3(0));
        // Tension thins the shaft alone; the head keeps its size.
        const bool shaft = z > PLUG_LIP_HEIGHT && z < l - 1.6f * head;
        thin.deltaVertices.push_back(shaft ? engine::Vector3(v.x, v.y, 0) * -PLUG_THINNING
                                           : engine::Vector3(0));
    }
    plug->blendShapes.push_back(std::move(swell));
    plug->blendShapes.push_back(std::move(thin));
    plug->bindposes = {engine::Matrix4(1), glm::translate(engine::Matrix4(1), engine::Vector3(0, 0, -l))};
    plug->RecalculateBounds();
    return plug;
}

engine::MeshPtr HairMesh(float radius, float length) {
    const Color root(0.16f, 0.11f, 0.07f, 1);
    const Color tip(0.32f, 0.23f, 0.16f, 1);
    return Named(pm::Lathe({{-length / 2, 0, root},
                            {-length / 2, radius, root},
                            {0, 0.85f * radius, engine::math::Lerp(root, tip, 0.4f)},
                            {0.35f * length, 0.55f * radius, tip},
                            {length / 2, 0, tip}},
                           6),
                 "Hair");
}

engine::MeshPtr EmptiedPoreMesh(float radius, float height, Color skin) {
    const float h = height / 2;
    const Color rim = engine::math::Lerp(skin, Color::White(), 0.25f);
    const Color sore = engine::math::Lerp(skin, Color(0.8f, 0.35f, 0.35f, 1), 0.5f);
    const Color hole(0.2f, 0.06f, 0.06f, 1);
    return Named(pm::Lathe({{-h, 0, hole},
                            {-h, radius, rim},
                            {h, radius, rim},
                            {h, 0.7f * radius, sore},
                            {h, 0.35f * radius, Darker(sore, 0.5f)},
                            {0.3f * h, 0, hole}},  // the hole's bottom stays over the bulge of the skin
                           12),
                 "EmptiedPore");
}

void DressEmptiedPore(engine::SceneObject& pore, float radius, Color skin) {
    engine::MeshFilter* filter = pore.GetComponent<engine::MeshFilter>();
    engine::MeshRenderer* renderer = pore.GetComponent<engine::MeshRenderer>();
    if (!filter || !renderer) return;
    const engine::MeshPtr old = filter->SharedMesh();
    const float height = old ? std::max(old->GetBounds().Size().y, 0.0005f) : 0.001f;
    filter->SetSharedMesh(EmptiedPoreMesh(radius, height, skin));
    renderer->SetSharedMaterial(TargetMaterial("EmptiedPore"));
}

engine::MeshPtr ToolMesh(ToolHead head, float length, float thickness, Color handleColor) {
    const float l = length;
    const float t = thickness;
    Profile profile = Handle(l, t, handleColor);
    switch (head) {
    case ToolHead::Needle:
        profile.insert(profile.end(),
                       {{0.14f * l, 1.6f * t, METAL}, {0.42f * l, t, METAL}, {0.5f * l, 0, METAL_TIP}});
        break;
    case ToolHead::StripApplicator: {
        const Color pad(1, 0.88f, 0.66f, 1);  // the cream of the strip it lays
        profile.insert(profile.end(), {{0.14f * l, 1.6f * t, METAL},
                                       {0.36f * l, 1.4f * t, METAL},
                                       {0.38f * l, 5 * t, handleColor},
                                       {0.46f * l, 5 * t, handleColor},
                                       {0.48f * l, 4.5f * t, pad},
                                       {0.5f * l, 0, pad}});
        break;
    }
    case ToolHead::VacuumNozzle: {
        const Color glass(0.7f, 0.9f, 0.8f, 1);
        const Color inside(0.2f, 0.25f, 0.22f, 1);
        profile.insert(profile.end(), {{0.14f * l, 2 * t, METAL},
                                       {0.3f * l, 2.4f * t, METAL},
                                       {0.44f * l, 6 * t, glass},
                                       {0.5f * l, 6.5f * t, engine::math::Lerp(glass, Color::White(), 0.5f)},
                                       {0.5f * l, 5 * t, inside},
                                       {0.44f * l, 2 * t, inside},
                                       {0.42f * l, 0, inside}});
        break;
    }
    case ToolHead::ShaverHead: {
        const Color body(0.15f, 0.15f, 0.17f, 1);
        const Color foil(0.85f, 0.87f, 0.9f, 1);
        profile.insert(profile.end(), {{0.14f * l, 2 * t, METAL},
                                       {0.3f * l, 2.5f * t, METAL},
                                       {0.34f * l, 6 * t, body},
                                       {0.38f * l, 6 * t, body},
                                       {0.4f * l, 5.4f * t, body},
                                       {0.42f * l, 6 * t, body},
                                       {0.44f * l, 5.4f * t, body},
                                       {0.46f * l, 6 * t, body},
                                       {0.48f * l, 6 * t, foil},
                                       {0.5f * l, 4 * t, foil},
                                       {0.5f * l, 0, foil}});
        break;
    }
    }
    return Named(pm::Lathe(profile, 12), "Tool");
}

engine::MeshPtr TweezersProngMesh(float length, float thickness) {
    const float l = length;
    const float t = thickness;
    const Color grip(0.3f, 0.6f, 0.85f, 1);
    return Named(pm::Lathe({{-l / 2, 0, Darker(METAL, 0.7f)},
                            {-l / 2, 1.8f * t, Darker(METAL, 0.7f)},
                            {-0.2f * l, 1.8f * t, grip},
                            {0.1f * l, 1.6f * t, grip},
                            {0.12f * l, 1.4f * t, METAL},
                            {0.45f * l, 0.7f * t, METAL},
                            {0.5f * l, 0, METAL_TIP}},
                           8),
                 "TweezersProng");
}

engine::MaterialPtr TargetMaterial(const char* name) { return pm::VertexColorMaterial(name); }

engine::MaterialPtr MetalMaterial(const char* name) {
    engine::MaterialPtr material = pm::VertexColorMaterial(name);
    material->SetFloat("_Metallic", 0.8f);
    material->SetFloat("_Glossiness", 0.7f);
    return material;
}

}  // namespace Art
