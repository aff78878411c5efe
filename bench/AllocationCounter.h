#pragma once
// Counts the program's heap allocations through the global operator new while counting is switched on, so a
// benchmark can report how many allocations a steady-state frame makes. Off by default: the other benchmarks
// pay one relaxed load per allocation.

#include <cstdint>

namespace bench {

class AllocationCounter {
public:
    static void Reset();                   // the count goes back to zero
    static uint64_t Count();               // allocations counted since the last reset
    static bool IsCounting();              // an Enable scope is open
    static void SetTraceLimit(int count);  // prints a backtrace for the next this many counted allocations

    // Counts allocations for as long as it lives; scopes nest.
    class Enable {
    public:
        Enable();
        ~Enable();
        Enable(const Enable&) = delete;
        Enable& operator=(const Enable&) = delete;
    };
};

}  // namespace bench
