#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"

#include <cfloat>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveBlockCache.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

namespace
{
// Shortest stored forms, used to check counts against the bytes present.
constexpr uint64_t kStoredBlockSize = 10;
constexpr uint64_t kMinStoredNodeSize = 8 + 8 + 4 + 1;
constexpr uint64_t kMinLegacyNodeSize = 1 + 4 + 4;
// A compressed blocks info may not claim to grow beyond this ratio (plus slack), so that a few
// bytes cannot ask for gigabytes.
constexpr uint64_t kMaxBlocksInfoRatio = 1024;
constexpr uint64_t kBlocksInfoSlack = 65536;

bool ReadExact(ArchiveInput& input, void* buffer, uint64_t size)
{
    uint64_t got = 0;
    return input.Read(buffer, size, &got) && got == size;
}

bool ReadU16(ArchiveInput& input, uint16_t& value)
{
    uint8_t b[2];
    if (!ReadExact(input, b, 2))
        return false;
    value = static_cast<uint16_t>((b[0] << 8) | b[1]);
    return true;
}

bool ReadU32(ArchiveInput& input, uint32_t& value)
{
    uint8_t b[4];
    if (!ReadExact(input, b, 4))
        return false;
    value = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
    return true;
}

bool ReadU64(ArchiveInput& input, uint64_t& value)
{
    uint32_t high, low;
    if (!ReadU32(input, high) || !ReadU32(input, low))
        return false;
    value = (uint64_t(high) << 32) | low;
    return true;
}

uint64_t Remaining(ArchiveInput& input)
{
    uint64_t size = input.Size();
    uint64_t position = input.Position();
    return position < size ? size - position : 0;
}

bool IsSerializedFileName(const core::string& path)
{
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == core::string::npos || (slash != core::string::npos && dot < slash))
        return true;
    core::string_ref extension = core::string_ref(path).substr(dot + 1);
    return extension == "assets" || extension == "sharedAssets";
}

// An item count, refused when the bytes left could not hold that many items of the shortest form.
bool ReadCount(ArchiveInput& input, uint64_t minItemSize, uint32_t& count)
{
    return ReadU32(input, count) && count * minItemSize <= Remaining(input);
}

bool ReadEngineStrings(ArchiveInput& input, ArchiveStorageHeader& header)
{
    core::string text;
    if (!ArchiveStorageReader::ReadString(input, text))
        return false;
    header.engineVersion = text;
    if (!ArchiveStorageReader::ReadString(input, text))
        return false;
    header.engineRevision = text;
    return true;
}

// The current node form: offset, size, flags, then the path.
bool ReadStoredNodes(ArchiveInput& input, dynamic_array<ArchiveNode>& nodes)
{
    uint32_t count;
    if (!ReadCount(input, kMinStoredNodeSize, count))
        return false;
    nodes.clear();
    nodes.reserve(count);
    core::string path;
    for (uint32_t i = 0; i < count; ++i)
    {
        ArchiveNode node;
        if (!ReadU64(input, node.offset) || !ReadU64(input, node.size) || !ReadU32(input, node.flags) ||
            !ArchiveStorageReader::ReadString(input, path))
            return false;
        node.path = path;
        nodes.push_back(node);
    }
    return true;
}
} // namespace

bool ArchiveMemoryInput::Read(void* buffer, uint64_t size, uint64_t* bytesRead)
{
    uint64_t available = m_Position < m_Size ? m_Size - m_Position : 0;
    uint64_t n = size < available ? size : available;
    if (n > 0)
        memcpy(buffer, m_Data + m_Position, n);
    m_Position += n;
    *bytesRead = n;
    return true;
}

bool ArchiveMemoryInput::Seek(uint64_t position)
{
    if (position > m_Size)
        return false;
    m_Position = position;
    return true;
}

