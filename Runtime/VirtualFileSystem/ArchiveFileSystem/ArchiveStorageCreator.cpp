#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageCreator.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

namespace
{
void PutU16(dynamic_array<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void PutU32(dynamic_array<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

void PutU64(dynamic_array<uint8_t>& out, uint64_t value)
{
    PutU32(out, uint32_t(value >> 32));
    PutU32(out, uint32_t(value));
}

void PutText(dynamic_array<uint8_t>& out, const core::string& text)
{
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(text.c_str()), reinterpret_cast<const uint8_t*>(text.c_str()) + text.size() + 1);
}

constexpr uint32_t kMaxStreamedBlockSize = 0xFFFFFFFF;
} // namespace

ArchiveStorageCreator::ArchiveStorageCreator() = default;

ArchiveStorageCreator::~ArchiveStorageCreator()
{
    CloseOutput();
    DestroyCompressor();
}

void ArchiveStorageCreator::DestroyCompressor()
{
    if (m_Compressor != nullptr)
    {
        if (m_StreamState != nullptr)
            m_Compressor->DestroyStreamState(m_StreamState);
        DAVOR_DELETE(m_Compressor, kMemFile);
    }
    m_Compressor = nullptr;
    m_StreamState = nullptr;
}

void ArchiveStorageCreator::CloseOutput()
{
    if (m_Entry == nullptr)
        return;
    if (m_Handle != -1)
        m_Entry->GetHandler()->Close(*m_Entry, m_Handle);
    m_Handle = -1;
    DAVOR_DELETE(m_Entry, kMemFile);
    m_Entry = nullptr;
}

bool ArchiveStorageCreator::WriteOutput(uint64_t position, const void* bytes, uint64_t size)
{
    uint64_t written = 0;
    if (m_Entry == nullptr || m_Handle == -1)
        return false;
    bool ok = m_Entry->GetHandler()->Write(m_Handle, position, size, bytes, written);
    return ok && written == size;
}

bool ArchiveStorageCreator::Begin(const char* path)
{
    CloseOutput();
    m_Path = path;
    m_Nodes.clear();
    m_BlocksInfo.blocks.clear();
    m_UncompressedBytes = 0;
    m_StoredBytes = 0;
    m_CheckValue = 0;
    m_HeaderAndBlocksInfoSize = 0;
    m_Pending.clear();
    m_BlockBegun = false;
    m_Header = ArchiveStorageHeader();
    m_Header.flags |= kArchiveBlocksInfoAtTheEnd;

    m_Entry = DAVOR_NEW(FileEntryData, kMemFile)(path);
    if (m_Entry->GetHandler() == nullptr || !m_Entry->GetHandler()->Open(*m_Entry, kWritePermission, m_Handle))
    {
        m_Handle = -1;
        ErrorString(FormatString("Unable to open archive file for writing: '%s', error: %d", path, int(m_Entry->GetErrorCode())));
        CloseOutput();
        return false;
    }
    // The header is written last, over this reserved space.
    uint64_t headerSize = m_Header.GetHeaderSize();
    dynamic_array<uint8_t> zeros(kMemFile);
    zeros.resize_initialized(headerSize, 0);
    if (!WriteOutput(0, zeros.data(), headerSize))
    {
        ErrorString(FormatString("Unable to reserve header in the archive file: '%s'", path));
        return false;
    }
    m_OutputPosition = headerSize;
    return true;
}

bool ArchiveStorageCreator::BeginBlock(bool streamed, int compressionType, uint32_t level, uint32_t blockSize)
{
    if (m_BlockBegun && !EndBlock())
        return false;
    if (m_Compressor != nullptr)
    {
        bool sameType = m_Compressor->GetCompressionType() == compressionType;
        if (m_StreamState != nullptr)
        {
            m_Compressor->DestroyStreamState(m_StreamState);
            m_StreamState = nullptr;
        }
        if (!sameType)
            DestroyCompressor();
    }
    m_BlockSize = blockSize;
    m_Level = level;
    if (compressionType != kArchiveCompressionNone && m_Compressor == nullptr)
    {
        m_Compressor = CreateCompressor(compressionType, kMemFile);
        if (m_Compressor == nullptr)
            return false;
    }
    if (streamed && m_Compressor != nullptr && m_StreamState == nullptr)
    {
        if (!m_Compressor->CreateStreamState(&m_StreamState, static_cast<int>(level)))
        {
            m_StreamState = nullptr;
            return false;
        }
    }
    if (!streamed && m_BlockSize == 0)
        return false;
    m_CurrentBlock = ArchiveBlock();
    m_CurrentBlock.flags = static_cast<uint16_t>((compressionType & kArchiveBlockCompressionTypeMask) | (streamed ? kArchiveBlockStreamed : 0));
    m_BlockBegun = true;
    return true;
}

bool ArchiveStorageCreator::WriteBlock(const uint8_t* pending, uint64_t size)
{
    if (size == 0)
        return true;
    const uint8_t* bytes = pending;
    uint64_t stored = size;
    int type = kArchiveCompressionNone;
    if (m_Compressor != nullptr)
    {
        m_Output.resize_uninitialized(size);
        size_t capacity = size;
        if (m_Compressor->Compress(pending, size, m_Output.data(), &capacity, static_cast<int>(m_Level)) && capacity < size)
        {
            bytes = m_Output.data();
            stored = capacity;
            type = m_Compressor->GetCompressionType();
        }
    }
    if (!WriteOutput(m_OutputPosition, bytes, stored))
    {
        ErrorString(FormatString("Failed to write compressed chunk to the archive '%s'! Error: %d", m_Path.c_str(), int(m_Entry != nullptr ? m_Entry->GetErrorCode() : 0)));
        return false;
    }
    m_OutputPosition += stored;
    m_UncompressedBytes += size;
    m_StoredBytes += stored;
    ArchiveBlock block;
    block.uncompressedSize = static_cast<uint32_t>(size);
    block.compressedSize = static_cast<uint32_t>(stored);
    block.flags = static_cast<uint16_t>((m_CurrentBlock.flags & ~kArchiveBlockCompressionTypeMask) | type);
    m_BlocksInfo.blocks.push_back(block);
    return true;
}

bool ArchiveStorageCreator::WriteStreamedData(const uint8_t* bytes, uint64_t size, bool ending)
{
    // No compressor of this system streams: streamed blocks are written stored.
    if (size > 0 && !WriteOutput(m_OutputPosition, bytes, size))
    {
        ErrorString(FormatString("Failed to write compressed stream to the archive '%s'!", m_Path.c_str()));
        return false;
    }
    m_OutputPosition += size;
    m_UncompressedBytes += size;
    m_StoredBytes += size;
    m_CurrentBlock.uncompressedSize += static_cast<uint32_t>(size);
    m_CurrentBlock.compressedSize += static_cast<uint32_t>(size);
    if (ending && m_CurrentBlock.uncompressedSize > 0)
    {
        ArchiveBlock block = m_CurrentBlock;
        block.flags = static_cast<uint16_t>(block.flags & ~kArchiveBlockCompressionTypeMask);
        m_BlocksInfo.blocks.push_back(block);
        m_CurrentBlock.uncompressedSize = 0;
        m_CurrentBlock.compressedSize = 0;
    }
    return true;
}

bool ArchiveStorageCreator::AddData(const void* bytes, uint64_t size)
{
    if (!m_BlockBegun)
    {
        ErrorString(FormatString("BeginBlock must be called before adding any data to the archive '%s'!", m_Path.c_str()));
        return false;
    }
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    if (m_CurrentBlock.IsStreamed())
    {
        if (!m_Pending.empty())
        {
            ErrorString("Compression buffer must not be used for the streamed block!");
            return false;
        }
        // A streamed block closes at the largest size a block can record and a new one begins.
        while (size > 0)
        {
            uint64_t room = kMaxStreamedBlockSize - m_CurrentBlock.uncompressedSize;
            if (size < room)
                return WriteStreamedData(data, size, false);
            if (!WriteStreamedData(data, room, true))
                return false;
            data += room;
            size -= room;
        }
        return true;
    }
    while (size > 0)
    {
        uint64_t room = m_BlockSize - m_Pending.size();
        uint64_t n = size < room ? size : room;
        if (m_Pending.empty() && n == m_BlockSize)
        {
            // A full block goes straight from the caller's bytes.
            if (!WriteBlock(data, n))
                return false;
        }
        else
        {
            m_Pending.insert(m_Pending.end(), data, data + n);
            if (m_Pending.size() == m_BlockSize)
            {
                if (!WriteBlock(m_Pending.data(), m_Pending.size()))
                    return false;
                m_Pending.clear();
            }
        }
        data += n;
        size -= n;
    }
    return true;
}

bool ArchiveStorageCreator::EndBlock()
{
    if (!m_BlockBegun)
    {
        ErrorString(FormatString("BeginBlock must be called before adding any data to the archive '%s'!", m_Path.c_str()));
        return false;
    }
    m_BlockBegun = false;
    if (!m_CurrentBlock.IsStreamed())
    {
        bool ok = WriteBlock(m_Pending.data(), m_Pending.size());
        m_Pending.clear();
        return ok;
    }
    return WriteStreamedData(nullptr, 0, true);
}

bool ArchiveStorageCreator::AddNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size)
{
    for (const ArchiveNode& node : m_Nodes)
    {
        if (node.path == path)
        {
            ErrorString(FormatString("Node '%s' already exists in the archive", path));
            return false;
        }
    }
    for (const ArchiveNode& node : m_Nodes)
    {
        if (node.offset < offset + size && offset < node.offset + node.size)
        {
            ErrorString(FormatString("Node '%s' overlaps with existing node '%s' in the archive", path, node.path.c_str()));
            return false;
        }
    }
    ArchiveNode node;
    node.offset = offset;
    node.size = size;
    node.flags = flags;
    node.path = path;
    m_Nodes.push_back(node);
    return true;
}

