// IndexAllocator: hands out dense slot indices and keeps, for every slot, bits in registered
// bit sets and values in registered per-index arrays (owned by the allocator, pointed to by the
// owner). Freed indices are reused after a configurable delay so that a just-released slot is
// not handed out again while other threads may still look at it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/dynamic_array.h"

class IndexAllocator
{
public:
    explicit IndexAllocator(uint32_t reuseDelay = 0);
    ~IndexAllocator() { Destroy(); }

    IndexAllocator(const IndexAllocator&) = delete;
    IndexAllocator& operator=(const IndexAllocator&) = delete;

    // Releases the free list and both registrations (and the words and arrays they own).
    void Destroy();
    // Forgets every index: free list emptied, read position and count 0. Capacity and the
    // registrations stay.
    void Reset();

    uint32_t Allocate();
    // An index that is not handed out (never, or already freed) is reported and refused: a
    // second free would hand the same slot to two owners.
    bool Free(uint32_t index);
    bool IsAllocated(uint32_t index) const;

    // A bit set whose words the allocator keeps sized to its capacity. counter null counts set
    // bits into the allocator's live count; otherwise into the owner's counter.
    void RegisterBitSet(uint32_t** words, uint32_t* counter, bool valueForNewIndices);
    void UnregisterBitSet(uint32_t** words);

    // A per-index array of elementSize-byte elements; the allocator writes valueForNew into a
    // newly handed-out element and valueWhenFreed into a freed one.
    void RegisterArray(size_t elementSize, void** data, const void* valueForNew, const void* valueWhenFreed);
    void UnregisterArray(void** data);

    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetCount() const { return m_Count; }
    uint32_t GetLiveCount() const { return m_LiveCount; }
    uint32_t GetReuseDelay() const { return m_ReuseDelay; }
    size_t GetPendingFreeCount() const { return m_FreeList.size() - m_ReadPosition; }

    // Sets count 32-bit values to -1.
    static void FillWithMinusOne(uint32_t* values, size_t count);

private:
    struct BitSetRecord
    {
        uint32_t** words;
        uint32_t* counter;
        bool valueForNew;
    };
    struct ArrayRecord
    {
        size_t elementSize;
        void** data;
        uint8_t* values; // valueForNew then valueWhenFreed, elementSize bytes each
    };

    void Grow();
    void ApplyNewIndex(uint32_t index);

    uint32_t m_Capacity;
    uint32_t m_Count;
    uint32_t m_LiveCount;
    uint32_t m_ReuseDelay;
    uint32_t m_ReadPosition;
    dynamic_array<uint32_t> m_FreeList;
    dynamic_array<uint32_t> m_Allocated; // one bit per index handed out and not freed
    dynamic_array<BitSetRecord> m_BitSets;
    dynamic_array<ArrayRecord> m_Arrays;
};