// The archive file through the reader's accessor; every read holds the file lock.
class ArchiveStorageReader::FileInput : public ArchiveInput
{
public:
    explicit FileInput(ArchiveStorageReader& reader) : m_Reader(reader) {}
    bool Read(void* buffer, uint64_t size, uint64_t* bytesRead) override
    {
        Mutex::AutoLock lock(m_Reader.m_FileLock);
        *bytesRead = 0;
        if (!m_Reader.m_File.Read(m_Position, size, buffer, bytesRead))
            return false;
        m_Position += *bytesRead;
        return true;
    }
    bool Seek(uint64_t position) override
    {
        if (position > Size())
            return false;
        m_Position = position;
        return true;
    }
    uint64_t Position() const override { return m_Position; }
    uint64_t Size() override
    {
        Mutex::AutoLock lock(m_Reader.m_FileLock);
        int64_t size = m_Reader.m_File.Size();
        return size > 0 ? static_cast<uint64_t>(size) : 0;
    }

private:
    ArchiveStorageReader& m_Reader;
    uint64_t m_Position = 0;
};

ArchiveStorageReader::ArchiveStorageReader(MemLabelId label)
    : ThreadSharedObject<ArchiveStorageReader>(label)
    , m_Nodes(label)
    , m_UncompressedBlockOffsets(label)
    , m_CompressedBlockOffsets(label)
    , m_DirectoryAccumulator(label)
    , m_CacheEntries(label)
    , m_Label(label)
{
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    DestroyCache();
    for (IDecompressor*& decompressor : m_Decompressors)
    {
        if (decompressor != nullptr)
            DAVOR_DELETE(decompressor, m_Label);
        decompressor = nullptr;
    }
    m_File.Close();
    if (m_Entry != nullptr)
        DAVOR_DELETE(m_Entry, m_Label);
}

const char* ArchiveStorageReader::GetArchivePath() const
{
    return m_Entry != nullptr ? m_Entry->GetPath() : "";
}

uint64_t ArchiveStorageReader::GetFileSize()
{
    Mutex::AutoLock lock(m_FileLock);
    return m_File.IsOpen() ? static_cast<uint64_t>(m_File.Size()) : 0;
}

uint64_t ArchiveStorageReader::GetStreamSize() const
{
    return m_UncompressedBlockOffsets.empty() ? 0 : m_UncompressedBlockOffsets.back();
}

bool ArchiveStorageReader::ReadString(ArchiveInput& input, core::string& text)
{
    text.clear();
    char chunk[64];
    bool readAnything = false;
    for (;;)
    {
        uint64_t start = input.Position();
        uint64_t got = 0;
        if (!input.Read(chunk, sizeof(chunk), &got) || got == 0)
            return readAnything;
        readAnything = true;
        const void* nul = memchr(chunk, 0, got);
        if (nul != nullptr)
        {
            size_t length = static_cast<const char*>(nul) - chunk;
            text.append(chunk, length);
            return input.Seek(start + length + 1);
        }
        text.append(chunk, got);
    }
}

int ArchiveStorageReader::ReadSignature(ArchiveInput& input, ArchiveStorageHeader& header)
{
    core::string signature;
    if (!ReadString(input, signature))
        return -1;
    if (signature == kArchiveSignatureFS)
    {
        header.signature = signature;
        return 0;
    }
    if (signature == kArchiveSignatureArchive || signature == kArchiveSignatureRaw)
    {
        header.signature = signature;
        header.flags = (header.flags & ~0x7fu) | kArchiveBlocksAndDirectoryInfoCombined;
        return 0;
    }
    if (signature == kArchiveSignatureWeb)
    {
        header.signature = signature;
        uint64_t position = input.Position();
        uint32_t version = 0;
        if (ReadU32(input, version) && version == 6)
        {
            header.signature = kArchiveSignatureFS;
            header.flags |= kArchiveOldWebFormat6;
        }
        if (!input.Seek(position))
            return -1;
        header.flags &= ~0x7fu;
        return 0;
    }
    return -1;
}

