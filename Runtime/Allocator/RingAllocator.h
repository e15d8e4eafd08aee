// A ring of variable-sized blocks in one contiguous area: blocks are released in any order
// and their space returns once every older block is released too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

class RingAllocator
{
public:
    RingAllocator(size_t capacity, MemLabelId label);
    ~RingAllocator();
    RingAllocator(const RingAllocator&) = delete;
    RingAllocator& operator=(const RingAllocator&) = delete;

    // Null when nothing fits.
    void* Allocate(size_t size);
    void Release(void* ptr);
    bool IsEmpty();

    size_t GetCapacity() const { return m_Capacity; }
    const char* GetArea() const { return m_Area; }

    struct BlockHeader
    {
        uint16_t magic;
        uint8_t released;
        uint8_t wrapsNext; // the next block starts at the area's beginning
        uint32_t size;     // including this header
    };
    static constexpr uint16_t kMagic = 0xABCD;

private:
    void Reclaim();
    char* EndOf(const BlockHeader* block) const { return const_cast<char*>(reinterpret_cast<const char*>(block)) + block->size; }

    char* m_Area = nullptr;
    size_t m_Capacity = 0;
    MemLabelId m_Label;
    BlockHeader* m_Newest = nullptr;
    BlockHeader* m_Oldest = nullptr;
};
