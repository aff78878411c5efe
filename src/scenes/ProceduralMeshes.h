#pragma once
// Simple shapes made in code for the scenes until the art gives them their looks, and flat-coloured
// materials to show them with. Every mesh is centred on its origin.

#include <engine/math/Math.h>
#include <engine/render/Material.h>
#include <engine/render/Mesh.h>

#include <string>

namespace ProceduralMeshes {

engine::MeshPtr Sphere(float radius, int rings = 12, int segments = 16);     // poles on the y axis
engine::MeshPtr Box(engine::Vector3 size);                                   // four vertices per face
engine::MeshPtr QuadGrid(float width, float height, int columns, int rows);  // in the xy plane, facing -z
engine::MeshPtr Capsule(float radius, float height, int rings = 6, int segments = 12);  // along y, end to end
engine::MeshPtr Cylinder(float radius, float height, int segments = 16);                // along y, capped

// A material of one flat colour, named after what it shows.
engine::MaterialPtr FlatMaterial(const std::string& name, engine::Color color);

}  // namespace ProceduralMeshes
