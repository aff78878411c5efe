#pragma once
// Scene-wide lighting and fog that every renderer uses: the ambient light and the distance fog.
// Each engine starts with the defaults.

#include <engine/math/Math.h>

namespace engine {

enum class FogMode { Linear, Exponential, ExponentialSquared };

class RenderSettings {
public:
    static Color AmbientLight();  // the ambient sky colour
    static void SetAmbientLight(Color c);
    static float AmbientIntensity();
    static void SetAmbientIntensity(float intensity);
    static float ReflectionIntensity();  // 0 to 1
    static void SetReflectionIntensity(float intensity);

    static bool Fog();  // off by default
    static void SetFog(bool on);
    static FogMode GetFogMode();
    static void SetFogMode(FogMode mode);
    static Color FogColor();
    static void SetFogColor(Color c);
    static float FogStartDistance();  // linear fog begins here
    static void SetFogStartDistance(float distance);
    static float FogEndDistance();  // linear fog is full from here on
    static void SetFogEndDistance(float distance);
    static float FogDensity();  // for the exponential modes
    static void SetFogDensity(float density);
    static float FogFactor(float distance);  // 1 = no fog, 0 = only fog colour; 1 while fog is off

    static void Reset();  // back to the defaults
};

}  // namespace engine
