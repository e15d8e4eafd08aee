// A lock-free ring of variable-length records for many producers and one consumer. Producers
// reserve space by compare-and-swap, fill it and commit; records become visible to the consumer
// strictly in reservation order.
#pragma once

#include <cstddef>
#include <cstdint>

class RecordRingBuffer
{
public:
    // `size` must be a power of two (at least 8); other sizes leave the ring unusable.
    explicit RecordRingBuffer(uint32_t size);
    ~RecordRingBuffer();
    RecordRingBuffer(const RecordRingBuffer&) = delete;
    RecordRingBuffer& operator=(const RecordRingBuffer&) = delete;

    bool IsValid() const { return m_Begin != nullptr; }
    uint32_t GetSize() const { return m_Size; }

    // The record's place (its length word), or null when the ring has no room.
    void* Reserve(uint32_t length);
    // Copies `count` bytes to `offset` within the record's payload; a write that would pass the
    // reserved length is refused with an error.
    void Write(void* record, uint32_t offset, const void* bytes, uint32_t count);
    // Makes the record visible; waits for earlier reservations to commit first. With `bytes`
    // the payload is copied in first.
    void Commit(void* record, const void* bytes = nullptr, uint32_t count = 0);

    // The length of the next record, 0 when none.
    uint32_t Peek() const;
    // Copies the next record's payload (Peek() bytes) out; false when none.
    bool Read(void* destination);

private:
    static uint32_t RecordSize(uint32_t length) { return 4 + ((length + 3) & ~3u); }
    void CopyIn(uint32_t offset, const void* bytes, uint32_t count);
    void CopyOut(uint32_t offset, void* destination, uint32_t count) const;

    uint8_t* m_Begin;
    uint8_t* m_End;
    uint32_t m_Size;
    uint32_t m_Read;
    uint32_t m_Committed;
    uint32_t m_Reserved;
};
