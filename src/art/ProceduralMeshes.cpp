/*
 * Builds meshes from plain numbers: the builders fill vertex, normal and UV arrays ring by ring or
 * face by face, join them with triangle indices and end in Finish. Round shapes repeat their first
 * column at the end of each ring, which closes the surface and lets a wrapped u reach 1. Triangles
 * are wound so that the cross product of their edges, in index order, points along the stored
 * normals. ShowBothSides and TurnYToZ edit an existing mesh in place.
 */
#include "art/ProceduralMeshes.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace ProceduralMeshes {

namespace {

constexpr float PI = 3.14159265358979f;

// Call this once the vertices are final, as the bounds come from them. Normals already written are
// kept, so the doubled columns of a ring shade alike where they meet.
engine::MeshPtr Finish(std::shared_ptr<engine::Mesh> mesh, const char* name) {
    mesh->name = name;
    if (mesh->normals.empty()) mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

// Rings of a surface of revolution about y, from the top pole to the bottom one; with a straight part the
// equator ring is doubled and the two halves are moved apart by it.
void AddLathe(engine::Mesh& mesh, int rings, int segments, float radius, float halfStraight) {
    // Lift is kept apart from the angle so that normals follow the ball alone; both equator rings
    // then point straight outward and the part between them shades as a tube.
    struct Row {
        float polar;  // profile angle, 0 at the top pole
        float lift;   // added to the height
    };
    std::vector<Row> rows;
    for (int r = 0; r <= rings; ++r) {
        const float polar = PI * static_cast<float>(r) / static_cast<float>(rings);
        // With 4 rings and a straight part the rows lie at 0, 45, 90, 90, 135 and 180 degrees, the
        // first three lifted and the last three lowered.
        rows.push_back({polar, r * 2 <= rings ? halfStraight : -halfStraight});
        if (r * 2 == rings && halfStraight > 0) rows.push_back({polar, -halfStraight});
    }
    const uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
    const int columns = segments + 1;
    for (size_t r = 0; r < rows.size(); ++r) {
        const bool pole = r == 0 || r + 1 == rows.size();
        // Poles get exact values, because the sine of the rounded PI is not quite zero and would
        // leave the bottom slightly open.
        const float ringRadius = pole ? 0 : std::sin(rows[r].polar) * radius;
        const float ringY = pole ? (r == 0 ? 1.0f : -1.0f) : std::cos(rows[r].polar);
        for (int s = 0; s <= segments; ++s) {
            const float around = 2 * PI * static_cast<float>(s) / static_cast<float>(segments);
            const float ringShare = pole ? 0 : std::sin(rows[r].polar);
            mesh.vertices.push_back({ringRadius * std::cos(around), ringY * radius + rows[r].lift,
                                     ringRadius * std::sin(around)});
            mesh.normals.push_back({ringShare * std::cos(around), ringY, ringShare * std::sin(around)});
            mesh.uv.push_back({static_cast<float>(s) / static_cast<float>(segments),
                               1 - static_cast<float>(r) / static_cast<float>(rows.size() - 1)});
        }
    }
    for (size_t r = 0; r + 1 < rows.size(); ++r) {
        for (int s = 0; s < segments; ++s) {
            const uint32_t a =
                first + static_cast<uint32_t>(r) * static_cast<uint32_t>(columns) + static_cast<uint32_t>(s);
            const uint32_t b = a + static_cast<uint32_t>(columns);
            // At the top pole a and a + 1 are the same point, so this triangle would have no area;
            // the next test drops its counterpart at the bottom pole.
            if (r > 0) mesh.triangles.insert(mesh.triangles.end(), {a, a + 1, b});
            if (r + 2 < rows.size()) mesh.triangles.insert(mesh.triangles.end(), {a + 1, b + 1, b});
        }
    }
}

}  // namespace

engine::MeshPtr Sphere(float radius, int rings, int segments) {
    auto mesh = std::make_shared<engine::Mesh>();
    AddLathe(*mesh, std::max(rings, 2), std::max(segments, 3), radius, 0);
    return Finish(mesh, "Sphere");
}

engine::MeshPtr Capsule(float radius, float height, int rings, int segments) {
    auto mesh = std::make_shared<engine::Mesh>();
    const int evenRings = std::max(rings, 2) / 2 * 2;  // an even count puts the seam on the equator
    // The height includes both round ends: radius 0.5 and height 2 give 0.5 here, which puts the
    // poles at 1 and -1. A height under twice the radius gives 0 and so a plain sphere.
    const float halfStraight = std::max(0.0f, height / 2 - radius);
    AddLathe(*mesh, evenRings, std::max(segments, 3), radius, halfStraight);
    return Finish(mesh, "Capsule");
}

// Each face has four vertices of its own, 24 in all, since a corner shared by three faces could
// hold only one normal and one UV.
engine::MeshPtr Box(engine::Vector3 size) {
    auto mesh = std::make_shared<engine::Mesh>();
    const engine::Vector3 h = size * 0.5f;
    const engine::Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            const engine::Vector3 n = axes[axis] * sign;
            const engine::Vector3 u = axes[(axis + 1) % 3];
            // Deriving v from n and u flips it along with the sign, so the single index order
            // below faces outward on all six faces.
            const engine::Vector3 v = glm::cross(n, u);
            const uint32_t first = static_cast<uint32_t>(mesh->vertices.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners) {
                // The bracket is a corner of a cube from -1 to 1, scaled per axis: for size (2, 4,
                // 6) the first corner of the +x face is (1, -1, -1) times (1, 2, 3), or (1, -2,
                // -3).
                mesh->vertices.push_back((n + u * c[0] + v * c[1]) * h);
                mesh->normals.push_back(n);
                mesh->uv.push_back({(c[0] + 1) / 2, (c[1] + 1) / 2});
            }
            mesh->triangles.insert(mesh->triangles.end(),
                                   {first, first + 1, first + 2, first, first + 2, first + 3});
        }
    }
    return Finish(mesh, "Box");
}

