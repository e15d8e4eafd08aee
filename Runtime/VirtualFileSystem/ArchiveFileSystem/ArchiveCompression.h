// The compressors and decompressors behind archive blocks: one small interface each, LZ4 both
// ways and LZMA for reading, chosen by the archive's compression type.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

enum ArchiveCompressionType : int
{
    kArchiveCompressionNone = 0,
    kArchiveCompressionLzma = 1,
    kArchiveCompressionLz4 = 2,
    kArchiveCompressionLz4HC = 3,
    kArchiveCompressionTypeCount = 5,
};

class ICompressor
{
public:
    virtual ~ICompressor() = default;
    virtual int GetCompressionType() const = 0;
    virtual size_t GetMaxCompressedSize(size_t size) const = 0;
    virtual bool Compress(const void* source, size_t sourceSize, void* destination, size_t* destinationSize, int level) = 0;
    virtual bool CreateStreamState(void** state, int level) = 0;
    virtual void DestroyStreamState(void* state) = 0;
    virtual bool CompressStream(void* state, const void* source, size_t* sourceSize, void* destination, size_t* destinationSize, bool endOfInput) = 0;
};

class IDecompressor
{
public:
    virtual ~IDecompressor() = default;
    virtual int GetCompressionType() const = 0;
    // On entry the sizes are the input length and the output capacity; on return the bytes
    // consumed and produced.
    virtual bool Decompress(const void* source, size_t* sourceSize, void* destination, size_t* destinationSize) = 0;
    // Creates a state when *state is null, otherwise resets the given one.
    virtual bool CreateStreamState(void** state) = 0;
    virtual void DestroyStreamState(void* state) = 0;
    virtual bool DecompressStream(void* state, const void* source, size_t* sourceSize, void* destination, size_t* destinationSize, bool endOfInput) = 0;
};

class Lz4Compressor : public ICompressor
{
public:
    int GetCompressionType() const override { return kArchiveCompressionLz4; }
    size_t GetMaxCompressedSize(size_t size) const override;
    bool Compress(const void* source, size_t sourceSize, void* destination, size_t* destinationSize, int level) override;
    bool CreateStreamState(void**, int) override { return false; }
    void DestroyStreamState(void*) override {}
    bool CompressStream(void*, const void*, size_t*, void*, size_t*, bool) override { return false; }
};

class Lz4Decompressor : public IDecompressor
{
public:
    int GetCompressionType() const override { return kArchiveCompressionLz4; }
    bool Decompress(const void* source, size_t* sourceSize, void* destination, size_t* destinationSize) override;
    bool CreateStreamState(void**) override { return false; }
    void DestroyStreamState(void*) override {}
    bool DecompressStream(void*, const void*, size_t*, void*, size_t*, bool) override { return false; }
};

class LzmaDecompressor : public IDecompressor
{
public:
    int GetCompressionType() const override { return kArchiveCompressionLzma; }
    bool Decompress(const void* source, size_t* sourceSize, void* destination, size_t* destinationSize) override;
    bool CreateStreamState(void** state) override;
    void DestroyStreamState(void* state) override;
    bool DecompressStream(void* state, const void* source, size_t* sourceSize, void* destination, size_t* destinationSize, bool endOfInput) override;
};

// Null for type 0 (stored) without a message; null after an error for types that cannot be
// handled. The caller destroys the result with DAVOR_DELETE under the same label.
ICompressor* CreateCompressor(int compressionType, MemLabelId label);
IDecompressor* CreateDecompressor(int compressionType, MemLabelId label);
