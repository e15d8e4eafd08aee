// The stored form of an archive: its header, the list of blocks that hold the uncompressed data
// stream, and the directory of nodes (files) inside that stream. All integers are big-endian.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

extern const char* const kArchiveSignatureFS;      // "DavorFS"
extern const char* const kArchiveSignatureWeb;     // "DavorWeb"
extern const char* const kArchiveSignatureRaw;     // "DavorRaw"
extern const char* const kArchiveSignatureArchive; // "DavorArchive"

enum ArchiveHeaderFlags : uint32_t
{
    kArchiveHeaderCompressionTypeMask = 0x3f,
    kArchiveBlocksAndDirectoryInfoCombined = 0x40,
    kArchiveBlocksInfoAtTheEnd = 0x80,
    kArchiveOldWebFormat6 = 0x100,
};

enum ArchiveBlockFlags : uint16_t
{
    kArchiveBlockCompressionTypeMask = 0x3f,
    kArchiveBlockStreamed = 0x40,
};

enum ArchiveNodeFlags : uint32_t
{
    kArchiveNodeDirectory = 1,
    kArchiveNodeSerializedFile = 4,
};

struct ArchiveStorageHeader
{
    core::string_with_label<kMemFileId> signature = "DavorFS";
    uint32_t version = 6;
    core::string_with_label<kMemFileId> engineVersion = "5.x.x";
    core::string_with_label<kMemFileId> engineRevision = "2018.4.15v1";
    uint64_t size = 0;
    uint32_t compressedBlocksInfoSize = 0;
    uint32_t uncompressedBlocksInfoSize = 0;
    uint32_t flags = 0;

    uint64_t GetHeaderSize() const;
    // UINT64_MAX when the blocks info cannot lie anywhere (at the end of an archive of size 0
    // or of one smaller than its blocks info).
    uint64_t GetBlocksInfoOffset() const;
    uint64_t GetDataOffset() const;
    // Bytes of the archive that must be present before its header and blocks info parse.
    uint64_t GetBytesNeededForHeader() const;
};

struct ArchiveBlock
{
    uint32_t uncompressedSize = 0;
    uint32_t compressedSize = 0;
    uint16_t flags = 0;

    int GetCompressionType() const { return flags & kArchiveBlockCompressionTypeMask; }
    bool IsStreamed() const { return (flags & kArchiveBlockStreamed) != 0; }
};

struct ArchiveBlocksInfo
{
    uint8_t keptBytes[16] = {};
    dynamic_array<ArchiveBlock> blocks{kMemFile};
};

struct ArchiveNode
{
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t flags = 0;
    core::string_with_label<kMemFileId> path;
};
