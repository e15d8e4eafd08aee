// The page-guarded allocator of debug mode: every block gets its own mapping whose last
// page is a guard page, so that writing past a block's end faults at once.
#pragma once

#include <atomic>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/PointerTracker.h"

class DebugAllocator : public BaseAllocator
{
public:
    // Guard modes: 0 leaves the guard page writable, 1 makes it read-only, 2 inaccessible.
    explicit DebugAllocator(const char* name, int guardMode = 2);

    void* Allocate(size_t size, size_t align) override;
    void* Reallocate(void* ptr, size_t size, size_t align) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;

    int GetGuardMode() const { return m_GuardMode; }
    size_t GetPageSize() const { return m_PageSize; }

    static constexpr uint32_t kMagic = 0x0D09F00D;

private:
    size_t m_PageSize;
    size_t m_Granularity;
    int m_GuardMode;
    mutable Mutex m_Mutex;
    // Ownership is recorded rather than read from the magic, which would mean reading
    // memory in front of pointers that may not be ours.
    PointerTracker m_Tracker;
    std::atomic<uintptr_t> m_NextAddress{0};
};
