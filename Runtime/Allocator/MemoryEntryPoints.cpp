// The engine's allocation entry points and the global operator new/delete, all routed
// through the memory manager.
#include "Runtime/Allocator/MemoryMacros.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryManager.h"

void* MemAllocLabeled(size_t size, MemLabelId label, size_t align, const char* file, int line)
{
    return MemoryManagerInstance().Allocate(size, align, label, kAllocateOptionNone, file, line);
}

void* MemAllocAlignedLabeled(size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    return MemoryManagerInstance().Allocate(size, align, label, options, file, line);
}

void* MemAllocZeroedLabeled(size_t count, size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    // An overflowing product is passed on as a size no allocator can serve, which reports
    // the overflow and gives null.
    size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total))
        total = SIZE_MAX;
    void* ptr = MemoryManagerInstance().Allocate(total, align, label, options, file, line);
    if (ptr)
        memset(ptr, 0, total);
    return ptr;
}

void* MemReallocLabeled(void* ptr, size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    return MemoryManagerInstance().Reallocate(ptr, size, align, label, options, file, line);
}

void MemFreeLabeled(void* ptr, MemLabelId label)
{
    MemoryManagerInstance().Deallocate(ptr, label);
}

void MemFreeLabeledNoThrow(void* ptr, MemLabelId label) noexcept
{
    MemoryManagerInstance().Deallocate(ptr, label);
}

#if !defined(DAVOR_KEEP_SYSTEM_NEW_DELETE)

// Out of memory gives null after the report: the engine does not throw.
void* operator new(size_t size)
{
    return MemoryManagerInstance().Allocate(size ? size : 4, 16, kMemNewDelete, kAllocateOptionNone, "Overloaded New", 0);
}
void* operator new[](size_t size)
{
    return MemoryManagerInstance().Allocate(size ? size : 4, 16, kMemNewDelete, kAllocateOptionNone, "Overloaded New[]", 0);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return MemoryManagerInstance().Allocate(size, 16, kMemNewDelete, kAllocateOptionNone, "Overloaded New", 0);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return MemoryManagerInstance().Allocate(size, 16, kMemNewDelete, kAllocateOptionNone, "Overloaded New[]", 0);
}
void* operator new(size_t size, std::align_val_t align)
{
    return MemoryManagerInstance().Allocate(size ? size : 4, static_cast<size_t>(align), kMemNewDelete, kAllocateOptionNone, "Overloaded New", 0);
}
void* operator new[](size_t size, std::align_val_t align)
{
    return MemoryManagerInstance().Allocate(size ? size : 4, static_cast<size_t>(align), kMemNewDelete, kAllocateOptionNone, "Overloaded New[]", 0);
}
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return MemoryManagerInstance().Allocate(size, static_cast<size_t>(align), kMemNewDelete, kAllocateOptionNone, "Overloaded New", 0);
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return MemoryManagerInstance().Allocate(size, static_cast<size_t>(align), kMemNewDelete, kAllocateOptionNone, "Overloaded New[]", 0);
}

void operator delete(void* ptr) noexcept { MemoryManagerInstance().Deallocate(ptr, kMemNewDelete); }
void operator delete[](void* ptr) noexcept { MemoryManagerInstance().Deallocate(ptr, kMemNewDelete); }
void operator delete(void* ptr, size_t) noexcept { MemoryManagerInstance().Deallocate(ptr, kMemNewDelete); }
void operator delete[](void* ptr, size_t) noexcept { MemoryManagerInstance().Deallocate(ptr, kMemNewDelete); }
void operator delete(void* ptr, const std::nothrow_t&) noexcept { MemoryManagerInstance().Deallocate(ptr, kMemNewDelete); }
void operator delete[](void* ptr, const std::nothrow_t&) noexcept { MemoryManagerInstance().Deallocate(ptr, kMemNewDelete); }
void operator delete(void* ptr, std::align_val_t) noexcept { MemoryManagerInstance().Deallocate(ptr, kMemNewDelete); }
void operator delete[](void* ptr, std::align_val_t) noexcept { MemoryManagerInstance().Deallocate(ptr, kMemNewDelete); }
void operator delete(void* ptr, size_t, std::align_val_t) noexcept { MemoryManagerInstance().Deallocate(ptr, kMemNewDelete); }
void operator delete[](void* ptr, size_t, std::align_val_t) noexcept { MemoryManagerInstance().Deallocate(ptr, kMemNewDelete); }
void operator delete(void* ptr, std::align_val_t, const std::nothrow_t&) noexcept { MemoryManagerInstance().Deallocate(ptr, kMemNewDelete); }
void operator delete[](void* ptr, std::align_val_t, const std::nothrow_t&) noexcept { MemoryManagerInstance().Deallocate(ptr, kMemNewDelete); }

#endif
