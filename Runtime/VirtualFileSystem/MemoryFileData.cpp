#include "Runtime/VirtualFileSystem/MemoryFileData.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
constexpr size_t kBlockAlignment = 16;
}

// ---- MultiBlocksMemoryFileData ----

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemLabelId label, uint64_t blockSize)
    : MemoryFileData(label)
    , m_BlockLabel(label)
    , m_BlockSize(blockSize > 0 ? blockSize : kDefaultBlockSize)
    , m_Blocks(label)
    , m_Size(0)
{
    m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (uint8_t* block : m_Blocks)
        if (block != nullptr)
            DAVOR_FREE(m_BlockLabel, block);
}

bool MultiBlocksMemoryFileData::LockData(void** data)
{
    m_Mutex.Lock();
    if (m_Size == 0)
        *data = nullptr;
    else if (m_Size <= m_BlockSize)
        *data = m_Blocks.empty() || m_Blocks[0] == nullptr ? nullptr : m_Blocks[0];
    else
    {
        void* copy = DAVOR_MALLOC_ALIGNED(m_BlockLabel, m_Size, kBlockAlignment);
        Read(0, m_Size, copy);
        *data = copy;
    }
    if (*data == nullptr && m_Size > 0)
    {
        // The only block was never written: give zeros of the right size.
        void* zeros = DAVOR_MALLOC_ALIGNED(m_BlockLabel, m_Size, kBlockAlignment);
        memset(zeros, 0, m_Size);
        *data = zeros;
    }
    return true;
}

void MultiBlocksMemoryFileData::UnlockData(void* data)
{
    if (data != nullptr && (m_Blocks.empty() || data != m_Blocks[0]))
        DAVOR_FREE(m_BlockLabel, data);
    m_Mutex.Unlock();
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t position, uint64_t size, void* buffer)
{
    Mutex::AutoLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    if (size > m_Size - position)
        size = m_Size - position;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < size)
    {
        uint64_t at = position + done;
        uint64_t index = at / m_BlockSize;
        uint64_t offset = at % m_BlockSize;
        uint64_t count = m_BlockSize - offset;
        if (count > size - done)
            count = size - done;
        uint8_t* block = index < m_Blocks.size() ? m_Blocks[index] : nullptr;
        if (block != nullptr)
            memcpy(out + done, block + offset, count);
        else
            memset(out + done, 0, count);
        done += count;
    }
    return size;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t position, uint64_t size, const void* data)
{
    Mutex::AutoLock lock(m_Mutex);
    if (size == 0)
        return 0;
    uint64_t needed = (position + size) / m_BlockSize + 1;
    if (m_Blocks.size() < needed)
        m_Blocks.resize_initialized(needed, nullptr);
    const uint8_t* in = static_cast<const uint8_t*>(data);
    uint64_t done = 0;
    while (done < size)
    {
        uint64_t at = position + done;
        uint64_t index = at / m_BlockSize;
        uint64_t offset = at % m_BlockSize;
        uint64_t count = m_BlockSize - offset;
        if (count > size - done)
            count = size - done;
        if (m_Blocks[index] == nullptr)
        {
            m_Blocks[index] = static_cast<uint8_t*>(DAVOR_MALLOC_ALIGNED(m_BlockLabel, m_BlockSize, kBlockAlignment));
            memset(m_Blocks[index], 0, m_BlockSize);
        }
        memcpy(m_Blocks[index] + offset, in + done, count);
        done += count;
    }
    if (position + size > m_Size)
        m_Size = position + size;
    return size;
}

void MultiBlocksMemoryFileData::SetSize(uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    uint64_t count = size / m_BlockSize + 1;
    for (uint64_t i = count; i < m_Blocks.size(); ++i)
        if (m_Blocks[i] != nullptr)
            DAVOR_FREE(m_BlockLabel, m_Blocks[i]);
    if (count < m_Blocks.size())
        m_Blocks.resize_uninitialized(count);
    else
        m_Blocks.resize_initialized(count, nullptr);
    // Bytes past a shrunk end must read as zeros if the file grows again.
    uint64_t tail = size % m_BlockSize;
    if (size < m_Size && m_Blocks[count - 1] != nullptr)
        memset(m_Blocks[count - 1] + tail, 0, m_BlockSize - tail);
    m_Size = size;
}

uint64_t MultiBlocksMemoryFileData::GetSize() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

MemoryFileData* MultiBlocksMemoryFileData::Clone()
{
    Mutex::AutoLock lock(m_Mutex);
    MultiBlocksMemoryFileData* copy = DAVOR_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, m_BlockSize);
    copy->m_Blocks.resize_initialized(m_Blocks.size(), nullptr);
    for (size_t i = 0; i < m_Blocks.size(); ++i)
    {
        if (m_Blocks[i] == nullptr)
            continue;
        copy->m_Blocks[i] = static_cast<uint8_t*>(DAVOR_MALLOC_ALIGNED(kMemFile, m_BlockSize, kBlockAlignment));
        memcpy(copy->m_Blocks[i], m_Blocks[i], m_BlockSize);
    }
    copy->m_Size = m_Size;
    return copy;
}

