#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageConverter.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/File.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageCreator.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/IFileAdapter.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"
#include "Runtime/VirtualFileSystem/MemoryFileData.h"

namespace
{
constexpr uint64_t kCopyChunkSize = 65536;
constexpr uint64_t kSignatureBytes = 12;

class MemoryFileInput : public ArchiveInput
{
public:
    explicit MemoryFileInput(MemoryFile& file) : m_File(file) {}
    bool Read(void* buffer, uint64_t size, uint64_t* bytesRead) override { return m_File.Read(size, buffer, bytesRead); }
    bool Seek(uint64_t position) override { return m_File.Seek(int64_t(position), kSeekBegin); }
    uint64_t Position() const override { return m_File.Position(); }
    uint64_t Size() override { return m_File.Size(); }

private:
    MemoryFile& m_File;
};
} // namespace

ArchiveStorageConverter::ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool useThread)
    : m_Listener(listener)
    , m_Transfer(kMemFile)
    , m_UseThread(useThread)
{
    m_Ring = DAVOR_NEW(RingBufferMemoryFileData, kMemFile)(kMemFile);
    m_Ring->SetUnbounded(true);
    m_Ring->SetBlocking(useThread);
    m_File = DAVOR_NEW(MemoryFile, kMemFile)(kMemFile, m_Ring, kReadPermission);
}

ArchiveStorageConverter::~ArchiveStorageConverter()
{
    StopThread();
    if (m_CopyOutput != nullptr)
        DAVOR_DELETE(m_CopyOutput, kMemFile);
    if (m_Creator != nullptr)
        DAVOR_DELETE(m_Creator, kMemFile);
    if (m_Reader != nullptr)
    {
        m_Reader->CloseFile();
        m_Reader->Release();
    }
    DAVOR_DELETE(m_File, kMemFile);
    m_Ring->Release();
}

void ArchiveStorageConverter::Wake()
{
    m_Wake.Signal();
}

void ArchiveStorageConverter::StopThread()
{
    m_Ring->SetBlocking(false);
    if (m_Thread.IsRunning())
    {
        m_Thread.SignalQuit();
        Wake();
        m_Thread.WaitForExit(true);
    }
}

int ArchiveStorageConverter::ProcessData(const void* bytes, uint64_t size)
{
    if (m_UseThread && m_ThreadFailed)
        return -1;
    if (size > 0 && m_Ring->Write(m_Received, size, bytes) < size)
        return -1;
    m_Received += size;
    if (!m_UseThread)
        return Process();
    if (m_ThreadFailed)
        return -1;
    if (!m_Thread.IsRunning())
        m_Thread.Run(ThreadMain, this);
    else
        Wake();
    return 0;
}

void* ArchiveStorageConverter::ThreadMain(void* userData)
{
    ArchiveStorageConverter* self = static_cast<ArchiveStorageConverter*>(userData);
    while (!self->m_Thread.IsQuitSignaled())
    {
        if (self->Process() == -1)
        {
            self->m_ThreadFailed = true;
            // Nothing more is read: free every byte held and stop a writer waiting for room
            // from waiting forever.
            self->m_Ring->SetBlocking(false);
            self->m_Ring->ReleaseBefore(UINT64_MAX);
            break;
        }
        if (self->m_Thread.IsQuitSignaled())
            break;
        self->m_Wake.Wait();
    }
    return nullptr;
}

int ArchiveStorageConverter::ReadArchiveHeader()
{
    while (m_BytesNeeded == 0)
    {
        // Only bytes the memory file shows can be parsed; until the end of input a parse that
        // runs out of them waits for more.
        if (m_File->Size() <= kSignatureBytes)
            return 1;
        if (!m_File->Seek(0, kSeekBegin))
            return -1;
        MemoryFileInput input(*m_File);
        ArchiveStorageHeader header;
        if (ArchiveStorageReader::ReadSignature(input, header) != 0)
            return -1;
        int code;
        if (header.signature == kArchiveSignatureWeb || header.signature == kArchiveSignatureRaw)
        {
            ArchiveBlocksInfo blocksInfo;
            code = ArchiveStorageReader::ReadLegacyWebHeader(input, header, &blocksInfo);
        }
        else
        {
            code = ArchiveStorageReader::ReadHeader(input, header);
        }
        if (code != 0)
            return code == 1 && !m_InputEnded ? 1 : code;
        m_BytesNeeded = header.GetBytesNeededForHeader();
        if (m_BytesNeeded == 0)
            return 1;
    }
    if (m_File->Size() < m_BytesNeeded)
        return 1;

    if (!m_File->Seek(0, kSeekBegin))
        return -1;
    m_ReaderFile = DAVOR_NEW(MemoryFile, kMemFile)(kMemFile, m_Ring, kReadPermission);
    FileEntryData entry = MakeFileEntryForIFile(kMemFile, m_ReaderFile, true);
    m_Reader = DAVOR_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    int code = m_Reader->OpenArchive(entry, 0, true, true);
    if (code != 0)
    {
        m_Reader->Release();
        m_Reader = nullptr;
        m_ReaderFile = nullptr;
        return code;
    }
    m_ReleasePosition = m_ReaderFile->Position();
    m_Processed = 0;
    m_Total = m_Reader->GetStreamSize();
    m_HeaderParsed = true;
    return 0;
}

