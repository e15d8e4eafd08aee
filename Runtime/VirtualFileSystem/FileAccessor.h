// An open file of the virtual file system: keeps its own copy of the entry and forwards every
// operation to the entry's accessor handler.
#pragma once

#include <cstdint>

#include "Runtime/VirtualFileSystem/FileEntryData.h"

class FileAccessor
{
public:
    FileAccessor();
    virtual ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    bool Open(const FileEntryData& entry, FileOpenMode mode, uint32_t flags = kFileFlagNone);
    bool Open(const char* path, FileOpenMode mode, uint32_t flags = kFileFlagNone);
    // True when nothing is open.
    bool Close();
    bool IsOpen() const { return m_Open; }

    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead);
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead);
    bool Write(uint64_t size, const void* data, uint64_t* bytesWritten);
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten);
    bool Seek(int64_t offset, FileSeekOrigin origin);
    int64_t Position();
    bool SetLength(uint64_t length);
    uint64_t Size();

    // Older form: reads at a position; true with fewer bytes (or none) at the end of the file.
    bool Read(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead);

    FileEntryData& GetEntry() { return m_Entry; }
    // Takes over an entry that is already open (its file data), as after a successful lock.
    void AdoptOpenEntry(const FileEntryData& entry);

private:
    FileEntryData m_Entry;
    bool m_Open;
};
