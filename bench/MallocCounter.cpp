// The benchmark program's replacement of the C allocation functions: each one notes the call and hands it
// to glibc's own allocator, whose free releases every block, so free itself is not replaced.

#include "MallocCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* memory, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_total{0};
thread_local uint64_t t_count = 0;  // plain static TLS: reading it never allocates

inline void Note() {
    if (!g_counting.load(std::memory_order_relaxed)) return;
    g_total.fetch_add(1, std::memory_order_relaxed);
    ++t_count;
}

}  // namespace

namespace bench {

void MallocCounter::SetCounting(bool on) { g_counting.store(on, std::memory_order_relaxed); }

void MallocCounter::Reset() {
    g_total.store(0, std::memory_order_relaxed);
    t_count = 0;
}

uint64_t MallocCounter::Total() { return g_total.load(std::memory_order_relaxed); }

uint64_t MallocCounter::ThisThread() { return t_count; }

}  // namespace bench

extern "C" {

void* malloc(size_t size) noexcept {
    Note();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept {
    Note();
    return __libc_calloc(count, size);
}

void* realloc(void* memory, size_t size) noexcept {
    Note();
    return __libc_realloc(memory, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    Note();
    void* memory = __libc_memalign(alignment, size);
    if (!memory) return ENOMEM;
    *out = memory;
    return 0;
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
    Note();
    return __libc_memalign(alignment, size);
}

void* memalign(size_t alignment, size_t size) noexcept {
    Note();
    return __libc_memalign(alignment, size);
}

}  // extern "C"
