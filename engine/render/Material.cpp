/*
 * Stores a material's properties in three lists, for textures, floats and colours, searched
 * linearly by name. Getters fall back to a default without adding anything; setters overwrite the
 * matching slot or append one, so a name occurs once per list and order follows first use. A
 * texture shares its slot with its offset and scale, so setting one of them creates the slot with
 * neutral values for the others.
 */
#include "engine/render/Material.h"

#include <algorithm>

namespace engine {

namespace {

// Works for any slot type with a name member. The result points into the vector, so it holds only
// until a slot is added.
template <class Slot> Slot* FindSlot(std::vector<Slot>& slots, std::string_view name) {
    for (Slot& s : slots) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

template <class Slot> const Slot* FindSlot(const std::vector<Slot>& slots, std::string_view name) {
    for (const Slot& s : slots) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

}  // namespace

Material::Material(std::string shaderName) : m_shaderName(std::move(shaderName)) {}

Color Material::GetColor(std::string_view property) const {
    const ColorSlot* slot = FindSlot(m_colors, property);
    return slot ? slot->value : Color::White();
}

void Material::SetColor(std::string_view property, Color c) {
    if (ColorSlot* slot = FindSlot(m_colors, property)) {
        slot->value = c;
        return;
    }
    m_colors.push_back({std::string(property), c});
}

float Material::GetFloat(std::string_view property) const {
    const FloatSlot* slot = FindSlot(m_floats, property);
    return slot ? slot->value : 0.0f;
}

void Material::SetFloat(std::string_view property, float value) {
    if (FloatSlot* slot = FindSlot(m_floats, property)) {
        slot->value = value;
        return;
    }
    m_floats.push_back({std::string(property), value});
}

// A texture slot counts even while its texture is null, for example when only its offset has been
// set.
bool Material::HasProperty(std::string_view property) const {
    return FindSlot(m_textures, property) || FindSlot(m_floats, property) || FindSlot(m_colors, property);
}

Material::TextureSlot* Material::FindTexture(std::string_view property) {
    return FindSlot(m_textures, property);
}

const Material::TextureSlot* Material::FindTexture(std::string_view property) const {
    return FindSlot(m_textures, property);
}

// The reference is good only until the next slot is appended, so the setters write through it at
// once.
Material::TextureSlot& Material::TextureSlotFor(std::string_view property) {
    if (TextureSlot* slot = FindTexture(property)) return *slot;
    m_textures.push_back({std::string(property), nullptr, Vector2{0}, Vector2{1}});
    return m_textures.back();
}

TexturePtr Material::GetTexture(std::string_view property) const {
    const TextureSlot* slot = FindTexture(property);
    return slot ? slot->texture : nullptr;
}

void Material::SetTexture(std::string_view property, TexturePtr texture) {
    TextureSlotFor(property).texture = std::move(texture);
}

Vector2 Material::GetTextureOffset(std::string_view property) const {
    const TextureSlot* slot = FindTexture(property);
    return slot ? slot->offset : Vector2{0};
}

void Material::SetTextureOffset(std::string_view property, Vector2 offset) {
    TextureSlotFor(property).offset = offset;
}

Vector2 Material::GetTextureScale(std::string_view property) const {
    const TextureSlot* slot = FindTexture(property);
    return slot ? slot->scale : Vector2{1};
}

void Material::SetTextureScale(std::string_view property, Vector2 scale) {
    TextureSlotFor(property).scale = scale;
}

Vector2 Material::TextureCoordinate(std::string_view property, Vector2 uv) const {
    const TextureSlot* slot = FindTexture(property);
    // Scale comes before offset: a coordinate of 0.5 with scale 2 and offset 0.25 becomes 1.25.
    // The result isn't wrapped here.
    return slot ? uv * slot->scale + slot->offset : uv;
}

Color Material::SampleTexture(std::string_view property, Vector2 uv) const {
    const TextureSlot* slot = FindTexture(property);
    // A slot made by setting only an offset or scale has no texture, so both cases need the test.
    if (!slot || !slot->texture) return Color::White();
    const Vector2 mapped = uv * slot->scale + slot->offset;
    return slot->texture->GetPixelBilinear(mapped.x, mapped.y);
}

// Slots with a null texture are listed too, so a caller must expect GetTexture to return null for
// some names.
std::vector<std::string> Material::TexturePropertyNames() const {
    std::vector<std::string> names;
    names.reserve(m_textures.size());
    for (const TextureSlot& s : m_textures) names.push_back(s.name);
    return names;
}

void Material::SetTransparent(bool transparent) {
    // Leaves a custom queue alone when it is already on the right side: 3100 stays 3100 when asked
    // to be transparent, and 2450 stays 2450 when asked to be opaque.
    if (transparent == IsTransparent()) return;
    m_renderQueue = transparent ? QUEUE_TRANSPARENT : QUEUE_GEOMETRY;
}

// Replaces the lists whole, so properties that other lacks disappear from this material. The
// textures themselves are shared, not duplicated, so a later change to their pixels shows in both
// materials.
void Material::CopyPropertiesFrom(const Material& other) {
    if (&other == this) return;
    m_textures = other.m_textures;
    m_floats = other.m_floats;
    m_colors = other.m_colors;
    m_renderQueue = other.m_renderQueue;
}

}  // namespace engine