// The counts are cells, not vertices: 2 columns and 1 row make 3 by 2 vertices. Counts below 1
// become 1, which also keeps the UV divisions valid.
engine::MeshPtr QuadGrid(float width, float height, int columns, int rows) {
    auto mesh = std::make_shared<engine::Mesh>();
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= columns; ++c) {
            const float u = static_cast<float>(c) / static_cast<float>(columns);
            const float v = static_cast<float>(r) / static_cast<float>(rows);
            mesh->vertices.push_back({(u - 0.5f) * width, (v - 0.5f) * height, 0});
            mesh->normals.push_back({0, 0, -1});
            mesh->uv.push_back({u, v});
        }
    }
    const uint32_t stride = static_cast<uint32_t>(columns + 1);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const uint32_t a = static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(c);
            // Going up first and then right turns each triangle towards -z like the normals. In a
            // grid 2 cells wide the stride is 3, so the first cell uses 0, 3, 1 and 1, 3, 4.
            mesh->triangles.insert(mesh->triangles.end(),
                                   {a, a + stride, a + 1, a + 1, a + stride, a + stride + 1});
        }
    }
    return Finish(mesh, "QuadGrid");
}

// An open tube plus two discs. The discs repeat the rim's vertices because their normals point
// along y while the tube's point outward.
engine::MeshPtr Cylinder(float radius, float height, int segments) {
    auto mesh = std::make_shared<engine::Mesh>();
    segments = std::max(segments, 3);
    const float h = height / 2;
    for (int s = 0; s <= segments; ++s) {
        const float a = 2 * PI * static_cast<float>(s) / static_cast<float>(segments);
        const engine::Vector3 n{std::cos(a), 0, std::sin(a)};
        for (float y : {h, -h}) {
            mesh->vertices.push_back({n.x * radius, y, n.z * radius});
            mesh->normals.push_back(n);
            mesh->uv.push_back({static_cast<float>(s) / static_cast<float>(segments), y > 0 ? 1.0f : 0.0f});
        }
    }
    for (int s = 0; s < segments; ++s) {
        // Each column wrote its top vertex and then its bottom one, so s = 1 gives 2, 4, 3 and 4,
        // 5, 3.
        const uint32_t a = static_cast<uint32_t>(s * 2);
        mesh->triangles.insert(mesh->triangles.end(), {a, a + 2, a + 1, a + 2, a + 3, a + 1});
    }
    for (float sign : {1.0f, -1.0f}) {
        const uint32_t centre = static_cast<uint32_t>(mesh->vertices.size());
        mesh->vertices.push_back({0, sign * h, 0});
        mesh->normals.push_back({0, sign, 0});
        mesh->uv.push_back({0.5f, 0.5f});
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * PI * static_cast<float>(s) / static_cast<float>(segments);
            mesh->vertices.push_back({std::cos(a) * radius, sign * h, std::sin(a) * radius});
            mesh->normals.push_back({0, sign, 0});
            mesh->uv.push_back({0.5f + std::cos(a) / 2, 0.5f + std::sin(a) / 2});
        }
        for (int s = 0; s < segments; ++s) {
            const uint32_t a = centre + 1 + static_cast<uint32_t>(s);
            // Seen from below the rim runs the other way round, so the bottom disc needs the
            // opposite order to face outward.
            if (sign > 0)
                mesh->triangles.insert(mesh->triangles.end(), {centre, a + 1, a});
            else
                mesh->triangles.insert(mesh->triangles.end(), {centre, a, a + 1});
        }
    }
    return Finish(mesh, "Cylinder");
}

