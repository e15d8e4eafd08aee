// One thread's TempAlloc memory: a single block used as a stack. Blocks are freed in any
// order, but space returns only from the top; what does not fit goes to a fallback label.
#pragma once

#include <atomic>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryLabels.h"

class StackAllocator : public BaseAllocator
{
public:
    StackAllocator(size_t size, MemLabelId fallbackLabel, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, size_t align) override;
    void* Reallocate(void* ptr, size_t size, size_t align) override;
    void Deallocate(void* ptr) override { TryDeallocate(ptr); }
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    void FrameMaintenance(bool cleanup) override;

    // Written by the owning thread only, read by reports from any thread: single-writer
    // atomics need no lock.
    size_t GetAllocatedMemorySize() const override { return m_Allocated.load(std::memory_order_relaxed); }
    size_t GetReservedMemorySize() const override { return m_Reserved.load(std::memory_order_relaxed); }
    size_t GetPeakAllocatedMemorySize() const override { return m_Peak.load(std::memory_order_relaxed); }
    size_t GetBookKeepingMemorySize() const override { return m_BookKeeping.load(std::memory_order_relaxed); }
    uint32_t GetNumberOfAllocations() const override { return m_Count.load(std::memory_order_relaxed); }

    void FreeAllAllocations();

    bool IsEmpty() const { return m_LastBlock == nullptr; }
    // The address where the next block's header space begins.
    const char* GetTop() const;
    const char* GetBlockStart() const { return m_Block; }
    size_t GetBlockSize() const { return m_BlockSize; }
    MemLabelId GetFallbackLabel() const { return m_FallbackLabel; }

    static constexpr size_t kHeaderSize = 16;

private:
    bool InBlock(const void* ptr) const { return ptr >= m_Block && ptr < m_Block + m_BlockSize; }
    BaseAllocator* GetFallbackAllocator() const;
    void MarkFreed(char* ptr);
    void CountBlock(size_t size, bool add);

    char* m_Block = nullptr;
    size_t m_BlockSize = 0;
    size_t m_ConfiguredSize = 0;
    MemLabelId m_FallbackLabel;
    char* m_LastBlock = nullptr;

    std::atomic<uint64_t> m_Allocated{0};
    std::atomic<uint64_t> m_Reserved{0};
    std::atomic<uint64_t> m_Peak{0};
    std::atomic<uint64_t> m_BookKeeping{0};
    std::atomic<uint32_t> m_Count{0};
};
