// Provisional entry points over the C heap until the memory manager is in place.
#include "Runtime/Allocator/MemoryMacros.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace
{
size_t EffectiveAlignment(size_t align)
{
    return ((align - 1) | 15) + 1;
}
}

void* MemAllocAlignedLabeled(size_t size, size_t align, MemLabelId, int, const char*, int)
{
    align = EffectiveAlignment(align);
    if (size == 0)
        size = 1;
    size = (size + align - 1) & ~(align - 1);
    return aligned_alloc(align, size);
}

void* MemAllocLabeled(size_t size, MemLabelId label, size_t align, const char* file, int line)
{
    return MemAllocAlignedLabeled(size, align, label, kAllocateOptionNone, file, line);
}

void* MemAllocZeroedLabeled(size_t count, size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total))
        return nullptr;
    void* p = MemAllocAlignedLabeled(total, align, label, options, file, line);
    if (p)
        memset(p, 0, total);
    return p;
}

void* MemReallocLabeled(void* ptr, size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    if (ptr == nullptr)
        return MemAllocAlignedLabeled(size, align, label, options, file, line);
    if (size == 0)
    {
        free(ptr);
        return nullptr;
    }
    void* p = MemAllocAlignedLabeled(size, align, label, options, file, line);
    if (p == nullptr)
        return nullptr;
    size_t old = malloc_usable_size(ptr);
    memcpy(p, ptr, old < size ? old : size);
    free(ptr);
    return p;
}

void MemFreeLabeled(void* ptr, MemLabelId)
{
    free(ptr);
}

void MemFreeLabeledNoThrow(void* ptr, MemLabelId) noexcept
{
    free(ptr);
}
