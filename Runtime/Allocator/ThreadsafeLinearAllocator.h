// Job temporaries (TempJobAlloc, TempBackgroundJobAlloc): blocks bumped out of large
// chunks with atomic adds, a chunk reused once all its blocks are freed, overflow to
// TempOverflow when full, and a frame count that spots blocks kept for four frames.
#pragma once

#include <atomic>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/PointerTracker.h"

class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    ThreadsafeLinearAllocator(size_t blockSize, int maxBlocks, bool warnOnOldBlocks, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, size_t align) override;
    void* Reallocate(void* ptr, size_t size, size_t align) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override
    {
        Deallocate(ptr);
        return true;
    }
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;

    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override { return 0; }
    size_t GetBookKeepingMemorySize() const override { return 0; }
    uint32_t GetNumberOfAllocations() const override { return 0; }

    void FrameMaintenance(bool cleanup) override;

    int GetCurrentBlockIndex() const { return m_CurrentBlock.load(); }
    int GetBlockCount() const { return m_BlockCount.load(); }
    int GetOverflowCount() const { return m_OverflowCount.load(); }

    static constexpr uint64_t kMagic = 0xD06F00D;
    static constexpr uint64_t kFreedMagic = 0xDCDCDCD;

protected:
    // Where full requests go; through the memory manager under TempOverflow.
    virtual void* OverflowAllocate(size_t size);
    virtual void OverflowDeallocate(void* ptr);

private:
    struct Block
    {
        char* memory;
        std::atomic<uint32_t> used;
        std::atomic<uint32_t> useCount;
    };

    bool AddBlock();
    bool ResetBlock(int index);
    void* PlaceBlock(char* reservedStart, size_t size, size_t align, int blockIndex, bool overflow);

    size_t m_BlockSize;
    int m_MaxBlocks;
    Block* m_Blocks;
    std::atomic<int> m_BlockCount{0};
    std::atomic<int> m_CurrentBlock{-1};
    Mutex m_Mutex;
    std::atomic<uint32_t> m_FrameIndex{0};
    // Written by every allocation: kept off the line of the read-mostly fields above.
    alignas(64) std::atomic<int32_t> m_FrameCounts[4] = {};
    alignas(64) std::atomic<int> m_OverflowCount{0};
    // Live overflow blocks, by their user address: a block inside another allocator's block
    // cannot be recognised by that allocator, and a stale pointer must not be freed twice.
    mutable Mutex m_OverflowMutex;
    PointerTracker m_OverflowBlocks;
    bool m_WarnOnOldBlocks;
};
