#pragma once
// The one process-wide random source. Unseeded (from the system) unless a seed is given.

#include <cstdint>

namespace engine {

class Random {
public:
    static void Seed(uint64_t seed);                                // makes every later draw repeatable
    static void Reseed();                                           // back to an unrepeatable system seed
    static int Range(int minInclusive, int maxExclusive);           // [min, max); gives min when max <= min
    static float Range(float minInclusive, float maxInclusive);     // [min, max], both ends possible
    static int RangeInclusive(int minInclusive, int maxInclusive);  // [min, max]; gives min when max <= min
    static float Value();    // uniform float in [0, 1], both ends possible
    static uint32_t Bits();  // 32 uniform random bits
};

}  // namespace engine