bool ArchiveStorageConverter::HasStoredBytesFor(uint64_t offset, uint64_t size) const
{
    if (m_UseThread && !m_InputEnded)
        return true;
    size_t last = 0;
    if (size == 0 || !m_Reader->FindBlock(offset + size - 1, &last))
        return true;
    const dynamic_array<uint64_t>& stored = m_Reader->GetCompressedBlockOffsets();
    return m_Reader->GetDataOffset() + stored[last + 1] <= m_File->Size();
}

int ArchiveStorageConverter::CopyData()
{
    if (m_Transfer.size() != kCopyChunkSize)
        m_Transfer.resize_uninitialized(kCopyChunkSize);
    while (m_Processed < m_Total)
    {
        uint64_t count = m_Total - m_Processed;
        if (count > kCopyChunkSize)
            count = kCopyChunkSize;
        uint64_t got = 0;
        if (!m_File->ReadAt(m_Processed, count, m_Transfer.data(), &got))
            return -1;
        if (got == 0)
            return 1;
        uint64_t written = 0;
        if (!m_CopyOutput->Write(got, m_Transfer.data(), &written) || written != got)
            return -1;
        m_Processed = m_Processed + got;
        m_ReleasePosition = m_Processed;
        m_Ring->ReleaseBefore(m_ReleasePosition);
    }
    return 0;
}

int ArchiveStorageConverter::RecompressData()
{
    if (m_Transfer.size() != m_BlockSize)
        m_Transfer.resize_uninitialized(m_BlockSize);
    while (m_Processed < m_Total)
    {
        uint64_t count = m_Total - m_Processed;
        if (count > m_BlockSize)
            count = m_BlockSize;
        if (!HasStoredBytesFor(m_Processed, count))
            return 1;
        uint64_t got = 0;
        if (!m_Reader->Read(m_Processed, count, m_Transfer.data(), &got))
            return -1;
        if (got == 0)
            return 1;
        if (!m_Creator->AddData(m_Transfer.data(), got))
            return -1;
        m_Processed = m_Processed + got;
        m_ReleasePosition = m_ReaderFile->Position();
        m_Ring->ReleaseBefore(m_ReleasePosition);
    }
    return 0;
}

int ArchiveStorageConverter::Process()
{
    if (!m_HeaderParsed)
    {
        int code = ReadArchiveHeader();
        if (code != 0)
            return code;
        if (!m_Listener->OnHeaderRead(*this, *m_Reader))
            return -1;
    }
    if (!m_DirectoryReported && m_Reader->IsDirectoryKnown())
    {
        m_DirectoryReported = true;
        if (!m_Listener->OnDirectoryRead(*this, *m_Reader))
            return -1;
    }
    if (m_CopyOutput != nullptr)
        return CopyData();
    if (m_Creator != nullptr)
        return RecompressData();
    return -1;
}

bool ArchiveStorageConverter::NeedsRecompression(int compressionType) const
{
    if (m_Reader == nullptr)
        return false;
    for (const ArchiveBlock& block : m_Reader->GetBlocks())
    {
        int type = block.GetCompressionType();
        if (block.IsStreamed() && type != kArchiveCompressionNone)
            return true;
        bool matches = type == compressionType
            || (compressionType == kArchiveCompressionLz4 && type == kArchiveCompressionLz4HC);
        if (!matches)
            return true;
    }
    return false;
}

