/*
 * Keeps the names of the 32 layers in one process-wide table, translates between names, numbers
 * and masks, and combines the surface values of two physics materials. Lookups scan the table from
 * layer 0 up, so the lowest layer wins when two share a name.
 */
#include "engine/physics/LayerMask.h"
#include "engine/physics/PhysicsMaterial.h"

#include <algorithm>
#include <array>

namespace engine {
namespace {

// A function-local static, so the table is ready even when another file's static initialisation
// asks for it.
std::array<std::string, Layers::COUNT>& Names() {
    static std::array<std::string, Layers::COUNT> names = [] {
        std::array<std::string, Layers::COUNT> initial;
        initial[Layers::DEFAULT] = "Default";
        return initial;
    }();
    return names;
}

}  // namespace

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    LayerMask mask;
    for (std::string_view name : names) mask = mask | Of(Layers::NameToLayer(name));
    return mask;
}

int Layers::NameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings, so an empty name would otherwise match the first of them.
    if (name.empty()) return -1;
    const auto& names = Names();
    for (int i = 0; i < COUNT; ++i) {
        if (names[static_cast<size_t>(i)] == name) return i;
    }
    return -1;
}

const std::string& Layers::LayerToName(int layer) {
    static const std::string none;
    if (layer < 0 || layer >= COUNT) return none;
    return Names()[static_cast<size_t>(layer)];
}

bool Layers::SetName(int index, std::string name) {
    if (index < 0 || index >= COUNT) return false;
    Names()[static_cast<size_t>(index)] = std::move(name);
    return true;
}

void Layers::ResetNames() {
    auto& names = Names();
    std::fill(names.begin(), names.end(), std::string());
    names[DEFAULT] = "Default";
}

float PhysicsMaterial::Combine(float a, PhysicsMaterialCombine modeA, float b, PhysicsMaterialCombine modeB) {
    // When the modes differ, the one with the higher enum value wins.
    switch (std::max(modeA, modeB)) {
    case PhysicsMaterialCombine::Average: return (a + b) * 0.5f;
    case PhysicsMaterialCombine::Minimum: return std::min(a, b);
    case PhysicsMaterialCombine::Multiply: return a * b;
    case PhysicsMaterialCombine::Maximum: return std::max(a, b);
    }
    return (a + b) * 0.5f;
}

}  // namespace engine
