// The system heap, with nothing added: the storage under the engine's own allocators.
#pragma once

#include <cstddef>
#include <cstdlib>

struct LowLevelAllocator
{
    static void* Malloc(size_t size) { return malloc(size); }
    static void* Realloc(void* ptr, size_t size) { return realloc(ptr, size); }
    static void Free(void* ptr) { free(ptr); }
};

// A zero-filled system block of count * size bytes; an overflowing product is reported
// and gives null.
void* MemCallocSystem(size_t count, size_t size);
