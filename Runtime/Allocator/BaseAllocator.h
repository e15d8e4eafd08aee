// The interface behind every memory label: allocate, reallocate, free, ownership test,
// statistics, and the per-thread and per-frame hooks the memory manager drives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"

class NonCopyable
{
protected:
    NonCopyable() = default;
    ~NonCopyable() = default;

public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;
};

class BaseAllocator : public NonCopyable
{
public:
    explicit BaseAllocator(const char* name) : m_Name(name) {}
    virtual ~BaseAllocator() = default;

    virtual void* Allocate(size_t size, size_t align) = 0;
    virtual void* Reallocate(void* ptr, size_t size, size_t align) = 0;
    virtual void Deallocate(void* ptr) = 0;
    virtual bool TryDeallocate(void* ptr);
    virtual bool Contains(const void* ptr) const = 0;
    virtual size_t GetPtrSize(const void* ptr) const = 0;
    virtual bool IsAssigned() const { return true; }
    virtual bool CheckIntegrity() { return true; }

    virtual size_t GetAllocatedMemorySize() const;
    virtual size_t GetReservedMemorySize() const;
    virtual size_t GetPeakAllocatedMemorySize() const;
    virtual size_t GetBookKeepingMemorySize() const;
    virtual uint32_t GetNumberOfAllocations() const;

    virtual void ThreadInitialize(BaseAllocator* allocator) { (void)allocator; }
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool cleanup) { (void)cleanup; }

    const char* GetName() const { return m_Name; }

protected:
    // Reallocation as a new block, a copy of min(old, new) bytes and the old block freed; the
    // old block stays valid when the new one cannot be had. Null ptr allocates.
    void* ReallocateByMoving(void* ptr, size_t size, size_t align);
    void RegisterAllocation(size_t size, size_t bookKeeping, size_t reserved);
    void RegisterDeallocation(size_t size, size_t bookKeeping, size_t reserved);

private:
    const char* m_Name;
    mutable ReadWriteSpinLock m_StatsLock;
    uint32_t m_NumAllocations = 0;
    uint64_t m_AllocatedBytes = 0;
    uint64_t m_ReservedBytes = 0;
    uint64_t m_PeakAllocatedBytes = 0;
    uint64_t m_BookKeepingBytes = 0;
};
