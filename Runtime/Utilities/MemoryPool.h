// MemoryPool: a free-list allocator of fixed-size blocks carved from large blocks ("bubbles").
// Blocks are handed out and taken back one at a time; bubbles are freed only with the pool.
// A pool belongs to one thread at a time (or to its owner's lock).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

class MemoryPool
{
public:
    // Blocks are at least 8 bytes; bubbles are rounded up to a multiple of 4096 bytes.
    MemoryPool(MemLabelId label, int blockSize, int bubbleSize, int alignment = 16, bool canGrow = true);
    ~MemoryPool();

    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // A block for size bytes, or null (size above the block size, or no memory).
    void* Allocate(size_t size);
    // Exactly one block.
    void* Allocate();
    // Gives a block back; null is ignored. A pointer that is not a block of this pool is
    // reported and refused: putting it on the free list would hand foreign memory out later.
    void Deallocate(void* block);

    // Frees every bubble; every block handed out becomes invalid.
    void DeallocateAll();

    // Adds the pool to the process-wide pool list (removed again when the pool is destroyed).
    void RegisterInPoolList();

    int GetBlockSize() const { return m_BlockSize; }
    int GetBubbleSize() const { return m_BubbleSize; }
    int GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }
    bool CanGrow() const { return m_CanGrow; }
    // Whether p is the start of a block inside one of this pool's bubbles.
    bool IsBlockOfPool(const void* p) const;

    static size_t GetPoolListSize();

private:
    void AllocNewBubble();

    int m_BlockSize;
    int m_BubbleSize;
    int m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    void* m_HeadOfFreeList;
    bool m_CanGrow;
    bool m_InPoolList;
    int m_Alignment;
    MemLabelId m_Label;
};
