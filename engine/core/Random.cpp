/*
 * Serves all random draws from one shared 64-bit Mersenne Twister, created on first use, so
 * seeding it affects every later caller. It takes no lock, so calls from different threads must
 * not overlap.
 */
#include "engine/core/Random.h"

#include <random>

namespace engine {
namespace {

std::mt19937_64& Generator() {
    static std::mt19937_64 generator{std::random_device{}()};
    return generator;
}

}  // namespace

void Random::Seed(uint64_t seed) { Generator().seed(seed); }

void Random::Reseed() {
    std::random_device device;
    // Widened before the shift, because shifting a 32-bit value by 32 is undefined.
    Generator().seed((uint64_t{device()} << 32) ^ device());
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // The distribution includes both ends, hence the minus one: Range(0, 3) draws 0, 1 or 2.
    std::uniform_int_distribution<int> dist(minInclusive, maxExclusive - 1);
    return dist(Generator());
}

int Random::RangeInclusive(int minInclusive, int maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int> dist(minInclusive, maxInclusive);
    return dist(Generator());
}

float Random::Value() {
    // 24 bits over 2^24 - 1 so that both 0 and 1 can come out, each step equally likely.
    constexpr uint32_t STEPS = (1u << 24) - 1;
    return static_cast<float>(Generator()() & STEPS) / static_cast<float>(STEPS);
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

uint32_t Random::Bits() { return static_cast<uint32_t>(Generator()() >> 32); }

}  // namespace engine
