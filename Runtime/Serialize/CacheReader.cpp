#include "Runtime/Serialize/CacheReader.h"

#include <algorithm>

#include "Runtime/Logging/LogAssert.h"

const void* CacheReaderBase::GetAddressOfMemory() const
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

MemoryCacheReader::~MemoryCacheReader() = default;

bool MemoryCacheReader::ReadUncached(void* destination, size_t position, size_t size)
{
    if (position > m_Bytes.size() || size > m_Bytes.size() - position)
        return false;
    if (size != 0)
        memcpy(destination, m_Bytes.data() + position, size);
    return true;
}

bool MemoryCacheReader::AcquireBlock(size_t index, uint8_t*& start, uint8_t*& end)
{
    size_t offset = index * kBlockSize;
    if (offset >= m_Bytes.size())
    {
        start = end = nullptr;
        return false;
    }
    start = const_cast<uint8_t*>(m_Bytes.data()) + offset;
    end = start + std::min(kBlockSize, m_Bytes.size() - offset);
    ++m_LockCount;
    return true;
}

void MemoryCacheReader::ReleaseBlock(size_t)
{
    --m_LockCount;
}

bool MemoryCacherReadBlocks::ReadUncached(void* destination, size_t position, size_t size)
{
    if (size == 0)
        return true;
    if (position > m_Length || size > m_Length - position)
        return false;
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t first = position / m_BlockSize;
    size_t last = (position + size - 1) / m_BlockSize;
    for (size_t block = first; block <= last; ++block)
    {
        uint8_t* start;
        uint8_t* end;
        if (!AcquireBlock(block, start, end))
            return false;
        size_t begin = block == first ? position - block * m_BlockSize : 0;
        size_t count = std::min(static_cast<size_t>(end - start) - begin, size);
        memcpy(out, start + begin, count);
        out += count;
        size -= count;
        ReleaseBlock(block);
    }
    return size == 0;
}

bool MemoryCacherReadBlocks::AcquireBlock(size_t index, uint8_t*& start, uint8_t*& end)
{
    size_t offset = index * m_BlockSize;
    if (m_Blocks == nullptr || offset >= m_Length)
    {
        start = end = nullptr;
        return false;
    }
    start = m_Blocks[index];
    end = start + std::min(m_BlockSize, m_Length - offset);
    return true;
}

CachedStreamReader::~CachedStreamReader()
{
    if (m_Cache != nullptr && m_Block >= 0 && m_BlockStart != nullptr)
        m_Cache->ReleaseBlock(static_cast<size_t>(m_Block));
}

void CachedStreamReader::ReportCorrupted()
{
    core::string message("The file '");
    message += m_Cache != nullptr ? m_Cache->GetName() : core::string();
    message += "' is corrupted! Remove it and launch davor again!\n[Position out of bounds!]";
    ErrorString(message);
}

void CachedStreamReader::MarkCorrupted()
{
    if (m_OutOfRange)
        return;
    ReportCorrupted();
    m_OutOfRange = true;
}

bool CachedStreamReader::CheckRange(size_t position, size_t length)
{
    if (m_OutOfRange)
        return false;
    // Each failing check is reported on its own.
    if (m_Cache->GetLength() < position + length)
    {
        ReportCorrupted();
        m_OutOfRange = true;
    }
    if (m_RangeEnd < position + length)
    {
        ReportCorrupted();
        m_OutOfRange = true;
    }
    if (position < m_RangeStart)
    {
        ReportCorrupted();
        m_OutOfRange = true;
    }
    return !m_OutOfRange;
}

bool CachedStreamReader::LoadBlock(size_t index)
{
    if (m_Block >= 0 && m_BlockStart != nullptr)
        m_Cache->ReleaseBlock(static_cast<size_t>(m_Block));
    m_Block = static_cast<int64_t>(index);
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    if (!m_Cache->AcquireBlock(index, start, end))
    {
        m_Cursor = m_BlockStart = m_BlockEnd = nullptr;
        // A block that starts at the end of the data legitimately has no bytes; a missing block
        // inside the data is a failed read and the data cannot be trusted.
        if (index * m_BlockSize < m_Cache->GetLength())
        {
            MarkCorrupted();
            return false;
        }
        return true;
    }
    m_BlockStart = start;
    m_BlockEnd = end;
    // In-block reads never pass the range end, so the fast paths need no range test.
    size_t base = index * m_BlockSize;
    size_t rangeBytes = m_RangeEnd > base ? m_RangeEnd - base : 0;
    if (static_cast<size_t>(m_BlockEnd - m_BlockStart) > rangeBytes)
        m_BlockEnd = m_BlockStart + rangeBytes;
    m_Cursor = m_BlockStart;
    return true;
}

