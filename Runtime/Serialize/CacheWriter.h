// Block caches for writing serialized data and the cursor the binary writer writes through.
// The cursor fills the current block with plain stores and asks the cache for the next block
// only at block ends; the cache grows its storage as blocks are acquired.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;
    // Writing ended at size bytes.
    virtual bool FinishWriting(size_t size) = 0;
    // Makes block index writable (growing the storage) and pins it; false when it cannot.
    virtual bool AcquireBlock(size_t index, uint8_t*& start, uint8_t*& end) = 0;
    virtual void ReleaseBlock(size_t index) = 0;
    virtual size_t GetBlockSize() const = 0;
    virtual core::string GetName() const = 0;
    virtual void* GetAddressOfMemory();
};

// Fills one growable byte array (not owned) in 256-byte blocks.
class MemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;
    explicit MemoryCacheWriter(dynamic_array<uint8_t>& bytes) : m_Bytes(bytes) {}

    bool FinishWriting(size_t size) override;
    bool AcquireBlock(size_t index, uint8_t*& start, uint8_t*& end) override;
    void ReleaseBlock(size_t) override { --m_LockCount; }
    size_t GetBlockSize() const override { return kBlockSize; }
    core::string GetName() const override { return core::string("MemoryStream"); }
    void* GetAddressOfMemory() override { return m_Bytes.data(); }
    int GetLockCount() const { return m_LockCount; }

private:
    dynamic_array<uint8_t>& m_Bytes;
    int m_LockCount = 0;
};

// A chain of separately allocated 256-byte blocks, read back through MemoryCacherReadBlocks.
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;
    explicit BlockMemoryCacheWriter(MemLabelId label) : m_Label(label), m_Blocks(label) {}
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    // Records the size and keeps size / 256 + 1 blocks.
    bool FinishWriting(size_t size) override;
    bool AcquireBlock(size_t index, uint8_t*& start, uint8_t*& end) override;
    void ReleaseBlock(size_t) override {}
    size_t GetBlockSize() const override { return kBlockSize; }
    core::string GetName() const override { return core::string("none"); }
    size_t GetFileLength() const { return m_Size; }
    uint8_t* const* GetBlocks() const { return m_Blocks.data(); }

private:
    MemLabelId m_Label;
    dynamic_array<uint8_t*> m_Blocks;
    size_t m_Size = 0;
};

class CachedStreamWriter
{
public:
    CachedStreamWriter() = default;
    CachedStreamWriter(const CachedStreamWriter&) = delete;
    CachedStreamWriter& operator=(const CachedStreamWriter&) = delete;
    ~CachedStreamWriter();

    void Start(CacheWriterBase& cache);
    // Releases the block and tells the cache the size; false when the cache or a block failed.
    bool Finish();

    template <class T>
    void Write(const T& value)
    {
        if (m_Cursor + sizeof(T) <= m_BlockEnd)
        {
            memcpy(m_Cursor, &value, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
            WriteAcrossBlocks(&value, sizeof(T));
    }
    void WriteBytes(const void* source, size_t length);
    void WriteAcrossBlocks(const void* source, size_t length);
    void Seek(size_t position);
    void Align();
    size_t GetPosition() const { return m_Block < 0 ? m_FinishedPosition : static_cast<size_t>(m_Block) * m_BlockSize + static_cast<size_t>(m_Cursor - m_BlockStart); }
    bool HasFailed() const { return m_Failed; }

private:
    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockStart = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    int64_t m_Block = -1;
    size_t m_BlockSize = 0;
    CacheWriterBase* m_Cache = nullptr;
    size_t m_FinishedPosition = 0;
    bool m_Failed = false;
};