bool ArchiveStorageConverter::BeginConversion(const char* outputPath, int compressionType, uint32_t blockSize, uint32_t level)
{
    if (m_CopyOutput != nullptr || m_Creator != nullptr || m_Reader == nullptr)
        return false;
    m_OutputPath = outputPath;
    if (NeedsRecompression(compressionType))
    {
        // One stored block has no size of its own; the data then moves in copy-sized steps
        // unless the caller asked for a usable size.
        m_BlockSize = blockSize;
        if (compressionType == kArchiveCompressionNone && (blockSize == 0 || blockSize > (1u << 24)))
            m_BlockSize = kCopyChunkSize;
        if (m_BlockSize == 0)
            return false;
        m_Creator = DAVOR_NEW(ArchiveStorageCreator, kMemFile)();
        bool begun = m_Creator->Begin(outputPath);
        if (begun)
        {
            begun = compressionType == kArchiveCompressionNone
                ? m_Creator->BeginBlock(true, kArchiveCompressionNone, level, 0xFFFFFFFFu)
                : m_Creator->BeginBlock(false, compressionType, level, blockSize);
        }
        if (!begun)
        {
            DAVOR_DELETE(m_Creator, kMemFile);
            m_Creator = nullptr;
            return false;
        }
        if (m_UseThread)
        {
            uint64_t window = uint64_t(m_Reader->GetLargestBlockBuffer()) * 3;
            if (window < m_BlockSize)
                window = m_BlockSize;
            m_Ring->SetUnbounded(false);
            m_Ring->SetMostBlocks(window * 2 / RingBufferMemoryFileData::kBlockSize + 2);
        }
        return true;
    }
    m_CopyOutput = DAVOR_NEW(FileAccessor, kMemFile)();
    if (!m_CopyOutput->Open(outputPath, kWritePermission))
    {
        ErrorString(FormatString("Unable to open archive file for writing: '%s'", outputPath));
        DAVOR_DELETE(m_CopyOutput, kMemFile);
        m_CopyOutput = nullptr;
        return false;
    }
    m_Total = m_Reader->GetHeader().size;
    return true;
}

bool ArchiveStorageConverter::EndConversion(uint32_t* checkValue)
{
    if (checkValue != nullptr)
        *checkValue = 0;
    m_InputEnded = true;
    m_Ring->FinishWriting();
    StopThread();
    if (m_ThreadFailed || Process() != 0)
        return false;

    if (m_CopyOutput != nullptr)
    {
        bool closed = m_CopyOutput->Close();
        DAVOR_DELETE(m_CopyOutput, kMemFile);
        m_CopyOutput = nullptr;
        if (!closed)
        {
            ErrorString("Failed to close archive file after conversion");
            return false;
        }
        return true;
    }
    if (m_Creator != nullptr)
    {
        if (!m_Reader->IsDirectoryKnown())
            return false;
        // A node the writer refuses would be missing from the cached archive, so nothing is
        // kept rather than an archive that silently lacks it.
        bool allNodes = true;
        for (const ArchiveNode& node : m_Reader->GetNodes())
        {
            if (!m_Creator->AddNode(node.path.c_str(), node.flags, node.offset, node.size))
                allNodes = false;
        }
        bool ended = allNodes && m_Creator->End(checkValue);
        DAVOR_DELETE(m_Creator, kMemFile);
        m_Creator = nullptr;
        if (checkValue != nullptr)
            *checkValue = 0;
        if (!allNodes)
        {
            DeleteFileOrDirectoryIfExists(m_OutputPath.c_str(), false);
            return false;
        }
        return ended;
    }
    return true;
}

float ArchiveStorageConverter::GetProgress() const
{
    uint64_t total = m_Total;
    if (!m_HeaderParsed || total == 0)
        return 0.0f;
    return static_cast<float>(double(m_Processed) / double(total));
}

const dynamic_array<ArchiveNode>* ArchiveStorageConverter::GetNodes() const
{
    if (m_HeaderParsed && m_Reader->IsDirectoryKnown())
        return &m_Reader->GetNodes();
    return nullptr;
}

uint64_t ArchiveStorageConverter::GetArchiveSize() const
{
    return m_HeaderParsed ? m_Reader->GetHeader().size : 0;
}

uint64_t ArchiveStorageConverter::EstimateRecompressedSize() const
{
    if (!m_HeaderParsed)
        return 0;
    uint64_t size = m_Total + m_Reader->GetHeader().GetHeaderSize() + 4;
    for (const ArchiveNode& node : m_Reader->GetNodes())
        size += node.path.size() + 21;
    return size + 20 + 10 * uint64_t(m_Reader->GetBlocks().size());
}

void ArchiveStorageConverter::SetThreadPriority(int32_t priority)
{
    m_Thread.SetPriority(priority);
}
