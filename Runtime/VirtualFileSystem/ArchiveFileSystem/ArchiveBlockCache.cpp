// The block steps of ArchiveStorageReader::Read: whole blocks decompressed straight into the
// caller's buffer, partial reads served from shared cache entries.
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveBlockCache.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/AtomicOps.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"

namespace
{
constexpr uint32_t kStreamWindowSize = 65536;

// The most a block of each kind can grow when decompressed: LZ4 cannot pass 255 to 1, and
// LZMA is given a generous bound. A block that claims more is corrupt and is refused before
// anything of its claimed size is allocated.
bool IsPlausibleBlock(const ArchiveBlock& block)
{
    uint64_t compressed = block.compressedSize;
    switch (block.GetCompressionType())
    {
        case kArchiveCompressionLz4:
        case kArchiveCompressionLz4HC:
            return block.uncompressedSize <= compressed * 255 + 64;
        case kArchiveCompressionLzma:
            return block.uncompressedSize <= compressed * 8192 + 65536;
        default:
            return true;
    }
}

// The stream decoder allocates the dictionary the properties ask for, but it never needs more
// than the block's own size: a corrupt size field must not make it allocate gigabytes.
void ClampLzmaDictionary(dynamic_array<uint8_t>& properties, uint32_t blockSize)
{
    if (properties.size() < 5)
        return;
    uint8_t* p = properties.data();
    uint32_t dictionary = uint32_t(p[1]) | uint32_t(p[2]) << 8 | uint32_t(p[3]) << 16 | uint32_t(p[4]) << 24;
    uint32_t most = blockSize < 4096 ? 4096 : blockSize;
    if (dictionary <= most)
        return;
    for (int i = 0; i < 4; ++i)
        p[1 + i] = uint8_t(most >> (8 * i));
}

// Sizes the held bytes; owned buffers keep their capacity across reuse.
bool ReserveEntryData(ArchiveBlockCacheEntry& entry, size_t size)
{
    if (size <= entry.capacity)
        return true;
    if (!entry.ownsData)
        return false;
    uint8_t* data = static_cast<uint8_t*>(DAVOR_MALLOC_NULL(entry.label, size));
    if (data == nullptr)
        return false;
    if (entry.data != nullptr)
        DAVOR_FREE(entry.label, entry.data);
    entry.data = data;
    entry.capacity = size;
    return true;
}
} // namespace

void ArchiveStorageReader::DestroyStreamState(ArchiveBlockCacheEntry& entry)
{
    if (entry.streamState == nullptr)
        return;
    int type = entry.block != ArchiveBlockCacheEntry::kNoBlock ? m_BlocksInfo.blocks[entry.block].GetCompressionType()
                                                                  : kArchiveCompressionLzma;
    IDecompressor* decompressor = GetDecompressor(type);
    if (decompressor != nullptr)
        decompressor->DestroyStreamState(entry.streamState);
    entry.streamState = nullptr;
}

void ArchiveStorageReader::FreeCacheEntry(ArchiveBlockCacheEntry* entry)
{
    DestroyStreamState(*entry);
    if (entry->ownsData && entry->data != nullptr)
        DAVOR_FREE(entry->label, entry->data);
    DAVOR_DELETE(entry, m_Label);
}

void ArchiveStorageReader::DestroyCache()
{
    Mutex::AutoLock lock(m_CacheLock);
    for (ArchiveBlockCacheEntry* entry : m_CacheEntries)
        FreeCacheEntry(entry);
    m_CacheEntries.clear();
}

