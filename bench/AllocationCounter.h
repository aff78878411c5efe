#pragma once
// Counts the program's heap allocations through the global operator new while counting is switched on, so a
// benchmark can report how many allocations a steady-state frame makes. Off by default: the other benchmarks
// pay one relaxed load per allocation. A scope counts every thread's allocations, or only those of the thread
// that opened it (the game's main thread, while the GL driver's own threads allocate as they please).

#include <cstdint>

namespace bench {

class AllocationCounter {
public:
    static void Reset();                   // the count goes back to zero
    static uint64_t Count();               // allocations counted since the last reset
    static bool IsCounting();              // an Enable scope is open here
    static void SetTraceLimit(int count);  // prints a backtrace for the next this many counted allocations

    enum class Threads { All, This };  // whose allocations a scope counts

    // Counts allocations for as long as it lives; scopes nest. A This scope must end on its own thread.
    class Enable {
    public:
        explicit Enable(Threads threads = Threads::All);
        ~Enable();
        Enable(const Enable&) = delete;
        Enable& operator=(const Enable&) = delete;

    private:
        Threads m_threads;
    };
};

}  // namespace bench