int ArchiveStorageReader::ReadHeader(ArchiveInput& input, ArchiveStorageHeader& header)
{
    if (header.signature != kArchiveSignatureFS)
        return -1;
    if (!ReadU32(input, header.version))
        return 1;
    if (header.version > 6)
        return -1;
    if (!ReadEngineStrings(input, header))
        return 1;
    if (!ReadU64(input, header.size) || !ReadU32(input, header.compressedBlocksInfoSize) ||
        !ReadU32(input, header.uncompressedBlocksInfoSize))
        return 1;
    if (header.uncompressedBlocksInfoSize < header.compressedBlocksInfoSize)
        return -1;
    if (!ReadU32(input, header.flags))
        return 1;
    return 0;
}

int ArchiveStorageReader::ReadLegacyWebHeader(ArchiveInput& input, ArchiveStorageHeader& header, ArchiveBlocksInfo* blocksInfo)
{
    if (!ReadU32(input, header.version) || !ReadEngineStrings(input, header))
        return 1;
    uint8_t ignored[20];
    if (header.version >= 4 && !ReadExact(input, ignored, 20))
        return 1;
    uint32_t minimumStreamed, headerSize, levelsBeforeStreaming, levelCount;
    if (!ReadU32(input, minimumStreamed) || !ReadU32(input, headerSize) || !ReadU32(input, levelsBeforeStreaming) ||
        !ReadU32(input, levelCount))
        return 1;
    if (levelCount < levelsBeforeStreaming || levelCount == 0)
        return -1;
    if (uint64_t(levelCount) * 8 > Remaining(input))
        return 1;
    uint32_t compressedSize = 0, uncompressedSize = 0;
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        if (!ReadU32(input, compressedSize) || !ReadU32(input, uncompressedSize))
            return 1;
    }
    header.size = 0;
    if (header.version >= 2)
    {
        uint32_t completeSize;
        if (!ReadU32(input, completeSize))
            return 1;
        header.size = completeSize;
    }
    uint32_t unused;
    if (header.version >= 3 && !ReadU32(input, unused))
        return 1;
    header.compressedBlocksInfoSize = headerSize;
    header.uncompressedBlocksInfoSize = headerSize;
    header.flags = 0;
    if (blocksInfo != nullptr)
    {
        ArchiveBlock block;
        block.uncompressedSize = uncompressedSize;
        block.compressedSize = compressedSize;
        int type = header.signature == kArchiveSignatureWeb ? kArchiveCompressionLzma : kArchiveCompressionNone;
        block.flags = static_cast<uint16_t>(kArchiveBlockStreamed | type);
        blocksInfo->blocks.clear();
        blocksInfo->blocks.push_back(block);
    }
    return 0;
}

int ArchiveStorageReader::ReadBlocksInfo(ArchiveInput& input)
{
    if (!ReadExact(input, m_BlocksInfo.keptBytes, sizeof(m_BlocksInfo.keptBytes)))
        return 1;
    uint32_t count;
    if (!ReadCount(input, kStoredBlockSize, count))
        return 1;
    m_BlocksInfo.blocks.clear();
    m_BlocksInfo.blocks.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        ArchiveBlock block;
        if (!ReadU32(input, block.uncompressedSize) || !ReadU32(input, block.compressedSize) || !ReadU16(input, block.flags))
            return 1;
        m_BlocksInfo.blocks.push_back(block);
    }
    return 0;
}

int ArchiveStorageReader::ReadDirectory(ArchiveInput& input, dynamic_array<ArchiveNode>& nodes) const
{
    if (m_Header.signature == kArchiveSignatureRaw || m_Header.signature == kArchiveSignatureWeb)
        return ReadLegacyDirectory(input, nodes);
    if (m_Header.signature == kArchiveSignatureArchive)
        return -1;
    return ReadStoredNodes(input, nodes) ? 0 : 1;
}

