#pragma once
// The patient's look, made in code: skin and nose textures with soft pores, the nose's normal map, and the
// face features of each head skin (eyes, brows, mouth, ears and each skin's hair, hat or glasses).

#include <engine/math/Math.h>
#include <engine/render/Material.h>
#include <engine/render/Mesh.h>
#include <engine/render/Texture.h>

#include <string>

namespace engine {
class SceneObject;
class SkinnedMeshRenderer;
class Transform;
}  // namespace engine

namespace Art {

inline constexpr int SKIN_COUNT = 4;                 // head skins, from the lightest tone to the darkest
inline constexpr int SKIN_TEXTURE_SIZE = 128;        // pixels per side of a skin texture
inline constexpr int NOSE_TEXTURE_SIZE = 256;        // pixels per side of the nose textures and normal map
inline constexpr const char* MOUTH_SMILE = "Smile";  // mouth blend shape: corners up
inline constexpr const char* MOUTH_FROWN = "Frown";  // mouth blend shape: corners down
inline constexpr const char* MOUTH_OPEN = "Open";    // mouth blend shape: lips apart

engine::Color SkinTone(int skin);  // the tone of a skin; indices wrap around SKIN_COUNT

// Textures are made once and shared by every scene that asks; treat their pixels as read-only.
engine::TexturePtr SkinTexture(int skin);    // the tone with soft mottling and pores
engine::TexturePtr NoseTexture(bool dirty);  // tone-neutral: multiplied by the face's tone; dirty adds
                                             // red blotches and dark pores on the nose's front
engine::TexturePtr NoseNormalMap();  // pore pits as a tangent-space normal map, aligned with the textures

engine::MaterialPtr SkinMaterial(int skin);  // the head and ears of a skin
engine::MaterialPtr NoseMaterial();          // the dirty nose with its normal map as "_BumpMap"

// The lips as a ribbon in the xy plane facing -z, corners at ±width / 2, with the blend shapes
// MOUTH_SMILE, MOUTH_FROWN and MOUTH_OPEN (which parts the lips over a dark inside).
engine::MeshPtr MouthMesh(float width, engine::Color lips);

// The posable parts of one skin's face; everything else is fixed decoration.
struct FaceRig {
    engine::Transform* eyes[2] = {nullptr, nullptr};    // left, right; openness scales their y
    engine::Transform* lids[2] = {nullptr, nullptr};    // the shut eyes' lash lines; drawn out as eyes close
    engine::Transform* pupils[2] = {nullptr, nullptr};  // inside the eyes; size scales them
    engine::Transform* brows[2] = {nullptr, nullptr};   // left, right; turned and lifted
    engine::SkinnedMeshRenderer* mouth = nullptr;       // posed through its blend shapes
    engine::Transform* ears[2] = {nullptr, nullptr};    // left, right
    engine::SceneObject* hair = nullptr;                // null on a bald skin
    engine::SceneObject* hat = nullptr;                 // null without one
    engine::SceneObject* glasses = nullptr;             // null without them
};

// Builds the features of skin on a head ball of headRadius centred on the skin object, under a "Features"
// child; the ears share the skin's material.
FaceRig BuildFace(engine::SceneObject& skinObject, int skin, float headRadius,
                  const engine::MaterialPtr& skinMaterial);

}  // namespace Art
