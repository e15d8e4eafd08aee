// Opens an archive file (possibly at an offset inside a larger file), parses its header, blocks
// and directory, and reads any range of its uncompressed data stream. Compressed blocks go
// through a per-reader cache of decompressed blocks that several threads share.
#pragma once

#include <cstdint>

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ThreadSharedObject.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveCompression.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageHeader.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"

class FileEntryData;

// A sequential byte source the parsers read from: the archive file or bytes in memory.
class ArchiveInput
{
public:
    virtual ~ArchiveInput() = default;
    virtual bool Read(void* buffer, uint64_t size, uint64_t* bytesRead) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t Position() const = 0;
    // Bytes available in the source.
    virtual uint64_t Size() = 0;
};

class ArchiveMemoryInput : public ArchiveInput
{
public:
    ArchiveMemoryInput(const void* data, uint64_t size) : m_Data(static_cast<const uint8_t*>(data)), m_Size(size) {}
    bool Read(void* buffer, uint64_t size, uint64_t* bytesRead) override;
    bool Seek(uint64_t position) override;
    uint64_t Position() const override { return m_Position; }
    uint64_t Size() override { return m_Size; }

private:
    const uint8_t* m_Data;
    uint64_t m_Size;
    uint64_t m_Position = 0;
};

struct ArchiveBlockCacheEntry;

class ArchiveStorageReader : public ThreadSharedObject<ArchiveStorageReader>
{
public:
    explicit ArchiveStorageReader(MemLabelId label);

    // 0 success; 1 the file ended early or a seek or the blocks-info decompression failed;
    // -1 not an archive, an unsupported version, a corrupt header, or the file failed to open.
    int OpenArchive(const char* path, uint64_t offset, bool closeWhenIdle, bool reportErrors);
    // The same over an entry that is not a path, such as bytes still arriving in memory.
    int OpenArchive(const FileEntryData& entry, uint64_t offset, bool closeWhenIdle, bool reportErrors);
    int Initialize(uint64_t offset);

    // Reads from the uncompressed stream; fewer bytes than asked when the stream ends.
    bool Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead);
    // Stored bytes at the given offset from the first block's bytes.
    bool ReadRaw(uint64_t dataOffset, uint64_t size, void* buffer, uint64_t* bytesRead);

    bool OpenFile(bool reportErrors);
    void CloseFile();
    bool FindBlock(uint64_t offset, size_t* index) const;
    bool HasStreamedCompressedBlocks() const;
    // Where a node's bytes lie in a real file, for players that read them directly: only
    // nodes held entirely in stored blocks have such a place.
    bool GetNodeFileLocation(const ArchiveNode& node, core::string& path, uint64_t& offset, uint64_t& size);

    // Parsers shared with the stream converter.
    static int ReadSignature(ArchiveInput& input, ArchiveStorageHeader& header);
    static int ReadHeader(ArchiveInput& input, ArchiveStorageHeader& header);
    static int ReadLegacyWebHeader(ArchiveInput& input, ArchiveStorageHeader& header, ArchiveBlocksInfo* blocksInfo);
    static bool ReadString(ArchiveInput& input, core::string& text);

    const ArchiveStorageHeader& GetHeader() const { return m_Header; }
    const ArchiveBlocksInfo& GetBlocksInfo() const { return m_BlocksInfo; }
    const dynamic_array<ArchiveBlock>& GetBlocks() const { return m_BlocksInfo.blocks; }
    const dynamic_array<ArchiveNode>& GetNodes() const { return m_Nodes; }
    const dynamic_array<uint64_t>& GetUncompressedBlockOffsets() const { return m_UncompressedBlockOffsets; }
    const dynamic_array<uint64_t>& GetCompressedBlockOffsets() const { return m_CompressedBlockOffsets; }
    uint64_t GetDataOffset() const { return m_DataOffset; }
    uint32_t GetLargestBlockBuffer() const { return m_LargestBlockBuffer; }
    bool IsDirectoryKnown() const { return m_DirectoryKnown; }
    const core::string& GetMountPrefix() const { return m_MountPrefix; }
    void SetMountPrefix(const char* prefix) { m_MountPrefix = prefix; }
    const core::string& GetArchiveFolder() const { return m_ArchiveFolder; }
    void SetArchiveFolder(const char* folder) { m_ArchiveFolder = folder; }
    const char* GetArchivePath() const;
    int GetOpenCount() const { return m_OpenCount; }
    // Bytes of the archive file (0 when it is not open).
    uint64_t GetFileSize();
    // Total bytes of the uncompressed stream.
    uint64_t GetStreamSize() const;

    // Destroyed through Release by the holder that drops the last reference.
    ~ArchiveStorageReader() override;