int ArchiveStorageReader::ReadLegacyDirectory(ArchiveInput& input, dynamic_array<ArchiveNode>& nodes) const
{
    uint32_t count;
    if (!ReadCount(input, kMinLegacyNodeSize, count))
        return 1;
    nodes.clear();
    nodes.reserve(count);
    core::string path;
    for (uint32_t i = 0; i < count; ++i)
    {
        ArchiveNode node;
        uint32_t offset, size;
        if (!ReadString(input, path) || !ReadU32(input, offset) || !ReadU32(input, size))
            return 1;
        node.path = path;
        node.offset = offset;
        node.size = size;
        node.flags = IsSerializedFileName(path) ? uint32_t(kArchiveNodeSerializedFile) : 0u;
        nodes.push_back(node);
    }
    return 0;
}

bool ArchiveStorageReader::ValidateNodes(const dynamic_array<ArchiveNode>& nodes) const
{
    uint64_t streamSize = 0;
    for (const ArchiveBlock& block : m_BlocksInfo.blocks)
        streamSize += block.uncompressedSize;
    for (const ArchiveNode& node : nodes)
    {
        if (node.offset > streamSize || node.size > streamSize - node.offset)
            return false;
    }
    return true;
}

int ArchiveStorageReader::ReadLegacyWebBlocks(ArchiveInput& input)
{
    int code = ReadLegacyWebHeader(input, m_Header, &m_BlocksInfo);
    return code != 0 ? code : ValidateBlocks();
}

int ArchiveStorageReader::ReadAndAdoptDirectory(ArchiveInput& input)
{
    dynamic_array<ArchiveNode> nodes(m_Label);
    int code = ReadDirectory(input, nodes);
    return code != 0 ? code : AdoptNodes(nodes);
}

int ArchiveStorageReader::AdoptNodes(dynamic_array<ArchiveNode>& nodes)
{
    if (!ValidateNodes(nodes))
        return -1;
    m_Nodes.swap(nodes);
    m_DirectoryKnown = true;
    return 0;
}

int ArchiveStorageReader::ValidateBlocks() const
{
    for (const ArchiveBlock& block : m_BlocksInfo.blocks)
    {
        // A stored block holds its bytes as they are; a block with data has stored bytes.
        if (block.GetCompressionType() == kArchiveCompressionNone && block.compressedSize != block.uncompressedSize)
            return -1;
        if (block.uncompressedSize > 0 && block.compressedSize == 0)
            return -1;
    }
    return 0;
}

int ArchiveStorageReader::ReadBlocksInfoAndDirectory(ArchiveInput& input)
{
    int code = ReadBlocksInfo(input);
    if (code != 0)
        return code;
    code = ValidateBlocks();
    if (code != 0)
        return code;
    if ((m_Header.flags & kArchiveBlocksAndDirectoryInfoCombined) == 0)
    {
        m_DirectoryKnown = true;
        return 0;
    }
    return ReadAndAdoptDirectory(input);
}

