#include "Runtime/Utilities/IndexAllocator.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/BitArray.h"

namespace
{
constexpr size_t kStorageAlignment = 16;

void* ReallocateStorage(void* data, size_t bytes)
{
    if (bytes == 0)
    {
        DAVOR_FREE(kMemDefault, data);
        return nullptr;
    }
    return data ? DAVOR_REALLOC_ALIGNED(kMemDefault, data, bytes, kStorageAlignment)
                : DAVOR_MALLOC_ALIGNED(kMemDefault, bytes, kStorageAlignment);
}
} // namespace

IndexAllocator::IndexAllocator(uint32_t reuseDelay)
    : m_Capacity(0)
    , m_Count(0)
    , m_LiveCount(0)
    , m_ReuseDelay(reuseDelay)
    , m_ReadPosition(0)
    , m_FreeList(kMemDynamicArray)
    , m_Allocated(kMemDynamicArray)
    , m_BitSets(kMemDynamicArray)
    , m_Arrays(kMemDynamicArray)
{
}

void IndexAllocator::Destroy()
{
    while (!m_BitSets.empty())
        UnregisterBitSet(m_BitSets.back().words);
    while (!m_Arrays.empty())
        UnregisterArray(m_Arrays.back().data);
    m_FreeList.clear_dealloc();
    m_Allocated.clear_dealloc();
    m_BitSets.clear_dealloc();
    m_Arrays.clear_dealloc();
    m_ReadPosition = 0;
}

void IndexAllocator::Reset()
{
    m_FreeList.clear();
    m_ReadPosition = 0;
    m_Count = 0;
    ClearBitArray(m_Allocated.data(), m_Allocated.size() * 32);
}

void IndexAllocator::FillWithMinusOne(uint32_t* values, size_t count)
{
    memset(values, 0xFF, count * sizeof(uint32_t));
}

void IndexAllocator::Grow()
{
    const uint32_t oldCapacity = m_Capacity;
    m_Capacity = m_Capacity == 0 ? 1 : m_Capacity * 2;

    const size_t oldWords = GetBitArrayWordCount(oldCapacity);
    const size_t newWords = GetBitArrayWordCount(m_Capacity);
    if (newWords != oldWords)
    {
        m_Allocated.resize_initialized(newWords, 0u);
        for (BitSetRecord& set : m_BitSets)
        {
            uint32_t* words = static_cast<uint32_t*>(ReallocateStorage(*set.words, newWords * sizeof(uint32_t)));
            // Bits of indices not yet handed out read as clear for word-wise users.
            memset(words + oldWords, 0, (newWords - oldWords) * sizeof(uint32_t));
            *set.words = words;
        }
    }
    for (ArrayRecord& array : m_Arrays)
        *array.data = ReallocateStorage(*array.data, static_cast<size_t>(m_Capacity) * array.elementSize);
}

void IndexAllocator::ApplyNewIndex(uint32_t index)
{
    for (BitSetRecord& set : m_BitSets)
    {
        uint32_t* counter = set.counter ? set.counter : &m_LiveCount;
        if (set.valueForNew)
        {
            if (!IsBitSet(*set.words, index))
                ++*counter;
            SetBit(*set.words, index);
        }
        else
        {
            if (IsBitSet(*set.words, index))
                --*counter;
            ClearBit(*set.words, index);
        }
    }
    for (ArrayRecord& array : m_Arrays)
        memcpy(static_cast<uint8_t*>(*array.data) + static_cast<size_t>(index) * array.elementSize, array.values, array.elementSize);
}

