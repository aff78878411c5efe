#pragma once
// Simple shapes made in code for the scenes until the art gives them their looks, and flat-coloured
// materials to show them with. Every mesh is centred on its origin.

#include <engine/math/Math.h>
#include <engine/render/Material.h>
#include <engine/render/Mesh.h>

#include <string>
#include <vector>

namespace ProceduralMeshes {

// One ring of a lathed shape: its height on y, its radius and its colour.
struct ProfilePoint {
    float y = 0;
    float radius = 0;
    engine::Color color{1, 1, 1, 1};
};

engine::MeshPtr Sphere(float radius, int rings = 12, int segments = 16);     // poles on the y axis
engine::MeshPtr Box(engine::Vector3 size);                                   // four vertices per face
engine::MeshPtr QuadGrid(float width, float height, int columns, int rows);  // in the xy plane, facing -z
engine::MeshPtr Capsule(float radius, float height, int rings = 6, int segments = 12);  // along y, end to end
engine::MeshPtr Cylinder(float radius, float height, int segments = 16);                // along y, capped
// The part of a ball around its -z pole up to maxAngle degrees, with uv projected straight along z: a
// point's uv is CapUV of its position, so a painted texture lines up with what lies under it.
engine::MeshPtr Cap(float radius, float maxAngle, int rings = 8, int segments = 24);
engine::Vector2 CapUV(engine::Vector3 point, float radius, float maxAngle);
// A thin rod from z = 0 to z = length skinned to two bones, the root (bone 0, at the origin) and the free
// end (bone 1, at z = length); with one blend shape, "Swell", that thickens it.
engine::MeshPtr SkinnedRod(float radius, float length, int segments = 8);

// A surface of revolution about y through the profile's rings in order, with vertex colours and normals
// from the profile's slope; a ring of radius 0 closes that end. Not recentred.
engine::MeshPtr Lathe(const std::vector<ProfilePoint>& profile, int segments = 12);
// Turns a mesh a quarter about x in place, so what ran along +y runs along +z (normals and shapes follow).
void TurnYToZ(engine::Mesh& mesh);
// Adds every triangle once more wound the other way, on the same vertices and normals: a thin shell seen
// from inside as well (a cap of hair at the sides of the head) shows there, lit as from outside.
void ShowBothSides(engine::Mesh& mesh);

// A material of one flat colour, named after what it shows.
engine::MaterialPtr FlatMaterial(const std::string& name, engine::Color color);
// A lit material that shows the mesh's vertex colours, tinted by tint.
engine::MaterialPtr VertexColorMaterial(const std::string& name, engine::Color tint = {1, 1, 1, 1});

}  // namespace ProceduralMeshes
