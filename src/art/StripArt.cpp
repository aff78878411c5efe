#include "art/StripArt.h"

#include "art/ProceduralMeshes.h"

#include <engine/core/Transform.h>
#include <engine/deform/DeformableMesh.h>

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Art {

namespace {

using engine::Color;
using engine::Vector3;

constexpr int SHEET_PIXELS = 128;         // per side of the printed back
constexpr float EDGE_BAND = 0.06f;        // width of the mint print, share of the texture's side
constexpr float PORE_SPACING = 9;         // pixels between two of the fine pores
constexpr float PORE_RADIUS = 1.3f;       // pixels
constexpr float PORE_SHADE = 0.88f;       // a pore's colour against the cream around it
constexpr float EDGE_FADE = 1.5f;         // pixels over which the print blends into the cream
constexpr int MODEL_COLUMNS = 12;         // across the presented strip
constexpr int MODEL_ROWS = 40;            // along it
constexpr float MODEL_BEND = 0.35f;       // how far its sides curve back, share of its width
constexpr float MODEL_TAB = 0.14f;        // share of its length that is the pull tab
constexpr float MODEL_MIDDLE = 0.7f;      // share of its width that is sticky
constexpr float MODEL_SIDES_GAP = 0.01f;  // between its two sides, share of its width

Color Tint(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

Color Mix(Color a, Color b, float t) { return engine::math::Lerp(a, b, std::clamp(t, 0.0f, 1.0f)); }

}  // namespace

engine::MeshPtr TwoSided(const engine::Mesh& mesh, Color topside, Color underside, float gap) {
    auto out = std::make_shared<engine::Mesh>(mesh);
    out->name = mesh.name + "TwoSided";
    out->boneWeights.clear();
    out->bindposes.clear();
    out->blendShapes.clear();
    const size_t count = mesh.vertices.size();
    const bool withNormals = mesh.normals.size() == count;
    const bool withUv = mesh.uv.size() == count;
    const bool withColors = mesh.colors.size() == count;
    out->colors.resize(count);
    for (size_t i = 0; i < count; ++i)
        out->colors[i] = Tint(withColors ? mesh.colors[i] : Color::White(), topside);
    for (size_t i = 0; i < count; ++i) {
        const Vector3 n = withNormals ? mesh.normals[i] : Vector3(0);
        out->vertices.push_back(mesh.vertices[i] - n * gap);
        if (withNormals) out->normals.push_back(-n);
        if (withUv) out->uv.push_back(mesh.uv[i]);
        out->colors.push_back(Tint(withColors ? mesh.colors[i] : Color::White(), underside));
    }
    const auto offset = static_cast<uint32_t>(count);
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        // The same corners the other way round face the other side.
        out->triangles.insert(
            out->triangles.end(),
            {mesh.triangles[t] + offset, mesh.triangles[t + 2] + offset, mesh.triangles[t + 1] + offset});
    }
    out->RecalculateBounds();
    return out;
}

engine::MeshPtr PlugRootMesh(float radius, float length) {
    const Color wax(0.86f, 0.76f, 0.52f, 1);
    const Color dirt(0.2f, 0.14f, 0.09f, 1);
    const float r = radius, l = length;
    engine::MeshPtr lathe = ProceduralMeshes::Lathe({{-l, 0, dirt},
                                                     {-0.95f * l, 0.75f * r, dirt},
                                                     {-0.6f * l, r, Mix(wax, dirt, 0.5f)},
                                                     {-0.2f * l, r, wax},
                                                     {0, 0.9f * r, wax}},
                                                    10);
    auto mesh = std::make_shared<engine::Mesh>(*lathe);
    ProceduralMeshes::TurnYToZ(*mesh);
    mesh->name = "PlugRoot";
    mesh->RecalculateBounds();
    return mesh;
}

engine::MeshPtr PoreStripModelMesh(float length, float width) {
    const Color tab(0.98f, 0.62f, 0.72f, 1);  // the pull tab, as in the strips' picture
    engine::MeshPtr grid = ProceduralMeshes::QuadGrid(width, length, MODEL_COLUMNS, MODEL_ROWS);
    auto flat = std::make_shared<engine::Mesh>(*grid);
    const float halfW = width / 2, halfL = length / 2;
    for (Vector3& v : flat->vertices) {
        // Round ends: near each end the strip narrows along a half circle of its own width.
        const float intoEnd = std::fabs(v.y) - (halfL - halfW);
        if (intoEnd > 0) v.x *= std::sqrt(std::max(0.0f, 1 - (intoEnd / halfW) * (intoEnd / halfW)));
        v.z = MODEL_BEND * (v.x * v.x) / width;  // curved across, as it lies over a nose
    }
    flat->colors.clear();
    for (const Vector3& v : flat->vertices)
        flat->colors.push_back(v.y < -halfL + MODEL_TAB * length ? tab : STRIP_BACK);
    engine::MeshPtr out = TwoSided(*flat, Color::White(), Color::White(), MODEL_SIDES_GAP * width);
    // The far side is the sticky one: a pale mint middle inside a cream border.
    const size_t count = flat->vertices.size();
    for (size_t i = 0; i < count; ++i) {
        const Vector3& v = flat->vertices[i];
        const bool middle = std::fabs(v.x) < MODEL_MIDDLE * halfW && std::fabs(v.y) < halfL - halfW;
        out->colors[count + i] = middle ? STRIP_UNDERSIDE : flat->colors[i];
    }
    out->name = "PoreStripModel";
    out->RecalculateBounds();
    return out;
}

engine::TexturePtr StripSheetTexture() {
    static const engine::TexturePtr texture = [] {
        auto made = std::make_shared<engine::Texture>("StripSheet", SHEET_PIXELS, SHEET_PIXELS);
        made->SetWrapMode(engine::TextureWrapMode::Clamp);
        const float size = static_cast<float>(SHEET_PIXELS);
        const float half = size / 2;
        const Color white = Color::White();
        const Color pore = Mix(white, Color(0.75f, 0.68f, 0.55f, 1), 1 - PORE_SHADE);
        for (int y = 0; y < SHEET_PIXELS; ++y) {
            for (int x = 0; x < SHEET_PIXELS; ++x) {
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                // The cream itself comes from the vertex colours; the texture adds the print and the pores.
                Color c = white;
                const float gx = std::fmod(px, PORE_SPACING) - PORE_SPACING / 2;
                const float gy = std::fmod(py + (static_cast<int>(px / PORE_SPACING) % 2) * PORE_SPACING / 2,
                                           PORE_SPACING) -
                                 PORE_SPACING / 2;
                c = Mix(c, pore, PORE_RADIUS + 0.5f - std::sqrt(gx * gx + gy * gy));
                const float fromEdge = half - std::hypot(px - half, py - half);  // pixels in from the rim
                c = Mix(c, STRIP_EDGE, (EDGE_BAND * size - fromEdge) / EDGE_FADE);
                c.a = 1;
                made->SetPixel(x, y, c);
            }
        }
        made->Apply();
        return made;
    }();
    return texture;
}

engine::MaterialPtr StripSheetMaterial() {
    engine::MaterialPtr material = ProceduralMeshes::VertexColorMaterial("StripSheet");
    material->SetMainTexture(StripSheetTexture());
    return material;
}

float StripCurl::LineAngle() const {
    const float x = m_piece ? m_piece->LocalPosition().x : m_restX;
    const float span = m_restX - m_endX;
    const float share = span != 0 ? 2 * (x - m_endX) / span - 1 : 1;  // 1 at rest, −1 at the end
    return share * m_capAngle;
}

void StripCurl::Apply() {
    if (m_meshes.empty()) return;
    const engine::Transform& self = GetTransform();
    // The strip's middle points to −z; the finger's side is the effect's right, laid into the strip's plane.
    const Vector3 middle{0, 0, -1};
    Vector3 side = m_effect ? self.InverseTransformDirection(m_effect->Right()) : Vector3(1, 0, 0);
    side -= middle * glm::dot(side, middle);
    side = glm::length(side) > 1e-6f ? glm::normalize(side) : Vector3(1, 0, 0);

    // The line runs across the strip at an angle from the middle; past the strip's far edge it goes on
    // along the surface's last tangent, so the turned-over strip keeps sliding away.
    const float angle = LineAngle();
    const float onStrip = std::clamp(angle, -m_capAngle, m_capAngle);
    const float beyond = (angle - onStrip) * engine::math::DEG2RAD * m_radius;
    const float a = onStrip * engine::math::DEG2RAD;
    const Vector3 normal = middle * std::cos(a) + side * std::sin(a);
    const Vector3 tangent = side * std::cos(a) - middle * std::sin(a);  // toward the finger's side

    // A strip at rest, or held still, keeps its shape: nothing to bend again.
    if (m_shaped && angle == m_shapedAngle && side == m_shapedSide) return;
    m_shaped = true;
    m_shapedAngle = angle;
    m_shapedSide = side;

    engine::BendDeformer bend;
    bend.center = normal * m_radius + tangent * beyond;
    bend.rotation = glm::quat_cast(glm::mat3(tangent, normal, glm::cross(tangent, normal)));
    bend.angle = m_curlAngle;
    bend.from = 0;
    bend.to = m_curlAngle * engine::math::DEG2RAD * m_curlRadius;
    for (engine::DeformableMesh* mesh : m_meshes) {
        if (!mesh) continue;
        if (mesh->BendCount() == 0)
            mesh->AddBend(bend);
        else
            mesh->SetBend(0, bend);
        mesh->Refresh();
    }
}

void StripCurl::LateUpdate() { Apply(); }

}  // namespace Art
