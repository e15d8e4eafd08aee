#include "Runtime/Threads/RecordRingBuffer.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"

#include <cstring>

RecordRingBuffer::RecordRingBuffer(uint32_t size)
    : m_Begin(nullptr), m_End(nullptr), m_Size(0), m_Read(0), m_Committed(0), m_Reserved(0)
{
    if (size < 8 || (size & (size - 1)) != 0)
        return;
    m_Begin = static_cast<uint8_t*>(DAVOR_MALLOC_ALIGNED(kMemThread, size, 16));
    m_End = m_Begin + size;
    m_Size = size;
}

RecordRingBuffer::~RecordRingBuffer()
{
    if (m_Begin)
        DAVOR_FREE(kMemThread, m_Begin);
}

void* RecordRingBuffer::Reserve(uint32_t length)
{
    if (!IsValid() || length > m_Size)
        return nullptr;
    const uint32_t mask = m_Size - 1;
    const uint32_t recordSize = RecordSize(length);
    uint32_t reserved = __atomic_load_n(&m_Reserved, __ATOMIC_RELAXED);
    for (;;)
    {
        uint32_t read = __atomic_load_n(&m_Read, __ATOMIC_ACQUIRE);
        // One byte always stays free so that a full ring differs from an empty one: the new end
        // may never reach the read offset.
        uint32_t used = (reserved - read) & mask;
        uint32_t room = m_Size - 1 - used;
        if (recordSize > room)
            return nullptr;
        uint32_t newEnd = (reserved + recordSize) & mask;
        if (__atomic_compare_exchange_n(&m_Reserved, &reserved, newEnd, true, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED))
            break;
    }
    uint8_t* record = m_Begin + reserved;
    memcpy(record, &length, sizeof(length));
    return record;
}

void RecordRingBuffer::CopyIn(uint32_t offset, const void* bytes, uint32_t count)
{
    offset &= m_Size - 1;
    uint32_t first = m_Size - offset < count ? m_Size - offset : count;
    memcpy(m_Begin + offset, bytes, first);
    if (count > first)
        memcpy(m_Begin, static_cast<const uint8_t*>(bytes) + first, count - first);
}

void RecordRingBuffer::CopyOut(uint32_t offset, void* destination, uint32_t count) const
{
    offset &= m_Size - 1;
    uint32_t first = m_Size - offset < count ? m_Size - offset : count;
    memcpy(destination, m_Begin + offset, first);
    if (count > first)
        memcpy(static_cast<uint8_t*>(destination) + first, m_Begin, count - first);
}

void RecordRingBuffer::Write(void* record, uint32_t offset, const void* bytes, uint32_t count)
{
    uint32_t length;
    memcpy(&length, record, sizeof(length));
    if (offset > length || count > length - offset)
    {
        ErrorString("RecordRingBuffer: write past the end of the reserved record refused");
        return;
    }
    uint32_t start = static_cast<uint32_t>(static_cast<uint8_t*>(record) - m_Begin);
    CopyIn(start + 4 + offset, bytes, count);
}

void RecordRingBuffer::Commit(void* record, const void* bytes, uint32_t count)
{
    if (bytes != nullptr && count > 0)
        Write(record, 0, bytes, count);
    uint32_t start = static_cast<uint32_t>(static_cast<uint8_t*>(record) - m_Begin);
    uint32_t length;
    memcpy(&length, record, sizeof(length));
    while (__atomic_load_n(&m_Committed, __ATOMIC_ACQUIRE) != start)
        Thread::Sleep(0.000001);
    uint32_t expected = start;
    __atomic_compare_exchange_n(&m_Committed, &expected, (start + RecordSize(length)) & (m_Size - 1), false, __ATOMIC_RELEASE,
                                __ATOMIC_RELAXED);
}

uint32_t RecordRingBuffer::Peek() const
{
    if (!IsValid())
        return 0;
    uint32_t read = m_Read;
    if (read == __atomic_load_n(&m_Committed, __ATOMIC_ACQUIRE))
        return 0;
    uint32_t length;
    memcpy(&length, m_Begin + read, sizeof(length));
    return length;
}

bool RecordRingBuffer::Read(void* destination)
{
    if (!IsValid())
        return false;
    uint32_t read = m_Read;
    if (read == __atomic_load_n(&m_Committed, __ATOMIC_ACQUIRE))
        return false;
    uint32_t length;
    memcpy(&length, m_Begin + read, sizeof(length));
    // Only the payload itself: the caller's buffer holds Peek() bytes, not the padding.
    CopyOut(read + 4, destination, length);
    __atomic_store_n(&m_Read, (read + RecordSize(length)) & (m_Size - 1), __ATOMIC_RELEASE);
    return true;
}