void ArchiveStorageReader::ResetCachedBlock(ArchiveBlockCacheEntry& entry, uint32_t block)
{
    if (entry.block != ArchiveBlockCacheEntry::kNoBlock && entry.streamState != nullptr)
    {
        const ArchiveBlock& old = m_BlocksInfo.blocks[entry.block];
        bool keep = block != ArchiveBlockCacheEntry::kNoBlock && m_BlocksInfo.blocks[block].IsStreamed() &&
            m_BlocksInfo.blocks[block].GetCompressionType() == old.GetCompressionType();
        if (!keep)
            DestroyStreamState(entry);
    }
    entry.block = block;
    entry.windowStart = 0;
    entry.heldLength = 0;
    if (block != ArchiveBlockCacheEntry::kNoBlock)
    {
        const ArchiveBlock& info = m_BlocksInfo.blocks[block];
        if (info.IsStreamed() && info.GetCompressionType() != kArchiveCompressionNone)
        {
            IDecompressor* decompressor = GetDecompressor(info.GetCompressionType());
            if (decompressor != nullptr && !decompressor->CreateStreamState(&entry.streamState))
                entry.streamState = nullptr;
        }
    }
    entry.compressedInput.clear();
    entry.consumedPosition = 0;
    entry.compressedRead = 0;
    entry.stamp = ++m_StampCounter;
}

int ArchiveStorageReader::DecompressWholeBlock(ArchiveBlockCacheEntry& entry)
{
    const ArchiveBlock& block = m_BlocksInfo.blocks[entry.block];
    IDecompressor* decompressor = GetDecompressor(block.GetCompressionType());
    if (decompressor == nullptr && block.GetCompressionType() != kArchiveCompressionNone)
        return -1;
    entry.heldLength = 0;
    entry.windowStart = 0;
    uint64_t compressedOffset = m_CompressedBlockOffsets[entry.block];
    // The stored bytes must be there before buffers of the claimed sizes are made.
    if (m_DataOffset + compressedOffset + block.compressedSize > GetFileSize())
        return 1;
    if (block.compressedSize != block.uncompressedSize && !IsPlausibleBlock(block))
        return -1;
    if (!ReserveEntryData(entry, block.uncompressedSize))
        return -1;
    uint64_t got = 0;
    if (block.compressedSize == block.uncompressedSize)
    {
        // Compression that did not pay was kept as stored bytes.
        if (!ReadRaw(compressedOffset, block.uncompressedSize, entry.data, &got))
            return -2;
        if (got < block.uncompressedSize)
            return 1;
        entry.heldLength = block.uncompressedSize;
        return 0;
    }
    if (decompressor == nullptr)
        return -1;
    entry.compressedInput.resize_uninitialized(block.compressedSize);
    if (!ReadRaw(compressedOffset, block.compressedSize, entry.compressedInput.data(), &got))
        return -2;
    if (got < block.compressedSize)
        return 1;
    size_t consumed = block.compressedSize;
    size_t produced = block.uncompressedSize;
    if (!decompressor->Decompress(entry.compressedInput.data(), &consumed, entry.data, &produced) || produced != block.uncompressedSize)
        return -1;
    entry.heldLength = produced;
    return 0;
}

