// Counts every heap request of the process (engine allocators included: they sit on the system
// heap) by standing in for the C allocation functions, so that a benchmark can show that a frame
// allocates nothing. Defines those functions: include it in exactly one file of a benchmark program.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

extern "C"
{
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* ptr, size_t size);
void* __libc_memalign(size_t align, size_t size);
void __libc_free(void* ptr);
}

namespace HeapRequestCounter
{
inline std::atomic<uint64_t> s_Requests{0};
inline void Count()
{
    s_Requests.fetch_add(1, std::memory_order_relaxed);
}
} // namespace HeapRequestCounter

// Heap requests made so far.
inline uint64_t HeapRequestCount()
{
    return HeapRequestCounter::s_Requests.load();
}

extern "C"
{
void* malloc(size_t size)
{
    HeapRequestCounter::Count();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    HeapRequestCounter::Count();
    return __libc_calloc(count, size);
}
void* realloc(void* ptr, size_t size)
{
    HeapRequestCounter::Count();
    return __libc_realloc(ptr, size);
}
void* memalign(size_t align, size_t size)
{
    HeapRequestCounter::Count();
    return __libc_memalign(align, size);
}
void* aligned_alloc(size_t align, size_t size)
{
    HeapRequestCounter::Count();
    return __libc_memalign(align, size);
}
int posix_memalign(void** out, size_t align, size_t size)
{
    HeapRequestCounter::Count();
    void* p = __libc_memalign(align, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}
void free(void* ptr)
{
    __libc_free(ptr);
}
}
