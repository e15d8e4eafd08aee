#include "Runtime/Threads/AtomicByteRing.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "Runtime/Allocator/MemoryMacros.h"

AtomicByteRing::AtomicByteRing(uint32_t capacity)
    : m_Bytes(static_cast<uint8_t*>(DAVOR_MALLOC(kMemThread, capacity)))
    , m_Capacity(capacity)
{
}

AtomicByteRing::~AtomicByteRing()
{
    DAVOR_FREE(kMemThread, m_Bytes);
}

void AtomicByteRing::CopyIn(uint64_t position, const void* data, uint32_t size)
{
    uint32_t offset = static_cast<uint32_t>(position & (m_Capacity - 1));
    uint32_t first = size < m_Capacity - offset ? size : m_Capacity - offset;
    memcpy(m_Bytes + offset, data, first);
    memcpy(m_Bytes, static_cast<const uint8_t*>(data) + first, size - first);
}

void AtomicByteRing::CopyOut(uint64_t position, void* data, uint32_t size) const
{
    uint32_t offset = static_cast<uint32_t>(position & (m_Capacity - 1));
    uint32_t first = size < m_Capacity - offset ? size : m_Capacity - offset;
    memcpy(data, m_Bytes + offset, first);
    memcpy(static_cast<uint8_t*>(data) + first, m_Bytes, size - first);
}

bool AtomicByteRing::Push(const void* data, uint32_t size)
{
    const uint32_t recordSize = RecordSize(size);
    if (recordSize > m_Capacity || recordSize < size)
        return false;
    uint64_t start = m_Reserved.load(std::memory_order_relaxed);
    do
    {
        if (start + recordSize - m_Read.load(std::memory_order_acquire) > m_Capacity)
            return false;
    } while (!m_Reserved.compare_exchange_weak(start, start + recordSize, std::memory_order_acq_rel));

    CopyIn(start, &size, sizeof(size));
    CopyIn(start + sizeof(size), data, size);
    // Records become visible in reservation order: wait for the earlier ones.
    while (m_Committed.load(std::memory_order_acquire) != start)
        std::this_thread::sleep_for(std::chrono::microseconds(1));
    m_Committed.store(start + recordSize, std::memory_order_release);
    return true;
}

bool AtomicByteRing::Pop(void* buffer, uint32_t capacity, uint32_t& size)
{
    uint64_t read = m_Read.load(std::memory_order_relaxed);
    if (read == m_Committed.load(std::memory_order_acquire))
        return false;
    uint32_t length;
    CopyOut(read, &length, sizeof(length));
    if (length > capacity)
        return false;
    CopyOut(read + sizeof(length), buffer, length);
    size = length;
    m_Read.store(read + RecordSize(length), std::memory_order_release);
    return true;
}
