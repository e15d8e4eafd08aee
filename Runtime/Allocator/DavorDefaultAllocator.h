// The general-purpose allocator behind most labels: system blocks with an 8-byte header
// (requested size and alignment gap) and a pointer tracker that answers ownership. The system
// calls run outside any lock; each tracker shard has its own.
#pragma once

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/PointerTracker.h"

template <typename LLAlloc>
class DavorDefaultAllocator : public BaseAllocator
{
public:
    explicit DavorDefaultAllocator(const char* name) : BaseAllocator(name) {}

    void* Allocate(size_t size, size_t align) override;
    void* Reallocate(void* ptr, size_t size, size_t align) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;

    // Kept by the tracker's shards rather than under one lock: the allocation path of many
    // threads then shares no lock.
    size_t GetAllocatedMemorySize() const override { return m_Tracker.GetBytes(); }
    size_t GetReservedMemorySize() const override { return m_Tracker.GetBytes() + kOverheadPerAllocation * m_Tracker.GetBlockCount(); }
    size_t GetPeakAllocatedMemorySize() const override { return m_Tracker.GetPeakBytes(); }
    size_t GetBookKeepingMemorySize() const override { return kOverheadPerAllocation * m_Tracker.GetBlockCount() + m_Tracker.GetNodeBytes(); }
    uint32_t GetNumberOfAllocations() const override { return m_Tracker.GetBlockCount(); }

    // Places the header (and the gap before it) in a system block; returns the user block.
    static void* SetUpBlock(void* systemBlock, size_t size, size_t align);
    // The system block a user block was placed in.
    static void* GetSystemBlock(const void* ptr);

    static constexpr size_t kOverheadPerAllocation = 23;

private:
    ShardedPointerTracker m_Tracker;
};

extern template class DavorDefaultAllocator<LowLevelAllocator>;
