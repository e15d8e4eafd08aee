#include "Runtime/Serialize/CacheWriter.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

void* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

bool MemoryCacheWriter::AcquireBlock(size_t index, uint8_t*& start, uint8_t*& end)
{
    size_t needed = index * kBlockSize + kBlockSize;
    if (needed > m_Bytes.size())
    {
        if (m_Bytes.size() > 0x3FFFFFFF)
        {
            // Past 1 GiB doubling would overshoot by far; grow in 256 MiB steps instead.
            size_t step = 0x10000000;
            size_t capacity = (needed / step + 1) * step;
            m_Bytes.reserve(capacity, true);
        }
        else if (needed > m_Bytes.capacity())
            m_Bytes.reserve(needed, false);
        // Written blocks never shrink: a block acquired again keeps the array's later bytes.
        m_Bytes.resize_initialized(needed, 0);
    }
    start = m_Bytes.data() + index * kBlockSize;
    end = start + kBlockSize;
    ++m_LockCount;
    return true;
}

bool MemoryCacheWriter::FinishWriting(size_t size)
{
    m_Bytes.resize_initialized(size, 0);
    if (m_Bytes.owns_data())
        m_Bytes.shrink_to_fit();
    return true;
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    for (uint8_t* block : m_Blocks)
        DAVOR_FREE(m_Label, block);
}

bool BlockMemoryCacheWriter::AcquireBlock(size_t index, uint8_t*& start, uint8_t*& end)
{
    while (m_Blocks.size() <= index)
    {
        uint8_t* block = static_cast<uint8_t*>(DAVOR_MALLOC(m_Label, kBlockSize));
        if (block == nullptr)
        {
            start = end = nullptr;
            return false;
        }
        m_Blocks.push_back(block);
    }
    start = m_Blocks[index];
    end = start + kBlockSize;
    return true;
}

bool BlockMemoryCacheWriter::FinishWriting(size_t size)
{
    m_Size = size;
    size_t keep = size / kBlockSize + 1;
    while (m_Blocks.size() > keep)
    {
        DAVOR_FREE(m_Label, m_Blocks.back());
        m_Blocks.pop_back();
    }
    return true;
}

CachedStreamWriter::~CachedStreamWriter()
{
    if (m_Cache != nullptr && m_Block >= 0 && m_BlockStart != nullptr)
        m_Cache->ReleaseBlock(static_cast<size_t>(m_Block));
}

void CachedStreamWriter::Start(CacheWriterBase& cache)
{
    m_Cache = &cache;
    m_BlockSize = cache.GetBlockSize();
    m_Failed = false;
    m_FinishedPosition = 0;
    m_Block = -1;
    m_Cursor = m_BlockStart = m_BlockEnd = nullptr;
    Seek(0);
}

void CachedStreamWriter::Seek(size_t position)
{
    size_t index = position / m_BlockSize;
    if (static_cast<int64_t>(index) != m_Block)
    {
        if (m_Block >= 0 && m_BlockStart != nullptr)
            m_Cache->ReleaseBlock(static_cast<size_t>(m_Block));
        m_Block = static_cast<int64_t>(index);
        if (!m_Cache->AcquireBlock(index, m_BlockStart, m_BlockEnd))
        {
            m_Failed = true;
            m_BlockStart = m_BlockEnd = nullptr;
        }
    }
    m_Cursor = m_BlockStart + (position - index * m_BlockSize);
}

void CachedStreamWriter::WriteAcrossBlocks(const void* source, size_t length)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    size_t position = GetPosition();
    while (length != 0)
    {
        Seek(position);
        if (m_BlockStart == nullptr)
        {
            // No storage: drop the bytes but keep counting the position.
            m_Cursor += length;
            return;
        }
        size_t count = std::min(static_cast<size_t>(m_BlockEnd - m_Cursor), length);
        memcpy(m_Cursor, in, count);
        m_Cursor += count;
        in += count;
        position += count;
        length -= count;
    }
}

void CachedStreamWriter::WriteBytes(const void* source, size_t length)
{
    if (length == 0)
        return;
    if (m_Cursor + length <= m_BlockEnd)
    {
        memcpy(m_Cursor, source, length);
        m_Cursor += length;
        return;
    }
    WriteAcrossBlocks(source, length);
}

void CachedStreamWriter::Align()
{
    static const uint8_t kZeros[4] = {};
    size_t padding = (4 - GetPosition() % 4) % 4;
    WriteBytes(kZeros, padding);
}

bool CachedStreamWriter::Finish()
{
    size_t position = GetPosition();
    if (m_Block >= 0 && m_BlockStart != nullptr)
        m_Cache->ReleaseBlock(static_cast<size_t>(m_Block));
    m_Block = -1;
    m_Cursor = m_BlockStart = m_BlockEnd = nullptr;
    bool finished = m_Cache->FinishWriting(position);
    // GetPosition after Finish answers what was written.
    m_FinishedPosition = position;
    return finished && !m_Failed;
}