bool ArchiveStorageCreator::WriteBlocksInfoAndDirectory(uint32_t* storedSize)
{
    dynamic_array<uint8_t> info(kMemFile);
    info.resize_initialized(16, 0);
    PutU32(info, static_cast<uint32_t>(m_BlocksInfo.blocks.size()));
    for (const ArchiveBlock& block : m_BlocksInfo.blocks)
    {
        PutU32(info, block.uncompressedSize);
        PutU32(info, block.compressedSize);
        PutU16(info, block.flags);
    }
    PutU32(info, static_cast<uint32_t>(m_Nodes.size()));
    for (const ArchiveNode& node : m_Nodes)
    {
        PutU64(info, node.offset);
        PutU64(info, node.size);
        PutU32(info, node.flags);
        PutText(info, node.path);
    }
    if (info.size() > UINT32_MAX || !WriteOutput(m_OutputPosition, info.data(), info.size()))
        return false;
    m_OutputPosition += info.size();
    *storedSize = static_cast<uint32_t>(info.size());
    m_Header.flags = (m_Header.flags & ~0x7fu) | kArchiveBlocksAndDirectoryInfoCombined;
    m_Header.compressedBlocksInfoSize = *storedSize;
    m_Header.uncompressedBlocksInfoSize = *storedSize;
    m_Header.size = m_Header.GetHeaderSize() + *storedSize + m_StoredBytes;
    return true;
}