void CachedStreamReader::Start(CacheReaderBase& cache, size_t position, size_t size)
{
    if (m_Cache != nullptr && m_Block >= 0 && m_BlockStart != nullptr)
        m_Cache->ReleaseBlock(static_cast<size_t>(m_Block));
    m_Cache = &cache;
    m_BlockSize = cache.GetBlockSize();
    m_RangeStart = position;
    m_RangeEnd = position + size;
    m_OutOfRange = false;
    m_Block = -1;
    m_Cursor = m_BlockStart = m_BlockEnd = nullptr;
    LoadBlock(position / m_BlockSize);
    Seek(position);
}

void CachedStreamReader::Seek(size_t position)
{
    if (!CheckRange(position, 0))
        return;
    size_t index = position / m_BlockSize;
    if (static_cast<int64_t>(index) != m_Block && !LoadBlock(index))
        return;
    m_Cursor = m_BlockStart + (position - index * m_BlockSize);
}

size_t CachedStreamReader::Finish()
{
    size_t position = GetPosition();
    CheckRange(position, 0);
    if (m_Block >= 0 && m_BlockStart != nullptr)
        m_Cache->ReleaseBlock(static_cast<size_t>(m_Block));
    m_Block = -1;
    m_Cursor = m_BlockStart = m_BlockEnd = nullptr;
    return position;
}

size_t CachedStreamReader::GetBytesLeft() const
{
    if (m_OutOfRange)
        return 0;
    size_t position = GetPosition();
    return position < m_RangeEnd ? m_RangeEnd - position : 0;
}

void CachedStreamReader::ReadAcrossBlocks(void* out, size_t length)
{
    uint8_t* destination = static_cast<uint8_t*>(out);
    size_t total = length;
    size_t position = GetPosition();
    if (!CheckRange(position, length))
    {
        memset(destination, 0, length);
        return;
    }
    while (length != 0)
    {
        Seek(position);
        size_t available = m_OutOfRange ? 0 : static_cast<size_t>(m_BlockEnd - m_Cursor);
        if (available == 0)
        {
            // Inside the checked range but the cache gave no bytes: a short or failed block.
            // A value is never half data, half zeros.
            MarkCorrupted();
            memset(out, 0, total);
            return;
        }
        size_t count = std::min(available, length);
        memcpy(destination, m_Cursor, count);
        m_Cursor += count;
        destination += count;
        position += count;
        length -= count;
    }
}

void CachedStreamReader::ReadBytes(void* out, size_t length)
{
    if (length == 0)
        return;
    uint8_t* destination = static_cast<uint8_t*>(out);
    size_t total = length;
    if (m_Cursor != nullptr && m_Cursor + length <= m_BlockEnd)
    {
        memcpy(destination, m_Cursor, length);
        m_Cursor += length;
        return;
    }
    size_t position = GetPosition();
    if (!CheckRange(position, length))
    {
        memset(destination, 0, length);
        return;
    }
    if (position % m_BlockSize != 0 && m_Cursor != nullptr)
    {
        size_t count = std::min(static_cast<size_t>(m_BlockEnd - m_Cursor), length);
        memcpy(destination, m_Cursor, count);
        m_Cursor += count;
        destination += count;
        position += count;
        length -= count;
    }
    size_t wholeBlocks = (std::min(m_Cache->GetLength(), position + length) - position) / m_BlockSize;
    if (wholeBlocks > 0)
    {
        size_t count = wholeBlocks * m_BlockSize;
        if (!m_Cache->ReadUncached(destination, position, count))
        {
            MarkCorrupted();
            memset(out, 0, total);
            return;
        }
        destination += count;
        position += count;
        length -= count;
        Seek(position);
    }
    if (length != 0)
    {
        ReadAcrossBlocks(destination, length);
        if (m_OutOfRange)
            memset(out, 0, total);
    }
}

void CachedStreamReader::Skip(size_t count)
{
    m_Cursor += count;
    if (m_Cursor > m_BlockEnd)
        Seek(GetPosition());
}

void CachedStreamReader::Align()
{
    size_t offset = static_cast<size_t>(m_Cursor - m_BlockStart);
    size_t aligned = (offset + 3) & ~static_cast<size_t>(3);
    m_Cursor += aligned - offset;
    if (m_Cursor > m_BlockEnd)
        Seek(GetPosition());
}
