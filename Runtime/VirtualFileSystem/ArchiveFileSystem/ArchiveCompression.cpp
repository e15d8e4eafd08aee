#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveCompression.h"

#include <lz4.h>

extern "C" {
#include <lzma/LzmaDec.h>
}

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace
{
constexpr size_t kMaxLz4Size = 0x7FFFFFFE;
constexpr size_t kLzmaPropertiesSize = LZMA_PROPS_SIZE;

void* LzmaAlloc(void*, size_t size)
{
    return DAVOR_MALLOC_ALIGNED(kMemFile, size, 16);
}

void LzmaFree(void*, void* address)
{
    if (address != nullptr)
        DAVOR_FREE(kMemFile, address);
}

ISzAlloc s_LzmaAllocator = {LzmaAlloc, LzmaFree};

struct LzmaStreamState
{
    CLzmaDec decoder;
    bool started;
};
} // namespace

size_t Lz4Compressor::GetMaxCompressedSize(size_t size) const
{
    if (size >= static_cast<size_t>(LZ4_MAX_INPUT_SIZE) + 1)
        return 0;
    return static_cast<size_t>(LZ4_compressBound(static_cast<int>(size)));
}

bool Lz4Compressor::Compress(const void* source, size_t sourceSize, void* destination, size_t* destinationSize, int)
{
    if (sourceSize > kMaxLz4Size || *destinationSize > kMaxLz4Size)
        return false;
    int result = LZ4_compress_default(static_cast<const char*>(source), static_cast<char*>(destination),
        static_cast<int>(sourceSize), static_cast<int>(*destinationSize));
    *destinationSize = result > 0 ? static_cast<size_t>(result) : 0;
    return result > 0;
}

bool Lz4Decompressor::Decompress(const void* source, size_t* sourceSize, void* destination, size_t* destinationSize)
{
    if (*sourceSize > kMaxLz4Size || *destinationSize > kMaxLz4Size)
        return false;
    int result = LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination),
        static_cast<int>(*sourceSize), static_cast<int>(*destinationSize));
    *destinationSize = result > 0 ? static_cast<size_t>(result) : 0;
    return result > 0;
}

bool LzmaDecompressor::Decompress(const void* source, size_t* sourceSize, void* destination, size_t* destinationSize)
{
    if (*sourceSize < kLzmaPropertiesSize)
        return false;
    const Byte* bytes = static_cast<const Byte*>(source);
    SizeT consumed = *sourceSize - kLzmaPropertiesSize;
    SizeT produced = *destinationSize;
    ELzmaStatus status;
    SRes result = LzmaDecode(static_cast<Byte*>(destination), &produced, bytes + kLzmaPropertiesSize, &consumed,
        bytes, kLzmaPropertiesSize, LZMA_FINISH_ANY, &status, &s_LzmaAllocator);
    if (result != SZ_OK)
        return false;
    *sourceSize = consumed + kLzmaPropertiesSize;
    *destinationSize = produced;
    return true;
}

bool LzmaDecompressor::CreateStreamState(void** state)
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(*state);
    if (stream == nullptr)
        stream = DAVOR_NEW(LzmaStreamState, kMemFile)();
    else if (stream->started)
        LzmaDec_Free(&stream->decoder, &s_LzmaAllocator);
    LzmaDec_Construct(&stream->decoder);
    stream->started = false;
    *state = stream;
    return true;
}

void LzmaDecompressor::DestroyStreamState(void* state)
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(state);
    if (stream == nullptr)
        return;
    if (stream->started)
        LzmaDec_Free(&stream->decoder, &s_LzmaAllocator);
    DAVOR_DELETE(stream, kMemFile);
}

bool LzmaDecompressor::DecompressStream(void* state, const void* source, size_t* sourceSize, void* destination, size_t* destinationSize, bool endOfInput)
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(state);
    if (stream == nullptr)
        return false;
    const Byte* input = static_cast<const Byte*>(source);
    size_t consumed = 0;
    if (!stream->started)
    {
        if (input == nullptr || *sourceSize < kLzmaPropertiesSize)
            return false;
        if (LzmaDec_Allocate(&stream->decoder, input, kLzmaPropertiesSize, &s_LzmaAllocator) != SZ_OK)
            return false;
        LzmaDec_Init(&stream->decoder);
        stream->started = true;
        consumed = kLzmaPropertiesSize;
    }
    Byte* output = static_cast<Byte*>(destination);
    size_t produced = 0;
    while (produced < *destinationSize)
    {
        SizeT outSize = *destinationSize - produced;
        SizeT inSize = *sourceSize - consumed;
        ELzmaStatus status;
        SRes result = LzmaDec_DecodeToBuf(&stream->decoder, output + produced, &outSize,
            input != nullptr ? input + consumed : nullptr, &inSize,
            endOfInput ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
        if (result != SZ_OK)
            return false;
        consumed += inSize;
        produced += outSize;
        if (status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_NEEDS_MORE_INPUT)
            break;
        // A call that moves nothing would loop forever.
        if (inSize == 0 && outSize == 0)
            break;
    }
    *sourceSize = consumed;
    *destinationSize = produced;
    return true;
}

ICompressor* CreateCompressor(int compressionType, MemLabelId label)
{
    switch (compressionType)
    {
        case kArchiveCompressionNone:
            return nullptr;
        case kArchiveCompressionLz4:
            return DAVOR_NEW(Lz4Compressor, label)();
        default:
            ErrorString(FormatString("Compressing this format (%d) is not supported on this platform.", compressionType));
            return nullptr;
    }
}

IDecompressor* CreateDecompressor(int compressionType, MemLabelId label)
{
    switch (compressionType)
    {
        case kArchiveCompressionNone:
            return nullptr;
        case kArchiveCompressionLzma:
            return DAVOR_NEW(LzmaDecompressor, label)();
        case kArchiveCompressionLz4:
        case kArchiveCompressionLz4HC:
            return DAVOR_NEW(Lz4Decompressor, label)();
        default:
            ErrorString(FormatString("Decompressing this format (%d) is not supported on this platform.", compressionType));
            return nullptr;
    }
}
