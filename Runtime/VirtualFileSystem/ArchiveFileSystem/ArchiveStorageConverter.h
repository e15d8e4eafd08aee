// Turns an archive that arrives as a byte stream (a download) into a file the cache can read
// quickly: copied byte for byte when its blocks already suit, otherwise recompressed block by
// block. The work can run on a thread of its own while the caller keeps feeding bytes.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageHeader.h"

class ArchiveStorageConverter;
class ArchiveStorageCreator;
class ArchiveStorageReader;
class FileAccessor;
class MemoryFile;
class RingBufferMemoryFileData;

class IArchiveStorageConverterListener
{
public:
    virtual ~IArchiveStorageConverterListener() = default;
    // Header, blocks info and (when present) directory are parsed. False aborts.
    virtual bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;
    // The directory is known. False aborts.
    virtual bool OnDirectoryRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;
};

class ArchiveStorageConverter
{
public:
    ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool useThread);
    ~ArchiveStorageConverter();
    ArchiveStorageConverter(const ArchiveStorageConverter&) = delete;
    ArchiveStorageConverter& operator=(const ArchiveStorageConverter&) = delete;

    // 0 accepted (without a thread: everything processed), 1 needs more bytes, -1 failed.
    int ProcessData(const void* bytes, uint64_t size);
    bool BeginConversion(const char* outputPath, int compressionType, uint32_t blockSize, uint32_t level);
    bool NeedsRecompression(int compressionType) const;
    // Check value 0 tells the caller to compute its own check of the result. A refused node
    // fails the conversion and removes the output.
    bool EndConversion(uint32_t* checkValue);

    float GetProgress() const;
    const dynamic_array<ArchiveNode>* GetNodes() const;
    uint64_t GetArchiveSize() const;
    uint64_t EstimateRecompressedSize() const;
    void SetThreadPriority(int32_t priority);

private:
    static void* ThreadMain(void* userData);
    int Process();
    int ReadArchiveHeader();
    int CopyData();
    int RecompressData();
    // Without a thread reads never wait, so a range is read only once its stored bytes arrived.
    bool HasStoredBytesFor(uint64_t offset, uint64_t size) const;
    void StopThread();
    void Wake();

    IArchiveStorageConverterListener* m_Listener;
    RingBufferMemoryFileData* m_Ring;
    MemoryFile* m_File;
    // The file the reader reads through (owned by the reader's entry); its position shows how
    // far the reader has consumed the stream.
    MemoryFile* m_ReaderFile = nullptr;
    uint64_t m_Received = 0;
    uint64_t m_ReleasePosition = 0;
    ArchiveStorageReader* m_Reader = nullptr;
    uint64_t m_BytesNeeded = 0;
    volatile uint64_t m_Processed = 0;
    volatile uint64_t m_Total = 0;
    volatile bool m_HeaderParsed = false;
    bool m_DirectoryReported = false;
    FileAccessor* m_CopyOutput = nullptr;
    ArchiveStorageCreator* m_Creator = nullptr;
    core::string_with_label<kMemFileId> m_OutputPath;
    dynamic_array<uint8_t> m_Transfer;
    uint32_t m_BlockSize = 0;
    Thread m_Thread;
    bool m_UseThread;
    volatile bool m_ThreadFailed = false;
    volatile bool m_InputEnded = false;
    // Raised whenever bytes arrive or the thread is asked to stop, so the thread sleeps
    // instead of polling while it waits for data.
    Semaphore m_Wake;
};
