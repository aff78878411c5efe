// The benchmark program's one replacement of the global operator new and delete, in every standard form:
// plain, array, nothrow, aligned and sized. Memory comes from malloc and posix_memalign and goes back through
// free, so memory from any form may be released by any matching delete.

#include "AllocationCounter.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <new>
#include <unistd.h>

namespace {

std::atomic<int> g_counting{0};   // open scopes that count every thread
thread_local int t_counting = 0;  // open scopes of this thread that count only it
std::atomic<uint64_t> g_count{0};
std::atomic<int> g_traceLeft{0};
thread_local bool t_tracing = false;  // a backtrace in progress: its own allocations are not traced again

constexpr int TRACE_DEPTH = 40;

// Prints where one counted allocation came from, straight to the error stream without allocating.
void Trace(std::size_t size) {
    if (t_tracing) return;
    if (g_traceLeft.fetch_sub(1, std::memory_order_relaxed) <= 0) {
        g_traceLeft.store(0, std::memory_order_relaxed);
        return;
    }
    t_tracing = true;
    char line[64];
    const int length = std::snprintf(line, sizeof line, "allocation of %zu bytes:\n", size);
    if (length > 0) (void)!write(STDERR_FILENO, line, static_cast<size_t>(length));
    void* frames[TRACE_DEPTH];
    const int depth = backtrace(frames, TRACE_DEPTH);
    backtrace_symbols_fd(frames, depth, STDERR_FILENO);
    t_tracing = false;
}

void Note(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed) <= 0 && t_counting <= 0) return;
    g_count.fetch_add(1, std::memory_order_relaxed);
    if (g_traceLeft.load(std::memory_order_relaxed) > 0) Trace(size);
}

// Null only when memory is out and no new-handler is installed; a handler may free memory or throw.
void* Allocate(std::size_t size) {
    Note(size);
    if (size == 0) size = 1;  // every allocation is a distinct non-null pointer
    for (;;) {
        if (void* memory = std::malloc(size)) return memory;
        std::new_handler handler = std::get_new_handler();
        if (!handler) return nullptr;
        handler();
    }
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    Note(size);
    if (size == 0) size = 1;
    std::size_t align = static_cast<std::size_t>(alignment);
    if (align < sizeof(void*)) align = sizeof(void*);  // the least that posix_memalign accepts
    for (;;) {
        void* memory = nullptr;
        if (posix_memalign(&memory, align, size) == 0) return memory;
        std::new_handler handler = std::get_new_handler();
        if (!handler) return nullptr;
        handler();
    }
}

void* AllocateOrThrow(std::size_t size) {
    if (void* memory = Allocate(size)) return memory;
    throw std::bad_alloc();
}

void* AllocateAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
    if (void* memory = AllocateAligned(size, alignment)) return memory;
    throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}

void* AllocateAlignedOrNull(std::size_t size, std::align_val_t alignment) noexcept {
    try {
        return AllocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

namespace bench {

void AllocationCounter::Reset() { g_count.store(0, std::memory_order_relaxed); }

uint64_t AllocationCounter::Count() { return g_count.load(std::memory_order_relaxed); }

bool AllocationCounter::IsCounting() {
    return g_counting.load(std::memory_order_relaxed) > 0 || t_counting > 0;
}

void AllocationCounter::SetTraceLimit(int count) {
    if (count > 0) {
        // The first backtrace loads the unwinder, which allocates; do it now rather than inside a count.
        void* frames[2];
        backtrace(frames, 2);
    }
    g_traceLeft.store(count > 0 ? count : 0, std::memory_order_relaxed);
}

AllocationCounter::Enable::Enable(Threads threads) : m_threads(threads) {
    if (m_threads == Threads::This)
        ++t_counting;
    else
        g_counting.fetch_add(1, std::memory_order_relaxed);
}

AllocationCounter::Enable::~Enable() {
    if (m_threads == Threads::This)
        --t_counting;
    else
        g_counting.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace bench

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return AllocateAlignedOrThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return AllocateAlignedOrThrow(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAlignedOrNull(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAlignedOrNull(size, alignment);
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
