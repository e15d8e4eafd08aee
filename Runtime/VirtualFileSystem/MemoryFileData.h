// The bytes of a memory file: a reference-counted store that several open files and several
// directory entries may share. Blocks grow a file without copying; a single block can wrap a
// caller's buffer; the ring buffer is a bounded pipe from one writer thread to one reader thread.
#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/ThreadSharedObject.h"
#include "Runtime/Utilities/dynamic_array.h"

class MemoryFileData : public ThreadSharedObject<MemoryFileData>
{
public:
    explicit MemoryFileData(MemLabelId label) : ThreadSharedObject<MemoryFileData>(label) {}

    // Locks the store and gives one contiguous pointer to all its bytes (null when empty) until
    // UnlockData.
    virtual bool LockData(void** data) = 0;
    virtual void UnlockData(void* data) = 0;
    virtual uint64_t Read(uint64_t position, uint64_t size, void* buffer) = 0;
    virtual uint64_t Write(uint64_t position, uint64_t size, const void* data) = 0;
    virtual void SetSize(uint64_t size) = 0;
    virtual uint64_t GetSize() const = 0;
    // A private copy with one reference; null when the store cannot be copied.
    virtual MemoryFileData* Clone() = 0;

    // Destroyed by the last Release only.
    ~MemoryFileData() override = default;
};

class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    static constexpr uint64_t kDefaultBlockSize = 8192;

    MultiBlocksMemoryFileData(MemLabelId label, uint64_t blockSize = kDefaultBlockSize);
    ~MultiBlocksMemoryFileData() override;

    bool LockData(void** data) override;
    void UnlockData(void* data) override;
    // Blocks never written read as zeros.
    uint64_t Read(uint64_t position, uint64_t size, void* buffer) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* data) override;
    void SetSize(uint64_t size) override;
    uint64_t GetSize() const override;
    MemoryFileData* Clone() override;

    size_t GetAllocatedBlockCount() const;

private:
    MemLabelId m_BlockLabel;
    uint64_t m_BlockSize;
    dynamic_array<uint8_t*> m_Blocks;
    uint64_t m_Size;
    mutable Mutex m_Mutex;
};

class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    // With data, the store reads and writes the caller's memory (writes are cut at its end) and
    // frees it only when takeOwnership is set (it must then come from the engine allocator under
    // the same label). Without data, an empty store with the length reserved.
    SingleBlockMemoryFileData(MemLabelId label, void* data, uint64_t length, bool takeOwnership);
    ~SingleBlockMemoryFileData() override;

    bool LockData(void** data) override;
    void UnlockData(void* data) override;
    uint64_t Read(uint64_t position, uint64_t size, void* buffer) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* data) override;
    void SetSize(uint64_t size) override;
    uint64_t GetSize() const override;
    MemoryFileData* Clone() override;

private:
    bool Grow(uint64_t capacity);

    MemLabelId m_Label;
    uint8_t* m_Bytes;
    uint64_t m_Size;
    uint64_t m_Capacity;
    bool m_Owned;
    mutable Mutex m_Mutex;
};

// Positions are stream positions. The writer thread calls Write and FinishWriting, the reader
// thread Read and ReleaseBefore.
class RingBufferMemoryFileData : public MemoryFileData
{
public:
    static constexpr uint64_t kBlockSize = 32768;

    explicit RingBufferMemoryFileData(MemLabelId label);
    ~RingBufferMemoryFileData() override;

    bool LockData(void** data) override;
    void UnlockData(void* data) override;
    uint64_t Read(uint64_t position, uint64_t size, void* buffer) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* data) override;
    void SetSize(uint64_t size) override;
    // The read base plus the filled bytes.
    uint64_t GetSize() const override;
    MemoryFileData* Clone() override;

    void SetUnbounded(bool unbounded);
    // Raises the block cap, never lowers it.
    void SetMostBlocks(uint64_t count);
    // Switching blocking off wakes any waiting thread.
    void SetBlocking(bool blocking);
    // Hands the filled blocks that lie wholly before the position back to the writer.
    void ReleaseBefore(uint64_t position);
    void FinishWriting();

private:
    uint8_t* TakeFreeBlock();

    MemLabelId m_BlockLabel;
    uint64_t m_BlocksMade;
    uint64_t m_BlockSize;
    uint64_t m_MostBlocks;
    uint64_t m_WriteOffset;
    uint8_t* m_WriteBlock;
    uint64_t m_ReadBase;
    uint64_t m_FilledBytes;
    dynamic_array<uint8_t*> m_Filled;
    mutable Mutex m_FilledMutex;
    dynamic_array<uint8_t*> m_Free;
    Mutex m_FreeMutex;
    bool m_Unbounded;
    volatile bool m_WriterClosed;
    CappedSemaphore m_FreeSignal;
    CappedSemaphore m_DataSignal;
    volatile bool m_Blocking;
};
