// The engine's allocation entry points. Every allocation passes (size, alignment, label,
// options, file, line) to the memory manager; the macros fill in the caller's line.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "Runtime/Allocator/MemoryLabels.h"

enum AllocateOptions : int
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1, // the request may fail: null without a report
};

inline constexpr size_t kDefaultMemoryAlignment = 16;

void* MemAllocLabeled(size_t size, MemLabelId label, size_t align, const char* file, int line);
void* MemAllocAlignedLabeled(size_t size, size_t align, MemLabelId label, int options, const char* file, int line);
void* MemAllocZeroedLabeled(size_t count, size_t size, size_t align, MemLabelId label, int options, const char* file, int line);
void* MemReallocLabeled(void* ptr, size_t size, size_t align, MemLabelId label, int options, const char* file, int line);
void MemFreeLabeled(void* ptr, MemLabelId label);
void MemFreeLabeledNoThrow(void* ptr, MemLabelId label) noexcept;

#define DAVOR_MALLOC(label, size) MemAllocLabeled(size, label, kDefaultMemoryAlignment, "", __LINE__)
#define DAVOR_MALLOC_ALIGNED(label, size, align) MemAllocAlignedLabeled(size, align, label, kAllocateOptionNone, "", __LINE__)
#define DAVOR_MALLOC_NULL(label, size) \
    MemAllocAlignedLabeled(size, kDefaultMemoryAlignment, label, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__)
#define DAVOR_CALLOC(label, count, size) \
    MemAllocZeroedLabeled(count, size, kDefaultMemoryAlignment, label, kAllocateOptionNone, "", __LINE__)
#define DAVOR_REALLOC(label, ptr, size) \
    MemReallocLabeled(ptr, size, kDefaultMemoryAlignment, label, kAllocateOptionNone, "", __LINE__)
#define DAVOR_REALLOC_ALIGNED(label, ptr, size, align) \
    MemReallocLabeled(ptr, size, align, label, kAllocateOptionNone, "", __LINE__)
#define DAVOR_FREE(label, ptr) MemFreeLabeled(ptr, label)

// Construct / destroy one object in labelled memory.
#define DAVOR_NEW(type, label) new (DAVOR_MALLOC_ALIGNED(label, sizeof(type), alignof(type) < 16 ? 16 : alignof(type))) type
#define DAVOR_DELETE(ptr, label) DavorDeleteLabeled(ptr, label)

template <typename T>
inline void DavorDeleteLabeled(T* ptr, MemLabelId label)
{
    if (ptr == nullptr)
        return;
    ptr->~T();
    MemFreeLabeled(const_cast<void*>(static_cast<const volatile void*>(ptr)), label);
}
