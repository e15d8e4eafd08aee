#include "Runtime/VirtualFileSystem/FileAccessor.h"

#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

FileAccessor::FileAccessor()
    : m_Open(false)
{
}

FileAccessor::~FileAccessor()
{
    Close();
}

bool FileAccessor::Open(const FileEntryData& entry, FileOpenMode mode, uint32_t flags)
{
    Close();
    m_Entry = entry;
    m_Entry.SetFileData(nullptr);
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    if (handler == nullptr)
        return false;
    m_Open = true;
    if (handler->Open(m_Entry, mode, flags))
        return true;
    // A failed open may still have left per-open state behind; release it now.
    int32_t error = m_Entry.GetLastError();
    Close();
    m_Entry.SetLastError(error);
    return false;
}

bool FileAccessor::Open(const char* path, FileOpenMode mode, uint32_t flags)
{
    FileEntryData entry(path);
    return Open(entry, mode, flags);
}

void FileAccessor::AdoptOpenEntry(const FileEntryData& entry)
{
    Close();
    m_Entry = entry;
    m_Entry.SetFileData(entry.GetFileData());
    m_Open = true;
}

bool FileAccessor::Close()
{
    if (!m_Open)
        return true;
    m_Open = false;
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->Close(m_Entry);
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    FileAccessorHandler* handler = m_Open ? m_Entry.GetAccessorHandler() : nullptr;
    if (handler == nullptr)
    {
        if (bytesRead != nullptr)
            *bytesRead = 0;
        return false;
    }
    return handler->Read(m_Entry, size, buffer, bytesRead);
}

bool FileAccessor::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    FileAccessorHandler* handler = m_Open ? m_Entry.GetAccessorHandler() : nullptr;
    if (handler == nullptr)
    {
        if (bytesRead != nullptr)
            *bytesRead = 0;
        return false;
    }
    return handler->ReadAt(m_Entry, position, size, buffer, bytesRead);
}

bool FileAccessor::Read(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    uint64_t got = 0;
    bool ok = ReadAt(position, size, buffer, &got);
    if (bytesRead != nullptr)
        *bytesRead = got;
    // Nothing left to read is not a failure in this form.
    return ok || (m_Open && got == 0 && position >= Size());
}

bool FileAccessor::Write(uint64_t size, const void* data, uint64_t* bytesWritten)
{
    FileAccessorHandler* handler = m_Open ? m_Entry.GetAccessorHandler() : nullptr;
    if (handler == nullptr)
    {
        if (bytesWritten != nullptr)
            *bytesWritten = 0;
        return false;
    }
    return handler->Write(m_Entry, size, data, bytesWritten);
}

bool FileAccessor::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    FileAccessorHandler* handler = m_Open ? m_Entry.GetAccessorHandler() : nullptr;
    if (handler == nullptr)
    {
        if (bytesWritten != nullptr)
            *bytesWritten = 0;
        return false;
    }
    return handler->WriteAt(m_Entry, position, size, data, bytesWritten);
}

bool FileAccessor::Seek(int64_t offset, FileSeekOrigin origin)
{
    FileAccessorHandler* handler = m_Open ? m_Entry.GetAccessorHandler() : nullptr;
    return handler != nullptr && handler->Seek(m_Entry, offset, origin);
}

int64_t FileAccessor::Position()
{
    FileAccessorHandler* handler = m_Open ? m_Entry.GetAccessorHandler() : nullptr;
    return handler != nullptr ? handler->Position(m_Entry) : 0;
}

bool FileAccessor::SetLength(uint64_t length)
{
    FileAccessorHandler* handler = m_Open ? m_Entry.GetAccessorHandler() : nullptr;
    return handler != nullptr && handler->SetLength(m_Entry, length);
}

uint64_t FileAccessor::Size()
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr ? handler->Size(m_Entry) : 0;
}
