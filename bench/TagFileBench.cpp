// Parsing speed of tag-file texts: many short lines, and one very long line. Both should grow linearly.

#include "text/TagFile.h"

#include <engine/core/Log.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string ShortLines(int64_t count) {
    std::string text = "TABLE\n{\n";
    for (int64_t i = 0; i < count; ++i) text += "MB_KEY_" + std::to_string(i) + " \"Some text\" 12 [1 2 3]\n";
    return text + "}\n";
}

// Whole 26-byte chunks are appended until the text reaches the asked size, so it can end up to 28
// bytes over, closing lines included.
std::string LongLine(int64_t bytes) {
    std::string text = "TABLE\n{\nLONG";
    while (static_cast<int64_t>(text.size()) < bytes) text += " word \"quoted text\" (1, 2)";
    return text + "\n}\n";
}

// The caller builds the text once, before timing starts; each iteration then times a fresh
// TagFile's construction, parse and destruction.
void Parse(benchmark::State& state, const std::string& text) {
    engine::Log::SetEnabled(false);
    for (auto _ : state) {
        TagFile file;
        const bool failed = file.LoadFromData(text);
        benchmark::DoNotOptimize(failed);
        benchmark::DoNotOptimize(file.m_root.m_nodes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    // N is whatever the argument counts: lines for ShortLines, bytes for LongLine. The fitted
    // coefficients of the two are therefore not comparable.
    state.SetComplexityN(state.range(0));
    engine::Log::SetEnabled(true);
}

void BM_TagFileShortLines(benchmark::State& state) { Parse(state, ShortLines(state.range(0))); }

void BM_TagFileLongLine(benchmark::State& state) { Parse(state, LongLine(state.range(0))); }

}  // namespace

// Runs 16384, 65536, 262144 and 1048576 lines, plus a round million; the multiplier must be set
// before Range, which uses it.
BENCHMARK(BM_TagFileShortLines)
    ->RangeMultiplier(4)
    ->Range(1 << 14, 1 << 20)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_TagFileLongLine)
    ->RangeMultiplier(4)
    ->Range(1 << 16, 1 << 22)
    ->Arg(10 * 1000 * 1000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
