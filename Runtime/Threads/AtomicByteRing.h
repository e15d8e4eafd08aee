// A fixed-size ring of byte records for many producers and one consumer. Producers reserve room
// for a record (a 4-byte length, then the bytes, rounded up to 4), copy it in and commit it;
// commits complete in reservation order, so the consumer always reads whole records, oldest first.
// Nothing allocates after construction.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class AtomicByteRing
{
public:
    // capacity: a power of two, at least 8.
    explicit AtomicByteRing(uint32_t capacity);
    ~AtomicByteRing();
    AtomicByteRing(const AtomicByteRing&) = delete;
    AtomicByteRing& operator=(const AtomicByteRing&) = delete;

    // Any thread. False (nothing written) when the ring has no room for the record.
    bool Push(const void* data, uint32_t size);
    // The consumer: copies the oldest committed record into the buffer. False when there is none,
    // or when it is larger than the buffer (the record then stays).
    bool Pop(void* buffer, uint32_t capacity, uint32_t& size);

    uint32_t Capacity() const { return m_Capacity; }
    static uint32_t RecordSize(uint32_t size) { return (4 + size + 3) & ~3u; }

private:
    void CopyIn(uint64_t position, const void* data, uint32_t size);
    void CopyOut(uint64_t position, void* data, uint32_t size) const;

    uint8_t* m_Bytes;
    uint32_t m_Capacity;
    std::atomic<uint64_t> m_Reserved{0};
    std::atomic<uint64_t> m_Committed{0};
    std::atomic<uint64_t> m_Read{0};
};
