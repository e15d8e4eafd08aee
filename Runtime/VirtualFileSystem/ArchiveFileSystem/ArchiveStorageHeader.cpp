#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageHeader.h"

const char* const kArchiveSignatureFS = "DavorFS";
const char* const kArchiveSignatureWeb = "DavorWeb";
const char* const kArchiveSignatureRaw = "DavorRaw";
const char* const kArchiveSignatureArchive = "DavorArchive";

uint64_t ArchiveStorageHeader::GetHeaderSize() const
{
    uint64_t texts = engineVersion.size() + engineRevision.size();
    if ((flags & kArchiveOldWebFormat6) != 0)
        return texts + 36;
    return texts + signature.size() + 27;
}

uint64_t ArchiveStorageHeader::GetBlocksInfoOffset() const
{
    if ((flags & kArchiveBlocksInfoAtTheEnd) == 0)
        return GetHeaderSize();
    if (size == 0 || size < compressedBlocksInfoSize)
        return UINT64_MAX;
    return size - compressedBlocksInfoSize;
}

uint64_t ArchiveStorageHeader::GetDataOffset() const
{
    bool atEnd = (flags & kArchiveBlocksInfoAtTheEnd) != 0;
    if (signature == kArchiveSignatureArchive)
        return compressedBlocksInfoSize;
    if (signature == kArchiveSignatureFS)
        return GetHeaderSize() + (atEnd ? 0 : compressedBlocksInfoSize);
    return atEnd ? 0 : compressedBlocksInfoSize;
}

uint64_t ArchiveStorageHeader::GetBytesNeededForHeader() const
{
    if (signature == kArchiveSignatureWeb || signature == kArchiveSignatureRaw)
        return compressedBlocksInfoSize;
    if ((flags & kArchiveBlocksInfoAtTheEnd) != 0)
        return size;
    return GetBlocksInfoOffset() + compressedBlocksInfoSize;
}
