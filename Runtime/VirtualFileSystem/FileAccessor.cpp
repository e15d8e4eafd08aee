#include "Runtime/VirtualFileSystem/FileAccessor.h"

FileAccessor::~FileAccessor()
{
    Close();
}

bool FileAccessor::Open(FileEntryData& entry, FileOpenMode mode, uint32_t)
{
    Close();
    FileSystemHandler* handler = entry.GetHandler();
    if (handler == nullptr)
        return false;
    intptr_t handle = -1;
    if (!handler->Open(entry, mode, handle))
        return false;
    m_Entry = &entry;
    m_Handle = handle;
    m_Position = 0;
    return true;
}

bool FileAccessor::Close()
{
    if (m_Entry == nullptr)
        return true;
    bool closed = m_Entry->GetHandler()->Close(*m_Entry, m_Handle);
    m_Entry = nullptr;
    m_Handle = -1;
    m_Position = 0;
    return closed;
}

bool FileAccessor::Read(uint64_t position, uint64_t count, void* buffer, uint64_t* bytesRead)
{
    uint64_t read = 0;
    bool ok = m_Entry != nullptr && m_Entry->GetHandler()->Read(m_Handle, position, count, buffer, read);
    if (ok)
        m_Position = position + read;
    if (bytesRead != nullptr)
        *bytesRead = read;
    return ok;
}

bool FileAccessor::Read(uint64_t count, void* buffer, uint64_t* bytesRead)
{
    return Read(m_Position, count, buffer, bytesRead);
}

bool FileAccessor::Write(uint64_t count, const void* buffer, uint64_t* bytesWritten)
{
    uint64_t written = 0;
    bool ok = m_Entry != nullptr && m_Entry->GetHandler()->Write(m_Handle, m_Position, count, buffer, written);
    m_Position += written;
    if (bytesWritten != nullptr)
        *bytesWritten = written;
    return ok && written == count;
}

int64_t FileAccessor::Size()
{
    if (m_Entry == nullptr)
        return -1;
    return m_Entry->GetHandler()->Size(m_Handle);
}
