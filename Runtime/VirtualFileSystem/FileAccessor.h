// An open file of the virtual file system: reads and writes through the handler of its entry,
// at a position it keeps.
#pragma once

#include <cstdint>

#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class FileAccessor
{
public:
    FileAccessor() = default;
    ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    bool Open(FileEntryData& entry, FileOpenMode mode, uint32_t flags = kFileFlagNone);
    // True on success or when nothing is open.
    bool Close();
    bool IsOpen() const { return m_Entry != nullptr; }

    // Reads up to count bytes; bytesRead is less than count only at the end of the file.
    bool Read(uint64_t position, uint64_t count, void* buffer, uint64_t* bytesRead);
    bool Read(uint64_t count, void* buffer, uint64_t* bytesRead);
    // Writes all bytes at the current position or fails; bytesWritten says how many got out.
    bool Write(uint64_t count, const void* buffer, uint64_t* bytesWritten);
    int64_t Size();
    uint64_t GetPosition() const { return m_Position; }

private:
    FileEntryData* m_Entry = nullptr;
    intptr_t m_Handle = -1;
    uint64_t m_Position = 0;
};