int ArchiveStorageReader::ReadLegacyArchive(ArchiveInput& input, uint64_t offset)
{
    if (m_Header.signature == kArchiveSignatureRaw)
    {
        int code = ReadLegacyWebBlocks(input);
        if (code != 0)
            return code;
        m_Header.flags = kArchiveBlocksAndDirectoryInfoCombined;
        // The directory lies at the start of the stored data, its position counted from the file start.
        if (!input.Seek(m_Header.compressedBlocksInfoSize))
            return 1;
        return ReadAndAdoptDirectory(input);
    }

    uint64_t headerOffset;
    if (!ReadU64(input, headerOffset))
        return 1;
    if (!input.Seek(headerOffset))
        return 1;
    uint32_t version;
    if (!ReadU32(input, version))
        return 1;
    if (version != 5)
        return -1;
    m_Header.version = version;
    if (!ReadEngineStrings(input, m_Header))
        return 1;
    uint8_t ignored[24];
    uint32_t directoryOffset;
    if (!ReadExact(input, ignored, sizeof(ignored)) || !ReadU32(input, directoryOffset))
        return 1;
    if (!input.Seek(headerOffset + directoryOffset))
        return 1;
    uint32_t dataOffset;
    if (!ReadU32(input, dataOffset))
        return 1;
    m_Header.compressedBlocksInfoSize = dataOffset;
    m_Header.uncompressedBlocksInfoSize = dataOffset;
    m_Header.flags = kArchiveBlocksAndDirectoryInfoCombined;
    m_Header.size = input.Size() - offset;

    dynamic_array<ArchiveNode> nodes(m_Label);
    // The node form is that of the current layout.
    if (!ReadStoredNodes(input, nodes))
        return 1;

    uint32_t blockCount;
    if (!ReadU32(input, blockCount))
        return 1;
    m_BlocksInfo.blocks.clear();
    if (blockCount > 0)
    {
        // A start offset, n end offsets and n + 1 entries of 16 bytes.
        if (8 + uint64_t(blockCount) * 8 + (uint64_t(blockCount) + 1) * 16 > Remaining(input))
            return 1;
        uint64_t previousEnd;
        if (!ReadU64(input, previousEnd))
            return 1;
        m_BlocksInfo.blocks.resize(blockCount);
        for (uint32_t i = 0; i < blockCount; ++i)
        {
            uint64_t end;
            if (!ReadU64(input, end))
                return 1;
            if (end < previousEnd || end - previousEnd > UINT32_MAX)
                return -1;
            m_BlocksInfo.blocks[i].uncompressedSize = static_cast<uint32_t>(end - previousEnd);
            previousEnd = end;
        }
        uint64_t previousOffset = 0;
        uint32_t previousType = 0, previousStreamed = 0;
        for (uint32_t i = 0; i <= blockCount; ++i)
        {
            uint64_t compressedOffset;
            uint32_t type, streamed;
            if (!ReadU64(input, compressedOffset) || !ReadU32(input, type) || !ReadU32(input, streamed))
                return 1;
            if (i > 0)
            {
                if (compressedOffset < previousOffset || compressedOffset - previousOffset > UINT32_MAX)
                    return -1;
                ArchiveBlock& block = m_BlocksInfo.blocks[i - 1];
                block.compressedSize = static_cast<uint32_t>(compressedOffset - previousOffset);
                block.flags = static_cast<uint16_t>((previousType & kArchiveBlockCompressionTypeMask) |
                    ((previousStreamed & 1) != 0 ? uint32_t(kArchiveBlockStreamed) : 0u));
            }
            previousOffset = compressedOffset;
            previousType = type;
            previousStreamed = streamed;
        }
    }
    int code = ValidateBlocks();
    if (code != 0)
        return code;
    return AdoptNodes(nodes);
}