int ArchiveStorageReader::DecompressNextChunk(ArchiveBlockCacheEntry& entry, uint32_t maxBytes)
{
    const ArchiveBlock& block = m_BlocksInfo.blocks[entry.block];
    int type = block.GetCompressionType();
    IDecompressor* decompressor = GetDecompressor(type);
    if (decompressor == nullptr && type != kArchiveCompressionNone)
        return -1;
    entry.windowStart += static_cast<uint32_t>(entry.heldLength);
    entry.heldLength = 0;
    uint32_t left = block.uncompressedSize - entry.windowStart;
    uint32_t want = maxBytes < left ? maxBytes : left;
    if (!ReserveEntryData(entry, want))
        return -1;
    uint64_t compressedOffset = m_CompressedBlockOffsets[entry.block];
    size_t produced = 0;
    int code = 0;
    while (produced < want)
    {
        if (entry.consumedPosition >= entry.compressedInput.size())
        {
            uint32_t unread = block.compressedSize - entry.compressedRead;
            uint32_t toRead = maxBytes < unread ? maxBytes : unread;
            entry.compressedInput.resize_uninitialized(toRead);
            uint64_t got = 0;
            if (toRead > 0 && !ReadRaw(compressedOffset + entry.compressedRead, toRead, entry.compressedInput.data(), &got))
            {
                entry.compressedInput.clear();
                code = -2;
                break;
            }
            entry.compressedInput.resize_uninitialized(static_cast<size_t>(got));
            if (entry.compressedRead == 0 && type == kArchiveCompressionLzma)
            {
                // Nor more than the stored bytes present could ever fill.
                uint64_t start = m_DataOffset + compressedOffset;
                uint64_t fileSize = GetFileSize();
                uint64_t present = fileSize > start ? fileSize - start : 0;
                uint64_t fillable = present * 8192 + 65536;
                ClampLzmaDictionary(entry.compressedInput, fillable < block.uncompressedSize ? uint32_t(fillable) : block.uncompressedSize);
            }
            entry.consumedPosition = 0;
            entry.compressedRead += static_cast<uint32_t>(got);
        }
        size_t in = entry.compressedInput.size() - entry.consumedPosition;
        size_t out = want - produced;
        bool endOfInput = entry.windowStart + want == block.uncompressedSize && entry.compressedRead == block.compressedSize;
        if (in == 0 && !endOfInput)
        {
            code = 1;
            break;
        }
        if (type == kArchiveCompressionNone)
        {
            size_t n = in < out ? in : out;
            memcpy(entry.data + produced, entry.compressedInput.data() + entry.consumedPosition, n);
            entry.consumedPosition += static_cast<uint32_t>(n);
            produced += n;
            if (n == 0)
            {
                code = 1;
                break;
            }
            continue;
        }
        size_t consumed = in;
        size_t made = out;
        const void* source = in > 0 ? entry.compressedInput.data() + entry.consumedPosition : nullptr;
        if (!decompressor->DecompressStream(entry.streamState, source, &consumed, entry.data + produced, &made, endOfInput))
        {
            code = -1;
            break;
        }
        if (consumed == 0 && made == 0)
        {
            code = 1;
            break;
        }
        entry.consumedPosition += static_cast<uint32_t>(consumed);
        produced += made;
    }
    entry.heldLength = produced;
    return code;
}

bool ArchiveStorageReader::ReadWholeBlock(size_t block, void* buffer, uint64_t* bytesRead)
{
    *bytesRead = 0;
    const ArchiveBlock& info = m_BlocksInfo.blocks[block];
    if (info.GetCompressionType() == kArchiveCompressionNone)
        return ReadRaw(m_CompressedBlockOffsets[block], info.uncompressedSize, buffer, bytesRead);
    ArchiveBlockCacheEntry entry(m_Label);
    entry.data = static_cast<uint8_t*>(buffer);
    entry.capacity = info.uncompressedSize;
    entry.ownsData = false;
    {
        Mutex::AutoLock lock(m_CacheLock);
        ResetCachedBlock(entry, static_cast<uint32_t>(block));
    }
    int code = info.IsStreamed() ? DecompressNextChunk(entry, info.uncompressedSize) : DecompressWholeBlock(entry);
    if (code == 0)
        *bytesRead = info.uncompressedSize;
    DestroyStreamState(entry);
    return code >= 0;
}

ArchiveBlockCacheEntry* ArchiveStorageReader::FindCachedBlock(size_t block, uint64_t inBlockOffset)
{
    bool streamed = m_BlocksInfo.blocks[block].IsStreamed();
    Mutex::AutoLock lock(m_CacheLock);
    for (ArchiveBlockCacheEntry* entry : m_CacheEntries)
    {
        if (entry->block != block)
            continue;
        if (!streamed)
        {
            AtomicIncrement(&entry->users);
            m_CacheLock.Unlock();
            while (AtomicLoad(&entry->busy) != 0)
                Thread::Sleep(0.01);
            m_CacheLock.Lock();
            if (entry->block == ArchiveBlockCacheEntry::kNoBlock)
            {
                // Its filling failed: the caller tries the block itself.
                AtomicDecrement(&entry->users);
                return nullptr;
            }
            entry->stamp = ++m_StampCounter;
            return entry;
        }
        if (!AtomicCompareExchange(&entry->busy, 0, 1))
            continue;
        if (inBlockOffset >= entry->windowStart && inBlockOffset <= entry->windowStart + entry->heldLength)
        {
            AtomicIncrement(&entry->users);
            entry->stamp = ++m_StampCounter;
            return entry;
        }
        AtomicExchange(&entry->busy, 0);
    }
    return nullptr;
}