uint32_t IndexAllocator::Allocate()
{
    uint32_t index;
    const uint32_t pending = static_cast<uint32_t>(m_FreeList.size()) - m_ReadPosition;
    if (pending > m_ReuseDelay)
    {
        if (m_ReuseDelay == 0)
        {
            index = m_FreeList.back();
            m_FreeList.pop_back();
        }
        else
        {
            index = m_FreeList[m_ReadPosition++];
            const uint32_t remaining = static_cast<uint32_t>(m_FreeList.size()) - m_ReadPosition;
            if (m_ReadPosition >= (m_ReuseDelay > remaining ? m_ReuseDelay : remaining))
            {
                m_FreeList.erase(m_FreeList.begin(), m_FreeList.begin() + m_ReadPosition);
                m_ReadPosition = 0;
            }
        }
    }
    else
    {
        index = m_Count;
        if (m_Count == m_Capacity)
            Grow();
        ++m_Count;
    }
    SetBit(m_Allocated.data(), index);
    ApplyNewIndex(index);
    return index;
}

bool IndexAllocator::Free(uint32_t index)
{
    if (!IsAllocated(index))
    {
        ErrorString("IndexAllocator: freeing an index that is not allocated");
        return false;
    }
    ClearBit(m_Allocated.data(), index);
    for (BitSetRecord& set : m_BitSets)
    {
        if (IsBitSet(*set.words, index))
        {
            uint32_t* counter = set.counter ? set.counter : &m_LiveCount;
            --*counter;
            ClearBit(*set.words, index);
        }
    }
    for (ArrayRecord& array : m_Arrays)
        memcpy(static_cast<uint8_t*>(*array.data) + static_cast<size_t>(index) * array.elementSize, array.values + array.elementSize,
               array.elementSize);
    m_FreeList.push_back(index);
    return true;
}

bool IndexAllocator::IsAllocated(uint32_t index) const
{
    return index < m_Count && IsBitSet(m_Allocated.data(), index);
}

void IndexAllocator::RegisterBitSet(uint32_t** words, uint32_t* counter, bool valueForNewIndices)
{
    const size_t wordCount = GetBitArrayWordCount(m_Capacity);
    *words = static_cast<uint32_t*>(ReallocateStorage(nullptr, wordCount * sizeof(uint32_t)));
    if (wordCount > 0)
        ClearBitArray(*words, m_Capacity);
    m_BitSets.push_back(BitSetRecord{words, counter, valueForNewIndices});
}

void IndexAllocator::UnregisterBitSet(uint32_t** words)
{
    for (size_t i = 0; i < m_BitSets.size(); ++i)
    {
        if (m_BitSets[i].words != words)
            continue;
        DAVOR_FREE(kMemDefault, *words);
        *words = nullptr;
        m_BitSets[i] = m_BitSets.back();
        m_BitSets.pop_back();
        return;
    }
}

void IndexAllocator::RegisterArray(size_t elementSize, void** data, const void* valueForNew, const void* valueWhenFreed)
{
    ArrayRecord record;
    record.elementSize = elementSize;
    record.data = data;
    record.values = static_cast<uint8_t*>(DAVOR_MALLOC(kMemDynamicArray, elementSize * 2 > 0 ? elementSize * 2 : 1));
    if (elementSize > 0)
    {
        memcpy(record.values, valueForNew, elementSize);
        memcpy(record.values + elementSize, valueWhenFreed, elementSize);
    }
    *data = ReallocateStorage(nullptr, static_cast<size_t>(m_Capacity) * elementSize);
    // Slots that exist already read as freed until they are handed out again.
    for (uint32_t i = 0; i < m_Capacity; ++i)
        memcpy(static_cast<uint8_t*>(*data) + static_cast<size_t>(i) * elementSize, record.values + elementSize, elementSize);
    m_Arrays.push_back(record);
}

void IndexAllocator::UnregisterArray(void** data)
{
    for (size_t i = 0; i < m_Arrays.size(); ++i)
    {
        if (m_Arrays[i].data != data)
            continue;
        DAVOR_FREE(kMemDefault, *data);
        *data = nullptr;
        DAVOR_FREE(kMemDynamicArray, m_Arrays[i].values);
        m_Arrays[i] = m_Arrays.back();
        m_Arrays.pop_back();
        return;
    }
}
