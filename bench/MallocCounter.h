#pragma once
// Counts calls to malloc, calloc, realloc and the aligned forms in every thread while counting is on, so a
// benchmark can report allocations made by libraries that never call operator new (FFmpeg's av_malloc, for
// one) and tell the main thread's from a worker's. Off by default: other benchmarks pay one relaxed load.

#include <cstdint>

namespace bench {

class MallocCounter {
public:
    static void SetCounting(bool on);
    static void Reset();           // the total and the calling thread's count go back to zero
    static uint64_t Total();       // in every thread since the last reset
    static uint64_t ThisThread();  // in the calling thread since its last reset
};

}  // namespace bench
