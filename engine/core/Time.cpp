/*
 * Answers time queries from one shared clock behind a pointer. Installing another State switches
 * getters and setters together, and settings made on one clock do not carry over to the next.
 */
#include "engine/core/Time.h"

#include <algorithm>

namespace engine {
namespace {

Time::State g_defaultClock;
Time::State* g_clock = &g_defaultClock;

}  // namespace

Time::State& Time::Current() { return *g_clock; }
// The pointer is therefore never null, and the accessors use it unchecked. The State is not owned,
// so it must stay alive until another is installed.
void Time::Install(State* state) { g_clock = state ? state : &g_defaultClock; }

float Time::DeltaTime() { return g_clock->deltaTime; }
float Time::UnscaledDeltaTime() { return g_clock->unscaledDeltaTime; }
float Time::GameTime() { return static_cast<float>(g_clock->gameTime); }
double Time::GameTimePrecise() { return g_clock->gameTime; }
float Time::UnscaledTime() { return static_cast<float>(g_clock->unscaledTime); }
double Time::UnscaledTimePrecise() { return g_clock->unscaledTime; }
float Time::TimeScale() { return g_clock->timeScale; }
void Time::SetTimeScale(float scale) { g_clock->timeScale = std::max(scale, 0.0f); }
float Time::FixedDeltaTime() { return g_clock->fixedDeltaTime; }
// The floor keeps the step above zero: 0 or a negative value is stored as 0.0001.
void Time::SetFixedDeltaTime(float step) { g_clock->fixedDeltaTime = std::max(step, 0.0001f); }
float Time::MaximumDeltaTime() { return g_clock->maximumDeltaTime; }
void Time::SetMaximumDeltaTime(float seconds) { g_clock->maximumDeltaTime = std::max(seconds, 0.0001f); }
int64_t Time::FrameCount() { return g_clock->frameCount; }
int Time::TargetFrameRate() { return g_clock->targetFrameRate; }
void Time::SetTargetFrameRate(int fps) { g_clock->targetFrameRate = fps; }

}  // namespace engine
