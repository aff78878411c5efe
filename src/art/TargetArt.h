#pragma once
// Looks of the targets on the nose and of the tools' heads, made in code as vertex-coloured meshes so one
// mesh carries its own shading: pimples with white heads, bumps, blackheads, long plugs, hairs, emptied
// pores, and the pin, strip applicator, vacuum nozzle, shaver head and tweezers prong.

#include <engine/math/Math.h>
#include <engine/render/Material.h>
#include <engine/render/Mesh.h>

namespace engine {
class SceneObject;
}

namespace Art {

// What the business end of a pin-like tool looks like.
enum class ToolHead { Needle, StripApplicator, VacuumNozzle, ShaverHead };

engine::MeshPtr PimpleMesh(float radius, engine::Color head);  // a sore dome with a white head toward +z,
                                                               // on a pus column that lies in the skin
                                                               // until the head is squeezed out
engine::MeshPtr BumpMesh(float radius, float grow);  // a low red bump toward +z; one shape, "Grow", swells
                                                     // it by grow along its normals
engine::MeshPtr BlackheadMesh(float radius);         // a waxy plug with an oxidised dark top toward +z
// A long plug skinned to its root and its free end (bind pose at z = length): a sore mound around the
// pore, a waxy shaft of the radius, and a dark round head at the free end that travels with the end, so
// the shaft stretches visibly as the end is pulled. Shapes: "Swell" fattens what stands out of the skin,
// PLUG_THIN_SHAPE thins the shaft to half its width.
engine::MeshPtr LongPlugMesh(float radius, float length);
engine::MeshPtr HairMesh(float radius, float length);      // a tapering hair along y, root at -length / 2
engine::MeshPtr EmptiedPoreMesh(float radius, float height, engine::Color skin);  // a sore ring around a
                                                                                  // dark hole, along y
// Swaps an emptied pore's mesh and material for the look above, keeping the object as it is.
void DressEmptiedPore(engine::SceneObject& pore, float radius, engine::Color skin);

// A pin-like tool along y, centred, its working end at +length / 2, handle in handleColor.
engine::MeshPtr ToolMesh(ToolHead head, float length, float thickness, engine::Color handleColor);
engine::MeshPtr TweezersProngMesh(float length, float thickness);  // along y, the tip at +length / 2

engine::MaterialPtr TargetMaterial(const char* name);  // lit, shows the vertex colours
engine::MaterialPtr MetalMaterial(const char* name);   // the same, for the tools

}  // namespace Art