ArchiveBlockCacheEntry* ArchiveStorageReader::AcquireCachedBlock(size_t block, int* code)
{
    ArchiveBlockCacheEntry* entry = nullptr;
    {
        Mutex::AutoLock lock(m_CacheLock);
        for (ArchiveBlockCacheEntry* candidate : m_CacheEntries)
        {
            if (AtomicLoad(&candidate->users) != 0 || !AtomicCompareExchange(&candidate->busy, 0, 1))
                continue;
            if (entry == nullptr || candidate->stamp < entry->stamp)
            {
                if (entry != nullptr)
                    AtomicExchange(&entry->busy, 0);
                entry = candidate;
            }
            else
            {
                AtomicExchange(&candidate->busy, 0);
            }
        }
        if (entry == nullptr)
        {
            entry = DAVOR_NEW(ArchiveBlockCacheEntry, m_Label)(m_Label);
            entry->busy = 1;
            m_CacheEntries.push_back(entry);
        }
        ResetCachedBlock(*entry, static_cast<uint32_t>(block));
        AtomicExchange(&entry->users, 1);
    }
    bool streamed = m_BlocksInfo.blocks[block].IsStreamed();
    *code = streamed ? DecompressNextChunk(*entry, kStreamWindowSize) : DecompressWholeBlock(*entry);
    if (*code >= 0 && (*code != 1 || streamed))
    {
        if (!streamed)
            AtomicExchange(&entry->busy, 0);
        return entry;
    }
    Mutex::AutoLock lock(m_CacheLock);
    ResetCachedBlock(*entry, ArchiveBlockCacheEntry::kNoBlock);
    AtomicDecrement(&entry->users);
    AtomicExchange(&entry->busy, 0);
    return nullptr;
}

void ArchiveStorageReader::ReleaseCachedBlock(ArchiveBlockCacheEntry* entry)
{
    bool streamed = entry->block != ArchiveBlockCacheEntry::kNoBlock && m_BlocksInfo.blocks[entry->block].IsStreamed();
    AtomicDecrement(&entry->users);
    if (streamed)
        AtomicExchange(&entry->busy, 0);
}

bool ArchiveStorageReader::ReadFromBlock(size_t block, uint64_t inBlockOffset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    *bytesRead = 0;
    const ArchiveBlock& info = m_BlocksInfo.blocks[block];
    if (info.GetCompressionType() == kArchiveCompressionNone)
        return ReadRaw(m_CompressedBlockOffsets[block] + inBlockOffset, size, buffer, bytesRead);
    int code = 0;
    ArchiveBlockCacheEntry* entry = FindCachedBlock(block, inBlockOffset);
    if (entry == nullptr)
        entry = AcquireCachedBlock(block, &code);
    if (entry == nullptr)
        return code >= 0;
    uint8_t* output = static_cast<uint8_t*>(buffer);
    uint64_t copied = 0;
    code = 0;
    while (copied < size)
    {
        uint64_t position = inBlockOffset + copied;
        uint64_t windowEnd = uint64_t(entry->windowStart) + entry->heldLength;
        if (position >= entry->windowStart && position < windowEnd)
        {
            uint64_t available = windowEnd - position;
            uint64_t n = size - copied < available ? size - copied : available;
            memcpy(output + copied, entry->data + (position - entry->windowStart), n);
            copied += n;
            continue;
        }
        if (!info.IsStreamed())
            break;
        code = DecompressNextChunk(*entry, kStreamWindowSize);
        if (code != 0)
            break;
    }
    ReleaseCachedBlock(entry);
    *bytesRead = copied;
    return code >= 0;
}
