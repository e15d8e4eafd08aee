#include "Runtime/VirtualFileSystem/MemoryFile.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VirtualFileSystem/IFileAdapter.h"
#include "Runtime/VirtualFileSystem/MemoryFileData.h"

MemoryFile::MemoryFile(MemLabelId label, MemoryFileData* data, FileOpenMode mode)
    : m_Data(data)
    , m_Mode(mode)
    , m_Label(label)
    , m_Position(0)
{
    if (m_Data != nullptr)
        m_Data->Retain();
    else
        m_Data = DAVOR_NEW(MultiBlocksMemoryFileData, label)(label);
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::Close()
{
    if (m_Data != nullptr)
        m_Data->Release();
    m_Data = nullptr;
    return true;
}

bool MemoryFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead != nullptr)
        *bytesRead = 0;
    if (m_Data == nullptr || (m_Mode != kReadPermission && m_Mode != kReadWritePermission))
        return false;
    uint64_t n = m_Data->Read(position, size, buffer);
    if (bytesRead != nullptr)
        *bytesRead = n;
    if (n > 0)
    {
        m_Position = position + n;
        return true;
    }
    return position <= m_Data->GetSize();
}

bool MemoryFile::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

bool MemoryFile::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    if (bytesWritten != nullptr)
        *bytesWritten = 0;
    if (m_Data == nullptr || m_Mode == kReadPermission)
        return false;
    uint64_t n = m_Data->Write(position, size, data);
    m_Position = position + n;
    if (bytesWritten != nullptr)
        *bytesWritten = n;
    // A store that takes less than everything (a caller's buffer that ends) has failed the write.
    return n == size;
}

bool MemoryFile::Write(uint64_t size, const void* data, uint64_t* bytesWritten)
{
    return WriteAt(m_Position, size, data, bytesWritten);
}

bool MemoryFile::Seek(int64_t offset, FileSeekOrigin origin)
{
    if (m_Data == nullptr)
        return false;
    uint64_t size = m_Data->GetSize();
    uint64_t target;
    switch (origin)
    {
        case kSeekBegin: target = static_cast<uint64_t>(offset); break;
        case kSeekCurrent: target = m_Position + static_cast<uint64_t>(offset); break;
        case kSeekEnd: target = size - static_cast<uint64_t>(offset); break;
        default: return false;
    }
    if (target > size)
        return false;
    m_Position = target;
    return true;
}

bool MemoryFile::SetLength(uint64_t length)
{
    if (m_Data == nullptr || m_Mode == kReadPermission)
        return false;
    m_Data->SetSize(length);
    return true;
}

uint64_t MemoryFile::Size() const
{
    return m_Data != nullptr ? m_Data->GetSize() : 0;
}

FileEntryData MakeMemoryFileEntry(MemLabelId label, FileOpenMode mode, void* data, uint64_t length, bool takeOwnership)
{
    SingleBlockMemoryFileData* store = DAVOR_NEW(SingleBlockMemoryFileData, label)(label, data, length, takeOwnership);
    MemoryFile* file = DAVOR_NEW(MemoryFile, label)(label, store, mode);
    store->Release();
    return MakeFileEntryForIFile(label, file, true);
}