size_t MultiBlocksMemoryFileData::GetAllocatedBlockCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    size_t count = 0;
    for (uint8_t* block : m_Blocks)
        count += block != nullptr;
    return count;
}

// ---- SingleBlockMemoryFileData ----

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabelId label, void* data, uint64_t length, bool takeOwnership)
    : MemoryFileData(label)
    , m_Label(label)
    , m_Bytes(static_cast<uint8_t*>(data))
    , m_Size(data != nullptr ? length : 0)
    , m_Capacity(length)
    , m_Owned(data == nullptr || takeOwnership)
{
    if (data == nullptr)
        m_Bytes = length > 0 ? static_cast<uint8_t*>(DAVOR_MALLOC(m_Label, length)) : nullptr;
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (m_Owned && m_Bytes != nullptr)
        DAVOR_FREE(m_Label, m_Bytes);
}

bool SingleBlockMemoryFileData::Grow(uint64_t capacity)
{
    if (capacity <= m_Capacity)
        return true;
    if (!m_Owned)
        return false;
    uint64_t grown = m_Capacity * 2 > capacity ? m_Capacity * 2 : capacity;
    m_Bytes = static_cast<uint8_t*>(DAVOR_REALLOC(m_Label, m_Bytes, grown));
    m_Capacity = grown;
    return true;
}

bool SingleBlockMemoryFileData::LockData(void** data)
{
    m_Mutex.Lock();
    *data = m_Size == 0 ? nullptr : m_Bytes;
    return true;
}

void SingleBlockMemoryFileData::UnlockData(void*)
{
    m_Mutex.Unlock();
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t position, uint64_t size, void* buffer)
{
    Mutex::AutoLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    if (size > m_Size - position)
        size = m_Size - position;
    memcpy(buffer, m_Bytes + position, size);
    return size;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t position, uint64_t size, const void* data)
{
    Mutex::AutoLock lock(m_Mutex);
    if (!m_Owned)
    {
        // The caller's memory ends where it ends.
        if (position >= m_Capacity)
            return 0;
        if (size > m_Capacity - position)
            size = m_Capacity - position;
    }
    if (size == 0)
        return 0;
    if (position + size > m_Size)
    {
        Grow(position + size);
        if (position > m_Size)
            memset(m_Bytes + m_Size, 0, position - m_Size);
        m_Size = position + size;
    }
    memcpy(m_Bytes + position, data, size);
    return size;
}

void SingleBlockMemoryFileData::SetSize(uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    if (!Grow(size))
        size = m_Capacity;
    if (size > m_Size)
        memset(m_Bytes + m_Size, 0, size - m_Size);
    m_Size = size;
}

uint64_t SingleBlockMemoryFileData::GetSize() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

MemoryFileData* SingleBlockMemoryFileData::Clone()
{
    Mutex::AutoLock lock(m_Mutex);
    SingleBlockMemoryFileData* copy = DAVOR_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, nullptr, m_Size, true);
    if (m_Size > 0)
        memcpy(copy->m_Bytes, m_Bytes, m_Size);
    copy->m_Size = m_Size;
    return copy;
}

// ---- RingBufferMemoryFileData ----

RingBufferMemoryFileData::RingBufferMemoryFileData(MemLabelId label)
    : MemoryFileData(label)
    , m_BlockLabel(label)
    , m_BlocksMade(0)
    , m_BlockSize(kBlockSize)
    , m_MostBlocks(4)
    , m_WriteOffset(0)
    , m_WriteBlock(nullptr)
    , m_ReadBase(0)
    , m_FilledBytes(0)
    , m_Filled(label)
    , m_Free(label)
    , m_Unbounded(true)
    , m_WriterClosed(false)
    , m_FreeSignal(1)
    , m_DataSignal(1)
    , m_Blocking(true)
{
    m_Filled.reserve(4);
    m_Free.reserve(4);
}

RingBufferMemoryFileData::~RingBufferMemoryFileData()
{
    m_FreeSignal.Signal();
    m_DataSignal.Signal();
    if (m_WriteBlock != nullptr)
        DAVOR_FREE(m_BlockLabel, m_WriteBlock);
    for (uint8_t* block : m_Filled)
        DAVOR_FREE(m_BlockLabel, block);
    for (uint8_t* block : m_Free)
        DAVOR_FREE(m_BlockLabel, block);
}

bool RingBufferMemoryFileData::LockData(void** data)
{
    *data = nullptr;
    return false;
}

void RingBufferMemoryFileData::UnlockData(void*)
{
}

void RingBufferMemoryFileData::SetSize(uint64_t)
{
}

MemoryFileData* RingBufferMemoryFileData::Clone()
{
    return nullptr;
}

uint64_t RingBufferMemoryFileData::GetSize() const
{
    Mutex::AutoLock lock(m_FilledMutex);
    return m_ReadBase + m_FilledBytes;
}

