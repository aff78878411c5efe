#pragma once
// Frame time as the game sees it. Values are set by the engine at the start of every frame.

#include <cstdint>

namespace engine {

class Time {
public:
    static float DeltaTime();               // scaled duration of this frame, seconds
    static float UnscaledDeltaTime();       // real duration of this frame, seconds, ignoring the time scale
    static float GameTime();                // scaled seconds since the engine started
    static double GameTimePrecise();        // the same in double precision, for timers that must not drift
    static float UnscaledTime();            // real seconds since the engine started
    static double UnscaledTimePrecise();    // the same in double precision
    static float TimeScale();               // 1 = normal speed, 0 = paused
    static void SetTimeScale(float scale);  // negative values are taken as 0
    static float FixedDeltaTime();          // the physics step, seconds
    static void SetFixedDeltaTime(float step);
    static float MaximumDeltaTime();  // a longer real frame is clamped to this before scaling
    static void SetMaximumDeltaTime(float seconds);
    static int64_t FrameCount();   // frames started since the engine started; 0 before the first frame
    static int TargetFrameRate();  // the frame rate the windowed loop paces itself to
    static void SetTargetFrameRate(int fps);

    struct State {  // the engine's clock; one per engine, reachable through Time
        double gameTime = 0, unscaledTime = 0;
        float deltaTime = 0, unscaledDeltaTime = 0;
        float timeScale = 1, fixedDeltaTime = 0.02f, maximumDeltaTime = 1.0f / 3.0f;
        int64_t frameCount = 0;
        int targetFrameRate = 60;
    };
    static State& Current();            // the running engine's clock (a default one when none runs)
    static void Install(State* state);  // used by the engine; nullptr restores the default clock
};

}  // namespace engine
