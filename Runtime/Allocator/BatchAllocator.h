// Gathers many sub-allocations (arrays, and arrays inside them) into one labelled block:
// one allocation and one free instead of many. Each entry names where its address goes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

class BatchAllocator
{
public:
    static constexpr int kMaxEntries = 64;

    BatchAllocator();

    // Reserves count elements. With parentIndex -1, location is the address of the pointer
    // that receives the sub-block; otherwise it is the byte offset of that pointer inside the
    // sub-block of entry parentIndex. Returns the entry's index, or -1 when refused.
    int Allocate(void* location, int parentIndex, size_t elementSize, size_t count, size_t align);
    // Rounds the total up to a whole cache line and aligns the block to one.
    void AlignToCacheLine();
    // One block for everything; every location receives its sub-block. The caller frees the
    // returned block under the same label. Null when the block cannot be had (nothing is written).
    void* Commit(MemLabelId label);

    size_t GetTotalSize() const { return m_TotalSize; }
    size_t GetAlignment() const { return m_Alignment; }

private:
    struct Entry
    {
        uintptr_t location;
        int parentIndex;
        size_t offset;
    };

    size_t m_TotalSize = 0;
    int m_NumEntries = 0;
    size_t m_Alignment = 4;
    bool m_Failed = false;
    Entry m_Entries[kMaxEntries];
};