int ArchiveStorageReader::Initialize(uint64_t offset)
{
    FileInput input(*this);
    if (!input.Seek(offset))
        return -1;
    m_Header = ArchiveStorageHeader();
    m_BlocksInfo.blocks.clear();
    m_Nodes.clear();
    m_DirectoryKnown = false;
    m_SkipLength = false;
    if (ReadSignature(input, m_Header) != 0)
        return -1;

    if (m_Header.signature == kArchiveSignatureArchive || m_Header.signature == kArchiveSignatureRaw)
    {
        int code = ReadLegacyArchive(input, offset);
        if (code != 0)
            return code;
    }
    else if (m_Header.signature == kArchiveSignatureWeb)
    {
        int code = ReadLegacyWebBlocks(input);
        if (code != 0)
            return code;
    }
    else
    {
        int code = ReadHeader(input, m_Header);
        if (code != 0)
            return code;
        uint64_t blocksInfoOffset = m_Header.GetBlocksInfoOffset();
        if (blocksInfoOffset == UINT64_MAX || blocksInfoOffset > UINT64_MAX - offset || !input.Seek(offset + blocksInfoOffset))
            return 1;
        int type = static_cast<int>(m_Header.flags & kArchiveHeaderCompressionTypeMask);
        uint32_t compressedSize = m_Header.compressedBlocksInfoSize;
        uint32_t uncompressedSize = m_Header.uncompressedBlocksInfoSize;
        // The stored blocks info is parsed from memory: every count in it is then checked
        // against the bytes actually present.
        uint32_t storedSize = type == kArchiveCompressionNone ? uncompressedSize : compressedSize;
        if (storedSize > Remaining(input))
            return 1;
        dynamic_array<uint8_t> stored(m_Label);
        stored.resize_uninitialized(storedSize);
        if (!ReadExact(input, stored.data(), storedSize))
            return 1;
        if (type == kArchiveCompressionNone)
        {
            ArchiveMemoryInput memory(stored.data(), stored.size());
            code = ReadBlocksInfoAndDirectory(memory);
        }
        else
        {
            IDecompressor* decompressor = GetDecompressor(type);
            if (decompressor == nullptr)
                return -1;
            if (uint64_t(uncompressedSize) > uint64_t(compressedSize) * kMaxBlocksInfoRatio + kBlocksInfoSlack)
                return 1;
            uint8_t* unpacked = static_cast<uint8_t*>(DAVOR_MALLOC_NULL(m_Label, uncompressedSize));
            if (unpacked == nullptr)
                return 1;
            size_t consumed = compressedSize;
            size_t produced = uncompressedSize;
            if (!decompressor->Decompress(stored.data(), &consumed, unpacked, &produced) || produced != uncompressedSize)
            {
                DAVOR_FREE(m_Label, unpacked);
                return 1;
            }
            ArchiveMemoryInput memory(unpacked, uncompressedSize);
            code = ReadBlocksInfoAndDirectory(memory);
            DAVOR_FREE(m_Label, unpacked);
        }
        if (code != 0)
            return code;
    }

    uint64_t dataOffset = m_Header.GetDataOffset();
    if (dataOffset > UINT64_MAX - offset)
        return 1;
    m_DataOffset = offset + dataOffset;
    if (!input.Seek(m_DataOffset))
        return 1;
    if (m_Header.signature == kArchiveSignatureWeb && !m_BlocksInfo.blocks.empty() && m_BlocksInfo.blocks[0].compressedSize > 8)
    {
        m_BlocksInfo.blocks[0].compressedSize -= 8;
        m_SkipLength = true;
    }
    return 0;
}

void ArchiveStorageReader::BuildOffsetTables()
{
    size_t count = m_BlocksInfo.blocks.size();
    m_UncompressedBlockOffsets.resize_uninitialized(count + 1);
    m_CompressedBlockOffsets.resize_uninitialized(count + 1);
    m_UncompressedBlockOffsets[0] = 0;
    m_CompressedBlockOffsets[0] = 0;
    for (size_t i = 0; i < count; ++i)
    {
        m_UncompressedBlockOffsets[i + 1] = m_UncompressedBlockOffsets[i] + m_BlocksInfo.blocks[i].uncompressedSize;
        m_CompressedBlockOffsets[i + 1] = m_CompressedBlockOffsets[i] + m_BlocksInfo.blocks[i].compressedSize;
    }
}

int ArchiveStorageReader::OpenArchive(const char* path, uint64_t offset, bool closeWhenIdle, bool reportErrors)
{
    FileEntryData entry(path);
    return OpenArchive(entry, offset, closeWhenIdle, reportErrors);
}

