// Emitting a level's event to its listeners: what a signal costs per emit, and that it allocates nothing
// (the allocations_per_emit counter should read 0).

#include "AllocationCounter.h"
#include "gameplay/LevelEvents.h"

#include <engine/core/Signal.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void BM_EmitLevelEndedToListeners(benchmark::State& state) {
    engine::Signal<const LevelEnded&> ended;
    std::vector<engine::Connection> connections;
    int heard = 0;
    for (int64_t i = 0; i < state.range(0); ++i)
        connections.push_back(ended.Connect([&heard](const LevelEnded& e) { heard += e.isWin ? 1 : 0; }));
    const LevelEnded event{true, true, std::string("Level 12"), std::string("12")};
    bench::AllocationCounter::Reset();
    {
        const bench::AllocationCounter::Enable counting;
        for (auto _ : state) {
            ended.Emit(event);
            benchmark::DoNotOptimize(heard);
        }
    }
    state.counters["allocations_per_emit"] = benchmark::Counter(
        static_cast<double>(bench::AllocationCounter::Count()) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EmitLevelEndedToListeners)->Arg(1)->Arg(8);

}  // namespace