private:
    friend class ArchiveBlockCacheAccess;
    class FileInput;

    int ReadLegacyArchive(ArchiveInput& input, uint64_t offset);
    int ReadBlocksInfoAndDirectory(ArchiveInput& input);
    int ReadBlocksInfo(ArchiveInput& input);
    int ReadDirectory(ArchiveInput& input, dynamic_array<ArchiveNode>& nodes) const;
    int ReadLegacyDirectory(ArchiveInput& input, dynamic_array<ArchiveNode>& nodes) const;
    int ValidateBlocks() const;
    bool ValidateNodes(const dynamic_array<ArchiveNode>& nodes) const;
    // Validates parsed nodes and makes them the directory; -1 when a node lies outside the data.
    int AdoptNodes(dynamic_array<ArchiveNode>& nodes);
    int ReadAndAdoptDirectory(ArchiveInput& input);
    // The single-block header of the legacy layouts, with its block checked.
    int ReadLegacyWebBlocks(ArchiveInput& input);
    void BuildOffsetTables();
    void DiscoverDirectory(uint64_t offset, const void* bytes, uint64_t size);
    bool ParseDirectoryFrom(const void* bytes, uint64_t size);
    IDecompressor* GetDecompressor(int type);

    // Block cache.
    bool ReadWholeBlock(size_t block, void* buffer, uint64_t* bytesRead);
    bool ReadFromBlock(size_t block, uint64_t inBlockOffset, uint64_t size, void* buffer, uint64_t* bytesRead);
    ArchiveBlockCacheEntry* FindCachedBlock(size_t block, uint64_t inBlockOffset);
    ArchiveBlockCacheEntry* AcquireCachedBlock(size_t block, int* code);
    void ReleaseCachedBlock(ArchiveBlockCacheEntry* entry);
    void ResetCachedBlock(ArchiveBlockCacheEntry& entry, uint32_t block);
    int DecompressWholeBlock(ArchiveBlockCacheEntry& entry);
    int DecompressNextChunk(ArchiveBlockCacheEntry& entry, uint32_t maxBytes);
    void DestroyStreamState(ArchiveBlockCacheEntry& entry);
    void FreeCacheEntry(ArchiveBlockCacheEntry* entry);
    void DestroyCache();

    ArchiveStorageHeader m_Header;
    ArchiveBlocksInfo m_BlocksInfo;
    dynamic_array<ArchiveNode> m_Nodes;
    dynamic_array<uint64_t> m_UncompressedBlockOffsets;
    dynamic_array<uint64_t> m_CompressedBlockOffsets;
    uint32_t m_LargestBlockBuffer = 0;
    dynamic_array<uint8_t> m_DirectoryAccumulator;
    bool m_HasAccumulator = false;
    bool m_DirectoryKnown = false;
    FileEntryData* m_Entry = nullptr;
    FileAccessor m_File;
    bool m_CloseWhenIdle = true;
    uint64_t m_DataOffset = 0;
    int m_OpenCount = 0;
    Mutex m_FileLock;
    core::string_with_label<kMemFileId> m_MountPrefix;
    core::string_with_label<kMemFileId> m_ArchiveFolder;
    bool m_SkipLength = false;
    dynamic_array<ArchiveBlockCacheEntry*> m_CacheEntries;
    Mutex m_CacheLock;
    uint32_t m_StampCounter = 0;
    IDecompressor* m_Decompressors[kArchiveCompressionTypeCount] = {};
    Mutex m_DecompressorLock;
    MemLabelId m_Label;
};