void RingBufferMemoryFileData::SetUnbounded(bool unbounded)
{
    Mutex::AutoLock lock(m_FreeMutex);
    m_Unbounded = unbounded;
}

void RingBufferMemoryFileData::SetMostBlocks(uint64_t count)
{
    Mutex::AutoLock lock(m_FreeMutex);
    if (count > m_MostBlocks)
        m_MostBlocks = count;
}

void RingBufferMemoryFileData::SetBlocking(bool blocking)
{
    m_Blocking = blocking;
    if (!blocking)
    {
        m_FreeSignal.Signal();
        m_DataSignal.Signal();
    }
}

uint8_t* RingBufferMemoryFileData::TakeFreeBlock()
{
    for (;;)
    {
        {
            Mutex::AutoLock lock(m_FreeMutex);
            if (!m_Free.empty())
            {
                uint8_t* block = m_Free.back();
                m_Free.pop_back();
                return block;
            }
            if (m_Unbounded || m_BlocksMade < m_MostBlocks)
            {
                ++m_BlocksMade;
                return static_cast<uint8_t*>(DAVOR_MALLOC_ALIGNED(m_BlockLabel, m_BlockSize, kBlockAlignment));
            }
        }
        if (!m_Blocking)
            return nullptr;
        m_FreeSignal.Wait();
    }
}

uint64_t RingBufferMemoryFileData::Write(uint64_t, uint64_t size, const void* data)
{
    if (m_WriterClosed || size == 0)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    uint64_t taken = 0;
    while (taken < size)
    {
        if (m_WriteBlock == nullptr)
        {
            m_WriteBlock = TakeFreeBlock();
            m_WriteOffset = 0;
            if (m_WriteBlock == nullptr)
                break;
        }
        uint64_t count = m_BlockSize - m_WriteOffset;
        if (count > size - taken)
            count = size - taken;
        memcpy(m_WriteBlock + m_WriteOffset, in + taken, count);
        m_WriteOffset += count;
        taken += count;
        if (m_WriteOffset == m_BlockSize)
        {
            {
                Mutex::AutoLock lock(m_FilledMutex);
                m_Filled.push_back(m_WriteBlock);
                m_FilledBytes += m_BlockSize;
            }
            m_WriteBlock = nullptr;
            m_WriteOffset = 0;
            m_DataSignal.Signal();
        }
    }
    return taken;
}

uint64_t RingBufferMemoryFileData::Read(uint64_t position, uint64_t size, void* buffer)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t copied = 0;
    while (copied < size)
    {
        uint8_t* block = nullptr;
        uint64_t available = 0;
        uint64_t offset = 0;
        bool closed = false;
        {
            Mutex::AutoLock lock(m_FilledMutex);
            if (position + copied < m_ReadBase)
                return copied;
            offset = position + copied - m_ReadBase;
            uint64_t index = offset / m_BlockSize;
            if (offset < m_FilledBytes && index < m_Filled.size())
            {
                block = m_Filled[index];
                available = m_FilledBytes - offset;
            }
            closed = m_WriterClosed;
        }
        if (block == nullptr)
        {
            // Nothing more will come once the writer is closed.
            if (!m_Blocking || closed)
                return copied;
            m_DataSignal.Wait();
            continue;
        }
        uint64_t inBlock = offset % m_BlockSize;
        uint64_t count = m_BlockSize - inBlock;
        if (count > available)
            count = available;
        if (count > size - copied)
            count = size - copied;
        memcpy(out + copied, block + inBlock, count);
        copied += count;
    }
    return copied;
}

void RingBufferMemoryFileData::ReleaseBefore(uint64_t position)
{
    dynamic_array<uint8_t*> released(kMemTempAlloc);
    {
        Mutex::AutoLock lock(m_FilledMutex);
        if (position < m_ReadBase + m_BlockSize)
            return;
        size_t count = 0;
        while (count < m_Filled.size() && m_ReadBase + m_BlockSize <= position && m_FilledBytes >= m_BlockSize)
        {
            released.push_back(m_Filled[count]);
            ++count;
            m_ReadBase += m_BlockSize;
            m_FilledBytes -= m_BlockSize;
        }
        m_Filled.erase(m_Filled.begin(), m_Filled.begin() + count);
    }
    {
        Mutex::AutoLock lock(m_FreeMutex);
        for (uint8_t* block : released)
            m_Free.push_back(block);
    }
    m_FreeSignal.Signal();
}

void RingBufferMemoryFileData::FinishWriting()
{
    {
        Mutex::AutoLock lock(m_FilledMutex);
        if (m_WriteBlock != nullptr && m_WriteOffset > 0)
        {
            m_Filled.push_back(m_WriteBlock);
            m_FilledBytes += m_WriteOffset;
            m_WriteBlock = nullptr;
            m_WriteOffset = 0;
        }
        m_WriterClosed = true;
    }
    m_DataSignal.Signal();
}
