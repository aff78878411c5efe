// The place of a level in the whole sequence, as the level map asks for it once per node: it must cost the
// same on the first map as on the last map a stored id can be read as, and at the end of int. The walk over
// every earlier map it replaces is measured beside it for scale.

#include "gameplay/Randomizer.h"

#include <benchmark/benchmark.h>

#include <climits>

namespace {

void BM_LevelPlaceOfMap(benchmark::State& state) {
    const int map = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(Randomizer::GetLevelIndex(map, 0));
}
BENCHMARK(BM_LevelPlaceOfMap)->Arg(0)->Arg(2000)->Arg(1000000)->Arg(INT_MAX);

void BM_WalkOverEarlierMaps(benchmark::State& state) {
    const int map = static_cast<int>(state.range(0));
    for (auto _ : state) {
        long long position = 1;
        for (int m = 0; m < map; ++m) position += Randomizer::GetLevelNumber(m);
        benchmark::DoNotOptimize(position);
    }
}
BENCHMARK(BM_WalkOverEarlierMaps)->Arg(2000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