int ArchiveStorageReader::OpenArchive(const FileEntryData& entry, uint64_t offset, bool closeWhenIdle, bool reportErrors)
{
    if (m_Entry != nullptr)
        DAVOR_DELETE(m_Entry, m_Label);
    m_Entry = DAVOR_NEW(FileEntryData, m_Label)(entry);
    const char* path = m_Entry->GetPath();
    m_CloseWhenIdle = closeWhenIdle;
    if (!OpenFile(reportErrors))
        return -1;
    int code = Initialize(offset);
    if (code != 0)
    {
        if (code == -1 && reportErrors)
            ErrorString(FormatString("Unable to read header from archive file: %s", path));
        CloseFile();
        m_UncompressedBlockOffsets.clear();
        m_CompressedBlockOffsets.clear();
        return code;
    }
    BuildOffsetTables();

    // Largest block buffer: the largest non-streamed compressed block (at least 64 KiB) scaled
    // by the best compression ratio of any block. Empty blocks have no ratio; every other block
    // has stored bytes (checked while parsing), so the ratio is never 0.
    const dynamic_array<ArchiveBlock>& blocks = m_BlocksInfo.blocks;
    if (blocks.empty())
    {
        m_LargestBlockBuffer = 0;
        return 0;
    }
    uint32_t largest = 65536;
    float ratio = FLT_MAX;
    for (const ArchiveBlock& block : blocks)
    {
        if (!block.IsStreamed() && block.compressedSize > largest)
            largest = block.compressedSize;
        if (block.uncompressedSize == 0)
            continue;
        float blockRatio = static_cast<float>(block.compressedSize) / static_cast<float>(block.uncompressedSize);
        if (blockRatio < ratio)
            ratio = blockRatio;
    }
    if (ratio == FLT_MAX || ratio <= 0.0f)
        ratio = 1.0f;
    double buffer = static_cast<double>(largest) / static_cast<double>(ratio);
    m_LargestBlockBuffer = buffer >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(buffer);
    return 0;
}

bool ArchiveStorageReader::OpenFile(bool reportErrors)
{
    Mutex::AutoLock lock(m_FileLock);
    if (m_OpenCount++ > 0)
        return true;
    if (m_Entry != nullptr && m_File.Open(*m_Entry, kReadPermission))
        return true;
    // A failed open leaves no user behind, so a later open tries the file again.
    --m_OpenCount;
    if (reportErrors)
        ErrorString(FormatString("Unable to open archive file: %s", GetArchivePath()));
    return false;
}

void ArchiveStorageReader::CloseFile()
{
    if (!m_CloseWhenIdle)
        return;
    Mutex::AutoLock lock(m_FileLock);
    if (m_OpenCount <= 0)
        return;
    if (--m_OpenCount == 0)
    {
        m_File.Close();
        DestroyCache();
    }
}

bool ArchiveStorageReader::FindBlock(uint64_t offset, size_t* index) const
{
    size_t count = m_BlocksInfo.blocks.size();
    if (count == 0 || m_UncompressedBlockOffsets.size() != count + 1 || offset >= m_UncompressedBlockOffsets[count])
        return false;
    // First table entry greater than the offset, minus one.
    size_t low = 0, high = count + 1;
    while (low < high)
    {
        size_t middle = (low + high) / 2;
        if (m_UncompressedBlockOffsets[middle] > offset)
            high = middle;
        else
            low = middle + 1;
    }
    *index = low - 1;
    return true;
}

bool ArchiveStorageReader::HasStreamedCompressedBlocks() const
{
    for (const ArchiveBlock& block : m_BlocksInfo.blocks)
    {
        if (block.GetCompressionType() != kArchiveCompressionNone && block.IsStreamed())
            return true;
    }
    return false;
}

bool ArchiveStorageReader::GetNodeFileLocation(const ArchiveNode& node, core::string& path, uint64_t& offset, uint64_t& size)
{
    if (m_Entry == nullptr || node.size == 0)
        return false;
    core::string realPath;
    uint64_t baseOffset = 0, baseSize = 0;
    if (!m_Entry->GetFileLocation(realPath, baseOffset, baseSize))
        return false;
    size_t first, last;
    if (!FindBlock(node.offset, &first) || !FindBlock(node.offset + node.size - 1, &last))
        return false;
    for (size_t i = first; i <= last; ++i)
    {
        if (m_BlocksInfo.blocks[i].GetCompressionType() != kArchiveCompressionNone)
            return false;
    }
    path = realPath;
    offset = baseOffset + m_DataOffset + node.offset + m_CompressedBlockOffsets[first] - m_UncompressedBlockOffsets[first];
    size = node.size;
    return true;
}

