#include "Runtime/Allocator/BaseAllocator.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"

bool BaseAllocator::TryDeallocate(void* ptr)
{
    if (!Contains(ptr))
        return false;
    Deallocate(ptr);
    return true;
}

void* BaseAllocator::ReallocateByMoving(void* ptr, size_t size, size_t align)
{
    if (ptr == nullptr)
        return Allocate(size, align);
    if (!Contains(ptr))
    {
        ErrorString("Reallocate of a block that does not belong to this allocator.");
        return nullptr;
    }
    void* moved = Allocate(size, align);
    if (!moved)
        return nullptr;
    size_t oldSize = GetPtrSize(ptr);
    memcpy(moved, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return moved;
}

void BaseAllocator::RegisterAllocation(size_t size, size_t bookKeeping, size_t reserved)
{
    m_StatsLock.WriteLock();
    ++m_NumAllocations;
    m_AllocatedBytes += size;
    m_BookKeepingBytes += bookKeeping;
    m_ReservedBytes += reserved;
    if (m_AllocatedBytes > m_PeakAllocatedBytes)
        m_PeakAllocatedBytes = m_AllocatedBytes;
    m_StatsLock.WriteUnlock();
}

void BaseAllocator::RegisterDeallocation(size_t size, size_t bookKeeping, size_t reserved)
{
    m_StatsLock.WriteLock();
    --m_NumAllocations;
    m_AllocatedBytes -= size;
    m_BookKeepingBytes -= bookKeeping;
    m_ReservedBytes -= reserved;
    m_StatsLock.WriteUnlock();
}

namespace
{
template <typename T>
T ReadStat(ReadWriteSpinLock& lock, const T& value)
{
    lock.ReadLock();
    T result = value;
    lock.ReadUnlock();
    return result;
}
}

size_t BaseAllocator::GetAllocatedMemorySize() const { return ReadStat(m_StatsLock, m_AllocatedBytes); }
size_t BaseAllocator::GetReservedMemorySize() const { return ReadStat(m_StatsLock, m_ReservedBytes); }
size_t BaseAllocator::GetPeakAllocatedMemorySize() const { return ReadStat(m_StatsLock, m_PeakAllocatedBytes); }
size_t BaseAllocator::GetBookKeepingMemorySize() const { return ReadStat(m_StatsLock, m_BookKeepingBytes); }
uint32_t BaseAllocator::GetNumberOfAllocations() const { return ReadStat(m_StatsLock, m_NumAllocations); }
