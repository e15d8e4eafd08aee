// Block caches for reading serialized data and the cursor the transfer visitors read through.
// A cache serves the data as equal blocks; CachedStreamReader reads inside the current block
// with plain pointer arithmetic and talks to the cache only at block ends and for bulk reads.
// Reads outside the data, or failed block reads, are treated as corrupt input: the corrupted-file
// message, zero bytes, and a failure flag the caller can test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;
    // Copies size bytes at position into destination without the block cache; false on failure.
    virtual bool ReadUncached(void* destination, size_t position, size_t size) = 0;
    // Pins block index; start/end span its valid bytes. False (and null span) when unavailable.
    virtual bool AcquireBlock(size_t index, uint8_t*& start, uint8_t*& end) = 0;
    virtual void ReleaseBlock(size_t index) = 0;
    virtual size_t GetBlockSize() const = 0;
    virtual core::string GetName() const = 0;
    virtual size_t GetLength() const = 0;
    virtual const void* GetAddressOfMemory() const;
};

// One contiguous byte array, read in 256-byte blocks. The array is not owned.
class MemoryCacheReader : public CacheReaderBase
{
public:
    static constexpr size_t kBlockSize = 256;
    explicit MemoryCacheReader(const dynamic_array<uint8_t>& bytes) : m_Bytes(bytes) {}
    ~MemoryCacheReader() override;

    bool ReadUncached(void* destination, size_t position, size_t size) override;
    bool AcquireBlock(size_t index, uint8_t*& start, uint8_t*& end) override;
    void ReleaseBlock(size_t index) override;
    size_t GetBlockSize() const override { return kBlockSize; }
    core::string GetName() const override { return core::string("MemoryStream"); }
    size_t GetLength() const override { return m_Bytes.size(); }
    const void* GetAddressOfMemory() const override { return m_Bytes.data(); }
    int GetLockCount() const { return m_LockCount; }

private:
    const dynamic_array<uint8_t>& m_Bytes;
    int m_LockCount = 0;
};

// A list of separately allocated blocks of equal size (the last may be partly used).
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(uint8_t* const* blocks, size_t length, size_t blockSize)
        : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize) {}

    bool ReadUncached(void* destination, size_t position, size_t size) override;
    bool AcquireBlock(size_t index, uint8_t*& start, uint8_t*& end) override;
    void ReleaseBlock(size_t) override {}
    size_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetName() const override { return core::string("none"); }
    size_t GetLength() const override { return m_Length; }
    const void* GetAddressOfMemory() const override { return m_Blocks != nullptr ? m_Blocks[0] : nullptr; }

private:
    uint8_t* const* m_Blocks;
    size_t m_Length;
    size_t m_BlockSize;
};

class CachedStreamReader
{
public:
    CachedStreamReader() = default;
    CachedStreamReader(const CachedStreamReader&) = delete;
    CachedStreamReader& operator=(const CachedStreamReader&) = delete;
    ~CachedStreamReader();

    // Reads may touch [position, position + size) of the cache.
    void Start(CacheReaderBase& cache, size_t position, size_t size);
    void Seek(size_t position);
    // The absolute position reached; releases the block.
    size_t Finish();

    template <class T>
    void Read(T& out)
    {
        if (m_Cursor + sizeof(T) <= m_BlockEnd)
        {
            memcpy(&out, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
            ReadAcrossBlocks(&out, sizeof(T));
    }

    template <class T>
    void ReadAt(T& out, size_t position)
    {
        if (!m_OutOfRange && m_Block >= 0 && position >= BlockBase() && position + sizeof(T) <= BlockBase() + (m_BlockEnd - m_BlockStart))
        {
            m_Cursor = m_BlockStart + (position - BlockBase());
            memcpy(&out, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
        {
            Seek(position);
            ReadAcrossBlocks(&out, sizeof(T));
        }
    }

    void ReadAcrossBlocks(void* out, size_t length);
    void ReadBytes(void* destination, size_t length);
    void Skip(size_t count);
    void Align();

    size_t GetPosition() const { return BlockBase() + static_cast<size_t>(m_Cursor - m_BlockStart); }
    // Bytes between the cursor and the range end (0 once out of range).
    size_t GetBytesLeft() const;
    // Set by the first read outside the data or a failed block read; later reads yield zeros.
    bool IsOutOfRange() const { return m_OutOfRange; }
    // Reports the data as corrupt (the corrupted-file message) and sets the failure flag.
    void MarkCorrupted();
    CacheReaderBase* GetCache() const { return m_Cache; }
    size_t GetRangeStart() const { return m_RangeStart; }
    size_t GetRangeEnd() const { return m_RangeEnd; }

private:
    size_t BlockBase() const { return m_Block < 0 ? 0 : static_cast<size_t>(m_Block) * m_BlockSize; }
    bool CheckRange(size_t position, size_t length);
    bool LoadBlock(size_t index);
    void ReportCorrupted();

    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockStart = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    CacheReaderBase* m_Cache = nullptr;
    int64_t m_Block = -1;
    size_t m_BlockSize = 0;
    size_t m_RangeStart = 0;
    size_t m_RangeEnd = 0;
    bool m_OutOfRange = false;
};
