#pragma once
// Layers of scene objects as bit sets, and the registry of their names.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

// A set of the 32 object layers; queries and hit tests take one to choose what they may hit.
struct LayerMask {
    uint32_t value = 0;  // bit i set: layer i is in the set

    static constexpr LayerMask All() { return {0xFFFFFFFFu}; }
    static constexpr LayerMask None() { return {0}; }
    static constexpr LayerMask Of(int layer) {  // one layer; out-of-range layers give the empty set
        return {layer >= 0 && layer < 32 ? (1u << layer) : 0u};
    }
    static LayerMask GetMask(std::initializer_list<std::string_view> names);  // unknown names are skipped

    constexpr bool Contains(int layer) const { return (value & Of(layer).value) != 0; }
    constexpr bool IsEmpty() const { return value == 0; }

    friend constexpr LayerMask operator|(LayerMask a, LayerMask b) { return {a.value | b.value}; }
    friend constexpr LayerMask operator&(LayerMask a, LayerMask b) { return {a.value & b.value}; }
    friend constexpr LayerMask operator^(LayerMask a, LayerMask b) { return {a.value ^ b.value}; }
    friend constexpr LayerMask operator~(LayerMask a) { return {~a.value}; }
    friend constexpr bool operator==(LayerMask a, LayerMask b) = default;
};

// Names of the 32 layers; layer 0 is "Default", the others are unnamed until a scene names them.
class Layers {
public:
    static constexpr int COUNT = 32;
    static constexpr int DEFAULT = 0;

    static int NameToLayer(std::string_view name);     // -1 when no layer has that name
    static const std::string& LayerToName(int layer);  // empty for unnamed or out-of-range layers
    static bool SetName(int index, std::string name);  // false when the index is out of range
    static void ResetNames();                          // back to only "Default", for tests
};

}  // namespace engine