bool ArchiveStorageReader::Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    *bytesRead = 0;
    size_t first;
    if (m_UncompressedBlockOffsets.empty() || !FindBlock(offset, &first))
        return false;
    uint8_t* output = static_cast<uint8_t*>(buffer);
    uint64_t total = 0;
    size_t count = m_BlocksInfo.blocks.size();
    for (size_t block = first; block < count && total < size; ++block)
    {
        uint64_t blockSize = m_BlocksInfo.blocks[block].uncompressedSize;
        uint64_t inBlock = block == first ? offset - m_UncompressedBlockOffsets[block] : 0;
        uint64_t wanted = size - total;
        uint64_t n = wanted < blockSize - inBlock ? wanted : blockSize - inBlock;
        uint64_t got = 0;
        bool ok = inBlock == 0 && n == blockSize ? ReadWholeBlock(block, output + total, &got)
                                                 : ReadFromBlock(block, inBlock, n, output + total, &got);
        if (!ok)
            return false;
        total += got;
        if (got == 0)
            break;
    }
    if (total > 0 && !m_DirectoryKnown)
        DiscoverDirectory(offset, buffer, total);
    *bytesRead = total;
    return true;
}

bool ArchiveStorageReader::ReadRaw(uint64_t dataOffset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    Mutex::AutoLock lock(m_FileLock);
    *bytesRead = 0;
    uint8_t* output = static_cast<uint8_t*>(buffer);
    if (m_SkipLength && dataOffset <= 4)
    {
        // The 5 property bytes stay where they are; the 8-byte length field after them is skipped.
        uint64_t inPlace = size < 5 - dataOffset ? size : 5 - dataOffset;
        uint64_t got = 0;
        if (!m_File.Read(m_DataOffset + dataOffset, inPlace, output, &got))
            return false;
        *bytesRead = got;
        if (got < inPlace || inPlace == size)
            return true;
        output += inPlace;
        size -= inPlace;
        dataOffset += inPlace;
    }
    uint64_t position = m_DataOffset + dataOffset + (m_SkipLength ? 8 : 0);
    uint64_t got = 0;
    if (!m_File.Read(position, size, output, &got))
        return false;
    *bytesRead += got;
    return true;
}

bool ArchiveStorageReader::ParseDirectoryFrom(const void* bytes, uint64_t size)
{
    ArchiveMemoryInput input(bytes, size);
    dynamic_array<ArchiveNode> nodes(m_Label);
    if (ReadDirectory(input, nodes) != 0 || !ValidateNodes(nodes))
        return false;
    m_Nodes.swap(nodes);
    return true;
}

void ArchiveStorageReader::DiscoverDirectory(uint64_t offset, const void* bytes, uint64_t size)
{
    Mutex::AutoLock lock(m_FileLock);
    if (m_DirectoryKnown)
        return;
    if (offset == 0 && !m_HasAccumulator)
    {
        if (ParseDirectoryFrom(bytes, size))
        {
            m_DirectoryKnown = true;
            return;
        }
    }
    m_HasAccumulator = true;
    // Only bytes that continue the accumulated prefix extend it: a gap would be parsed as zeros.
    if (offset != m_DirectoryAccumulator.size())
        return;
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    m_DirectoryAccumulator.insert(m_DirectoryAccumulator.end(), data, data + size);
    if (ParseDirectoryFrom(m_DirectoryAccumulator.data(), m_DirectoryAccumulator.size()))
    {
        m_DirectoryKnown = true;
        m_DirectoryAccumulator.clear_dealloc();
        m_HasAccumulator = false;
    }
}

IDecompressor* ArchiveStorageReader::GetDecompressor(int type)
{
    if (type <= kArchiveCompressionNone || type >= kArchiveCompressionTypeCount)
        return type == kArchiveCompressionNone ? nullptr : CreateDecompressor(type, m_Label);
    Mutex::AutoLock lock(m_DecompressorLock);
    if (m_Decompressors[type] == nullptr)
        m_Decompressors[type] = CreateDecompressor(type, m_Label);
    return m_Decompressors[type];
}