// Projects the cap flat along z. With radius 2 and 30 degrees the extent is 1, so x = 0 maps to
// 0.5 and x = 1 to 1. The angle must be above 0 to give an extent; past 90 degrees the ball is
// wider than the rim and UVs leave the 0 to 1 range.
engine::Vector2 CapUV(engine::Vector3 point, float radius, float maxAngle) {
    const float extent = radius * std::sin(maxAngle * PI / 180);
    return {0.5f + point.x / (2 * extent), 0.5f + point.y / (2 * extent)};
}

// The ball is centred on the origin, so the cap's pole sits at z = -radius. Rings are spaced
// evenly by angle: 90 degrees in 3 rings gives 0, 30, 60 and 90.
engine::MeshPtr Cap(float radius, float maxAngle, int rings, int segments) {
    auto mesh = std::make_shared<engine::Mesh>();
    rings = std::max(rings, 1);
    segments = std::max(segments, 3);
    const uint32_t columns = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r <= rings; ++r) {
        const float polar = maxAngle * PI / 180 * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            const float around = 2 * PI * static_cast<float>(s) / static_cast<float>(segments);
            const engine::Vector3 n{std::sin(polar) * std::cos(around), std::sin(polar) * std::sin(around),
                                    -std::cos(polar)};
            mesh->vertices.push_back(n * radius);
            mesh->normals.push_back(n);
            mesh->uv.push_back(CapUV(n * radius, radius, maxAngle));
        }
    }
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const uint32_t inner = static_cast<uint32_t>(r) * columns + static_cast<uint32_t>(s);
            const uint32_t outer = inner + columns;
            // Ring 0 is the pole repeated in each column, so its inner edge has no length and one
            // triangle per segment is enough.
            if (r > 0) mesh->triangles.insert(mesh->triangles.end(), {inner, inner + 1, outer});
            mesh->triangles.insert(mesh->triangles.end(), {inner + 1, outer + 1, outer});
        }
    }
    return Finish(mesh, "Cap");
}

// Appends a reversed copy of each triangle: 0, 1, 2 also gives 0, 2, 1. Both sides share vertices,
// so the back keeps the front's normals. A second call would double the triangles again.
void ShowBothSides(engine::Mesh& mesh) {
    // Taken before the loop, since the array grows while it is being read.
    const size_t count = mesh.triangles.size() - mesh.triangles.size() % 3;
    mesh.triangles.reserve(count * 2);
    for (size_t t = 0; t < count; t += 3)
        mesh.triangles.insert(mesh.triangles.end(),
                              {mesh.triangles[t], mesh.triangles[t + 2], mesh.triangles[t + 1]});
    mesh.MarkChanged();
}

// Lays a Cylinder along z and binds it to two bones, one at each end. The length must be above
// zero, as the weights divide by it.
engine::MeshPtr SkinnedRod(float radius, float length, int segments) {
    engine::MeshPtr rod = Cylinder(radius, length, segments);
    auto mesh = std::make_shared<engine::Mesh>(*rod);
    engine::BlendShape swell;
    swell.name = "Swell";
    for (size_t i = 0; i < mesh->vertices.size(); ++i) {
        // A quarter turn about x lays the cylinder's y axis along z; then its root end moves to z = 0.
        const engine::Vector3 v = mesh->vertices[i];
        const engine::Vector3 n = mesh->normals[i];
        mesh->vertices[i] = {v.x, -v.z, v.y + length / 2};
        mesh->normals[i] = {n.x, -n.z, n.y};
        // Cylinder has vertices only at its two ends, so this is 0 or 1 up to rounding: each end
        // follows one bone and the sides stretch between them.
        const float along = std::clamp(mesh->vertices[i].z / length, 0.0f, 1.0f);
        engine::BoneWeight weight;
        weight.boneIndex = {0, 1, 0, 0};
        weight.weight = {1 - along, along, 0, 0};
        mesh->boneWeights.push_back(weight);
        // The offset equals the vertex's own distance from the axis, so full weight doubles the
        // radius, say 0.1 to 0.2, and leaves the length alone.
        swell.deltaVertices.push_back(engine::Vector3(mesh->vertices[i].x, mesh->vertices[i].y, 0));
    }
    mesh->blendShapes.push_back(std::move(swell));
    // The order must match the bone indices above. The second matrix brings the far end from z =
    // length to 0, the origin of its bone.
    mesh->bindposes = {engine::Matrix4(1),
                       glm::translate(engine::Matrix4(1), engine::Vector3(0, 0, -length))};
    return Finish(mesh, "SkinnedRod");
}

