/*
 * Holds one set of lighting and fog values for the whole process and works out how much of a
 * surface's own colour remains at a distance. Getters, setters and the fog calculation all reach
 * the values through Current, which restores the defaults when the engine generation has changed
 * since the last access.
 */
#include "engine/render/RenderSettings.h"

#include "engine/core/Engine.h"

#include <cmath>

namespace engine {

namespace {

struct Settings {
    Color ambientLight{0.212f, 0.227f, 0.259f, 1};
    float ambientIntensity = 1;
    float reflectionIntensity = 1;
    bool fog = false;
    FogMode fogMode = FogMode::ExponentialSquared;
    Color fogColor{0.5f, 0.5f, 0.5f, 1};
    float fogStart = 0;
    float fogEnd = 300;
    float fogDensity = 0.01f;
};

Settings g_settings;
uint64_t g_generation = 0;

// The settings belong to the running engine: a new engine starts from the defaults.
Settings& Current() {
    const Engine* engine = Engine::Current();
    const uint64_t generation = engine ? engine->Generation() : 0;
    // The reset is lazy: it happens at the first access under another generation, not when the
    // engine starts. Without an engine the generation counts as 0, so values set then are dropped
    // once an engine with another generation is current.
    if (generation != g_generation) {
        g_generation = generation;
        g_settings = Settings{};
    }
    return g_settings;
}

}  // namespace

Color RenderSettings::AmbientLight() { return Current().ambientLight; }
void RenderSettings::SetAmbientLight(Color c) { Current().ambientLight = c; }
float RenderSettings::AmbientIntensity() { return Current().ambientIntensity; }
void RenderSettings::SetAmbientIntensity(float intensity) {
    // fmax returns its other argument when one is NaN, so NaN ends up as 0 just as a negative
    // value does.
    Current().ambientIntensity = std::fmax(intensity, 0.0f);
}
float RenderSettings::ReflectionIntensity() { return Current().reflectionIntensity; }
void RenderSettings::SetReflectionIntensity(float intensity) {
    Current().reflectionIntensity = math::Clamp01(intensity);
}

bool RenderSettings::Fog() { return Current().fog; }
void RenderSettings::SetFog(bool on) { Current().fog = on; }
FogMode RenderSettings::GetFogMode() { return Current().fogMode; }
void RenderSettings::SetFogMode(FogMode mode) { Current().fogMode = mode; }
Color RenderSettings::FogColor() { return Current().fogColor; }
void RenderSettings::SetFogColor(Color c) { Current().fogColor = c; }
float RenderSettings::FogStartDistance() { return Current().fogStart; }
void RenderSettings::SetFogStartDistance(float distance) { Current().fogStart = distance; }
float RenderSettings::FogEndDistance() { return Current().fogEnd; }
void RenderSettings::SetFogEndDistance(float distance) { Current().fogEnd = distance; }
float RenderSettings::FogDensity() { return Current().fogDensity; }
void RenderSettings::SetFogDensity(float density) { Current().fogDensity = std::fmax(density, 0.0f); }

float RenderSettings::FogFactor(float distance) {
    const Settings& s = Current();
    if (!s.fog) return 1;
    switch (s.fogMode) {
    case FogMode::Linear:
        // Start and end at the same distance make a hard edge rather than a division by zero.
        if (s.fogEnd == s.fogStart) return distance < s.fogStart ? 1.0f : 0.0f;
        // With start 0 and end 300, a distance of 75 gives (300 - 75) / 300 = 0.75.
        return math::Clamp01((s.fogEnd - distance) / (s.fogEnd - s.fogStart));
    case FogMode::Exponential: return math::Clamp01(std::exp(-s.fogDensity * distance));
    case FogMode::ExponentialSquared: {
        const float x = s.fogDensity * distance;
        // Squaring keeps near distances clearer: at density 0.01 and distance 50, x is 0.5 and the
        // factor about 0.78, where the plain exponential gives about 0.61.
        return math::Clamp01(std::exp(-x * x));
    }
    }
    return 1;
}

void RenderSettings::Reset() { Current() = Settings{}; }

}  // namespace engine
