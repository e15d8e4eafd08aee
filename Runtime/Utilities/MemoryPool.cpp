#include "Runtime/Utilities/MemoryPool.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/RuntimeStatic.h"
#include "Runtime/Utilities/Format.h"

namespace
{
typedef dynamic_array<MemoryPool*> PoolList;
RuntimeStatic<PoolList> s_PoolList(kMemPoolAlloc, 16, nullptr, nullptr, 0);

constexpr int kMinBlockSize = 8;
constexpr int kBubbleGranularity = 4096;
} // namespace

MemoryPool::MemoryPool(MemLabelId label, int blockSize, int bubbleSize, int alignment, bool canGrow)
    : m_Bubbles(label)
    , m_HeadOfFreeList(nullptr)
    , m_CanGrow(canGrow)
    , m_InPoolList(false)
    , m_Alignment(alignment)
    , m_Label(label)
{
    m_BlockSize = blockSize < kMinBlockSize ? kMinBlockSize : blockSize;
    if (bubbleSize < m_BlockSize)
        bubbleSize = m_BlockSize;
    m_BubbleSize = (bubbleSize + kBubbleGranularity - 1) / kBubbleGranularity * kBubbleGranularity;
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
}

MemoryPool::~MemoryPool()
{
    DeallocateAll();
    if (m_InPoolList && s_PoolList)
    {
        PoolList& list = *s_PoolList;
        for (size_t i = 0; i < list.size(); ++i)
        {
            if (list[i] == this)
            {
                list.erase(list.begin() + i);
                break;
            }
        }
    }
}

void MemoryPool::DeallocateAll()
{
    for (void* bubble : m_Bubbles)
        DAVOR_FREE(m_Label, bubble);
    m_Bubbles.clear_dealloc();
    m_HeadOfFreeList = nullptr;
}

void MemoryPool::RegisterInPoolList()
{
    if (m_InPoolList)
        return;
    if (!s_PoolList)
        s_PoolList.Initialize();
    s_PoolList->push_back(this);
    m_InPoolList = true;
}

size_t MemoryPool::GetPoolListSize()
{
    return s_PoolList ? s_PoolList->size() : 0;
}

void MemoryPool::AllocNewBubble()
{
    char* bubble = nullptr;
    if (m_CanGrow)
        bubble = static_cast<char*>(MemAllocAlignedLabeled(static_cast<size_t>(m_BubbleSize), static_cast<size_t>(m_Alignment), m_Label,
                                                             kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    if (bubble != nullptr)
    {
        m_Bubbles.push_back(bubble);
        // Link the blocks in address order; the last one continues with the old free list.
        char* block = bubble;
        for (int i = 0; i < m_BlocksPerBubble - 1; ++i, block += m_BlockSize)
            *reinterpret_cast<void**>(block) = block + m_BlockSize;
        *reinterpret_cast<void**>(block) = m_HeadOfFreeList;
        m_HeadOfFreeList = bubble;
    }
    if (m_HeadOfFreeList == nullptr)
        ErrorString("out of memory!");
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > static_cast<size_t>(m_BlockSize))
    {
        ErrorString(FormatString("requested larger amount than block size! requested: %d, blocksize: %d", static_cast<int>(size), m_BlockSize));
        return nullptr;
    }
    return Allocate();
}

void* MemoryPool::Allocate()
{
    if (m_HeadOfFreeList == nullptr)
        AllocNewBubble();
    void* block = m_HeadOfFreeList;
    if (block != nullptr)
        m_HeadOfFreeList = *static_cast<void**>(block);
    return block;
}

bool MemoryPool::IsBlockOfPool(const void* p) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    const uintptr_t usedBytes = static_cast<uintptr_t>(m_BlocksPerBubble) * static_cast<uintptr_t>(m_BlockSize);
    for (const void* bubble : m_Bubbles)
    {
        const uintptr_t begin = reinterpret_cast<uintptr_t>(bubble);
        if (address >= begin && address < begin + usedBytes)
            return (address - begin) % static_cast<uintptr_t>(m_BlockSize) == 0;
    }
    return false;
}

void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    if (!IsBlockOfPool(block))
    {
        ErrorString("MemoryPool: refusing to free a pointer that is not a block of this pool");
        return;
    }
    // Freeing the block just freed again would link it to itself and hand it out forever.
    if (block == m_HeadOfFreeList)
    {
        ErrorString("MemoryPool: refusing to free a block twice");
        return;
    }
    *static_cast<void**>(block) = m_HeadOfFreeList;
    m_HeadOfFreeList = block;
}
