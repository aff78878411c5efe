// One frame of a busy level, headless: the first level's thin-pin task with its pimples on the nose, the pin
// held down and circling on the skin beside them, the physics step included. Next to the time it reports
// the heap allocations of a steady-state frame.

#include "LevelBenchSupport.h"

#include <engine/device/Haptics.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

constexpr uint64_t SEED = 20240;

void BM_BusyLevelFrame(benchmark::State& state) {
    bench::CountedPulses pulses;
    bench::ToolLevel level(0, ToolEntity::Tool::ThinSpin);
    if (const std::string failure = level.Prepare(SEED); !failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    const int pulsesBefore = engine::Haptics::TotalCount();
    bench::MeasureFrames(state, [&level] { level.CircleFrame(); });
    // The scan pulses show that the pin really travels over the skin while it is measured.
    state.counters["pulses_per_frame"] =
        benchmark::Counter(static_cast<double>(engine::Haptics::TotalCount() - pulsesBefore),
                           benchmark::Counter::kAvgIterations);
    state.counters["targets"] = static_cast<double>(level.TargetCount());
    if (const std::string failure = level.CheckSteady(); !failure.empty())
        state.SkipWithError(failure.c_str());
}
BENCHMARK(BM_BusyLevelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