bool ArchiveStorageCreator::WriteHeader()
{
    dynamic_array<uint8_t> header(kMemFile);
    PutText(header, m_Header.signature);
    PutU32(header, m_Header.version);
    PutText(header, m_Header.engineVersion);
    PutText(header, m_Header.engineRevision);
    PutU64(header, m_Header.size);
    PutU32(header, m_Header.compressedBlocksInfoSize);
    PutU32(header, m_Header.uncompressedBlocksInfoSize);
    PutU32(header, m_Header.flags);
    return WriteOutput(0, header.data(), header.size());
}

bool ArchiveStorageCreator::End(uint32_t* checkValue)
{
    if (!EndBlock())
    {
        ErrorString(FormatString("Unable to process final block of to archive file: '%s'", m_Path.c_str()));
        return false;
    }
    uint32_t storedSize = 0;
    if (!WriteBlocksInfoAndDirectory(&storedSize))
    {
        ErrorString(FormatString("Unable to write directory to archive file: '%s'", m_Path.c_str()));
        return false;
    }
    if (!WriteHeader())
    {
        ErrorString(FormatString("Unable to write header to archive file: '%s'", m_Path.c_str()));
        return false;
    }
    uint64_t expected = m_Header.GetHeaderSize() + m_StoredBytes + storedSize;
    int64_t actual = m_Entry->GetHandler()->Size(m_Handle);
    if (actual < 0 || static_cast<uint64_t>(actual) != expected)
    {
        ErrorString(FormatString("Mismatching archive size: '%s'. Expected %llu, got %llu", m_Path.c_str(),
            static_cast<unsigned long long>(expected), static_cast<unsigned long long>(actual < 0 ? 0 : actual)));
        return false;
    }
    bool closed = m_Entry->GetHandler()->Close(*m_Entry, m_Handle);
    m_Handle = -1;
    CloseOutput();
    if (!closed)
    {
        ErrorString(FormatString("Failed to close archive file: '%s'", m_Path.c_str()));
        return false;
    }
    m_HeaderAndBlocksInfoSize = m_Header.GetHeaderSize() + storedSize;
    if (checkValue != nullptr)
        *checkValue = m_CheckValue;
    return true;
}
