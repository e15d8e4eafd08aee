#include "Runtime/Allocator/RingAllocator.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

static_assert(sizeof(RingAllocator::BlockHeader) == 8);

RingAllocator::RingAllocator(size_t capacity, MemLabelId label) : m_Label(label)
{
    if (capacity > UINT32_MAX - 3)
        capacity = UINT32_MAX - 3;
    m_Capacity = (capacity + 3) & ~size_t(3);
    m_Area = static_cast<char*>(MemAllocAlignedLabeled(m_Capacity, 16, label, kAllocateOptionNone, "", __LINE__));
    if (!m_Area)
        m_Capacity = 0;
}

RingAllocator::~RingAllocator()
{
    MemFreeLabeled(m_Area, m_Label);
}

void RingAllocator::Reclaim()
{
    while (m_Oldest && m_Oldest->released)
    {
        if (m_Oldest == m_Newest)
        {
            m_Oldest = m_Newest = nullptr;
            break;
        }
        m_Oldest = m_Oldest->wrapsNext ? reinterpret_cast<BlockHeader*>(m_Area) : reinterpret_cast<BlockHeader*>(EndOf(m_Oldest));
    }
}

void* RingAllocator::Allocate(size_t size)
{
    Reclaim();
    if (size > m_Capacity)
        return nullptr;
    const size_t needed = (size + 11) & ~size_t(3);
    char* place = nullptr;
    if (!m_Newest)
    {
        if (needed <= m_Capacity)
            place = m_Area;
    }
    else
    {
        char* newestEnd = EndOf(m_Newest);
        char* oldest = reinterpret_cast<char*>(m_Oldest);
        if (reinterpret_cast<char*>(m_Newest) < oldest)
        {
            if (size_t(oldest - newestEnd) >= needed)
                place = newestEnd;
        }
        else if (size_t(m_Area + m_Capacity - newestEnd) >= needed)
            place = newestEnd;
        else if (size_t(oldest - m_Area) >= needed)
            place = m_Area;
    }
    if (!place)
        return nullptr;

    BlockHeader* block = reinterpret_cast<BlockHeader*>(place);
    *block = BlockHeader{kMagic, 0, 0, static_cast<uint32_t>(needed)};
    if (m_Newest)
        m_Newest->wrapsNext = place == m_Area ? 1 : 0;
    else
        m_Oldest = block;
    m_Newest = block;
    return place + sizeof(BlockHeader);
}

void RingAllocator::Release(void* ptr)
{
    if (ptr == nullptr)
        return;
    char* at = static_cast<char*>(ptr) - sizeof(BlockHeader);
    BlockHeader* block = reinterpret_cast<BlockHeader*>(at);
    if (at < m_Area || at + sizeof(BlockHeader) > m_Area + m_Capacity || block->magic != kMagic || block->released)
    {
        ErrorString("RingAllocator: the released pointer is not a live block of the ring.");
        return;
    }
    block->released = 1;
}

bool RingAllocator::IsEmpty()
{
    Reclaim();
    return m_Newest == nullptr;
}