// The ends are not capped; a profile point of radius 0 closes one. Points listed from bottom to
// top face outward, and the reverse order turns normals and triangles inward. Fewer than two
// points give no triangles.
engine::MeshPtr Lathe(const std::vector<ProfilePoint>& profile, int segments) {
    auto mesh = std::make_shared<engine::Mesh>();
    segments = std::max(segments, 3);
    const uint32_t columns = static_cast<uint32_t>(segments + 1);
    for (size_t r = 0; r < profile.size(); ++r) {
        // The normal leans against the profile's slope, measured between the neighbouring rings.
        const ProfilePoint& prev = profile[r > 0 ? r - 1 : r];
        const ProfilePoint& next = profile[r + 1 < profile.size() ? r + 1 : r];
        const float dr = next.radius - prev.radius;
        const float dy = next.y - prev.y;
        const float length = std::sqrt(dr * dr + dy * dy);
        // The slope (dr, dy) turned by a quarter is (dy, -dr). From radius 1 at y = 0 to radius 0
        // at y = 1, radial and up are both about 0.71. Neighbours at the same point have no slope,
        // so the normal points straight out.
        const float radial = length > 0 ? dy / length : 1;
        const float up = length > 0 ? -dr / length : 0;
        for (int s = 0; s <= segments; ++s) {
            const float around = 2 * PI * static_cast<float>(s) / static_cast<float>(segments);
            const float c = std::cos(around);
            const float sn = std::sin(around);
            mesh->vertices.push_back({profile[r].radius * c, profile[r].y, profile[r].radius * sn});
            mesh->normals.push_back({radial * c, up, radial * sn});
            mesh->uv.push_back(
                {static_cast<float>(s) / static_cast<float>(segments),
                 profile.size() > 1 ? static_cast<float>(r) / static_cast<float>(profile.size() - 1) : 0.0f});
            mesh->colors.push_back(profile[r].color);
        }
    }
    for (size_t r = 0; r + 1 < profile.size(); ++r) {
        for (int s = 0; s < segments; ++s) {
            const uint32_t a = static_cast<uint32_t>(r) * columns + static_cast<uint32_t>(s);
            const uint32_t b = a + columns;
            mesh->triangles.insert(mesh->triangles.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }
    return Finish(mesh, "Lathe");
}

// Being a rotation without mirroring, the turn keeps the triangles' winding. Bind poses are not
// turned, so call this before giving a mesh its bones.
void TurnYToZ(engine::Mesh& mesh) {
    const auto turn = [](engine::Vector3 v) { return engine::Vector3(v.x, -v.z, v.y); };
    for (engine::Vector3& v : mesh.vertices) v = turn(v);
    for (engine::Vector3& n : mesh.normals) n = turn(n);
    // Deltas are offsets, and the turn has no translation, so the same function fits them; left
    // alone, the shapes would push along the old axes.
    for (engine::BlendShape& shape : mesh.blendShapes) {
        for (engine::Vector3& d : shape.deltaVertices) d = turn(d);
        for (engine::Vector3& d : shape.deltaNormals) d = turn(d);
    }
    mesh.RecalculateBounds();
}

// Sets only the tint; colours per vertex are the mesh's own, such as those Lathe writes for each
// ring.
engine::MaterialPtr VertexColorMaterial(const std::string& name, engine::Color tint) {
    auto material = std::make_shared<engine::Material>("Standard");
    material->SetName(name);
    material->SetColor(tint);
    return material;
}

// Unlit, so the mesh's normals do not shade the colour. Each call makes a new material, which can
// be recoloured without changing others.
engine::MaterialPtr FlatMaterial(const std::string& name, engine::Color color) {
    auto material = std::make_shared<engine::Material>("Unlit/Color");
    material->SetName(name);
    material->SetColor(color);
    return material;
}

}  // namespace ProceduralMeshes
