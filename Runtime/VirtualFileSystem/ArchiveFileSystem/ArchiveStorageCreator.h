// Writes an archive in one pass: header space first, blocks as data arrives, then the blocks
// info with the directory at the end, and finally the header. LZ4 blocks that do not shrink
// are kept stored.
#pragma once

#include <cstdint>

#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveCompression.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageHeader.h"

class FileEntryData;

class ArchiveStorageCreator
{
public:
    ArchiveStorageCreator();
    ~ArchiveStorageCreator();
    ArchiveStorageCreator(const ArchiveStorageCreator&) = delete;
    ArchiveStorageCreator& operator=(const ArchiveStorageCreator&) = delete;

    // Call order: Begin, then (BeginBlock, AddData...)..., then AddNode for each node, then End.
    bool Begin(const char* path);
    bool BeginBlock(bool streamed, int compressionType, uint32_t level, uint32_t blockSize);
    bool AddData(const void* bytes, uint64_t size);
    bool AddNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size);
    bool End(uint32_t* checkValue);

    const ArchiveStorageHeader& GetHeader() const { return m_Header; }
    const dynamic_array<ArchiveBlock>& GetBlocks() const { return m_BlocksInfo.blocks; }
    const dynamic_array<ArchiveNode>& GetNodes() const { return m_Nodes; }
    uint64_t GetHeaderAndBlocksInfoSize() const { return m_HeaderAndBlocksInfoSize; }

private:
    bool EndBlock();
    bool WriteBlock(const uint8_t* pending, uint64_t size);
    bool WriteStreamedData(const uint8_t* bytes, uint64_t size, bool ending);
    bool WriteOutput(uint64_t position, const void* bytes, uint64_t size);
    bool WriteBlocksInfoAndDirectory(uint32_t* storedSize);
    bool WriteHeader();
    void CloseOutput();
    void DestroyCompressor();

    core::string_with_label<kMemFileId> m_Path;
    FileEntryData* m_Entry = nullptr;
    intptr_t m_Handle = -1;
    uint64_t m_OutputPosition = 0;
    ArchiveStorageHeader m_Header;
    ArchiveBlocksInfo m_BlocksInfo;
    dynamic_array<ArchiveNode> m_Nodes{kMemFile};
    uint64_t m_UncompressedBytes = 0;
    uint64_t m_StoredBytes = 0;
    uint64_t m_HeaderAndBlocksInfoSize = 0;
    uint32_t m_CheckValue = 0;
    uint32_t m_Level = 5;
    uint32_t m_BlockSize = 0;
    ICompressor* m_Compressor = nullptr;
    void* m_StreamState = nullptr;
    dynamic_array<uint8_t> m_Pending{kMemFile};
    dynamic_array<uint8_t> m_Output{kMemFile};
    ArchiveBlock m_CurrentBlock;
    bool m_BlockBegun = false;
};
