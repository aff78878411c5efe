#pragma once
// The pore strip's looks and its curl: the sheet that lies on the nose over the painted glue, seen from
// both sides (a cream back printed with a mint edge, a pale sticky underside that carries the plugs), and
// the component that curls the sheet and the glue up from the finger's side as the peel goes on.

#include <engine/core/Component.h>
#include <engine/math/Math.h>
#include <engine/render/Material.h>
#include <engine/render/Mesh.h>
#include <engine/render/Texture.h>

#include <vector>

namespace engine {
class DeformableMesh;
class Transform;
}  // namespace engine

namespace Art {

inline constexpr engine::Color STRIP_BACK{1.0f, 0.88f, 0.66f, 1};       // the strip's outer side, cream
inline constexpr engine::Color STRIP_EDGE{0.45f, 0.8f, 0.72f, 1};       // the mint print along its edge
inline constexpr engine::Color STRIP_UNDERSIDE{0.8f, 0.95f, 0.88f, 1};  // the sticky side, a pale mint
inline constexpr engine::Color STRIP_GLUE{0.97f, 0.97f, 1.0f, 0.9f};    // the glue as the brush lays it

// The mesh with a second copy of every triangle facing the other way, so it shows from both sides even
// where a renderer hides back faces: the front keeps the mesh's colours tinted by topside, the copy has
// them tinted by underside, its normals point the other way and it lies gap further in along the normals
// (a blended surface needs no gap; an opaque one does, so its two sides never fight over the same depth).
// Bone weights and blend shapes are left out.
engine::MeshPtr TwoSided(const engine::Mesh& mesh, engine::Color topside, engine::Color underside, float gap);

// The part of a blackhead's plug that sits in the pore: a waxy column from the skin (z = 0) down to a dark
// end at z = −length. Out of sight in the nose; on the peeled strip it stands up from the sticky side.
engine::MeshPtr PlugRootMesh(float radius, float length);

// A pore strip on its own, as a page presents the strips: length along y, curved across like over a nose,
// round ends, cream with a pink pull tab at −y; its far side (+z) is the sticky one, pale mint inside a
// cream border. Seen from both sides.
engine::MeshPtr PoreStripModelMesh(float length, float width);

// The strip's printed back as a texture over the cap's uv: rows of fine pores and a mint band along its
// round edge, on white that the vertex colours tint. Opaque, so the sheet is drawn as a solid surface.
engine::TexturePtr StripSheetTexture();
engine::MaterialPtr StripSheetMaterial();  // lit, the texture above times the vertex colours

// Curls the strip's meshes about a line across the nose that follows the peel piece: with the piece at its
// rest the line lies at the strip's edge on the finger's side and nothing lifts; as the piece slides toward
// its end the line crosses the strip and everything on the finger's side of it is lifted and turned back
// over the rest, underside up; past the end the turned-over strip slides on away from the nose. The meshes
// lie on a ball around this object's origin, their middle toward −z.
class StripCurl : public engine::Component {
public:
    engine::Transform* m_piece = nullptr;   // slides along its parent's x while peeling (the peel piece)
    engine::Transform* m_effect = nullptr;  // the piece's parent: its right axis points to the finger's side
    std::vector<engine::DeformableMesh*> m_meshes;  // every layer of the strip, each curled alike
    float m_radius = 0.07f;                         // the ball the strip lies on
    float m_capAngle = 55;                          // the strip covers the ball up to this angle, degrees
    float m_restX = 0.5f;                           // piece x at which nothing is lifted
    float m_endX = -0.4f;                           // piece x at which the whole strip is turned over
    float m_curlRadius = 0.008f;                    // radius of the roll where the strip leaves the nose
    float m_curlAngle = 170;                        // degrees the lifted part is turned back

    float LineAngle() const;  // where the line is now: degrees from the middle toward the finger's side
    void Apply();             // bends every mesh for the piece's current place

protected:
    void LateUpdate() override;  // before the plugs on the strip follow it

private:
    bool m_shaped = false;            // the meshes carry the bend of the values below
    float m_shapedAngle = 0;          // line angle of that bend
    engine::Vector3 m_shapedSide{0};  // finger's side of that bend, in this object's frame
};

}  // namespace Art
