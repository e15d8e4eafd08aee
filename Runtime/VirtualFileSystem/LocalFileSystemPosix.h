// The file-system handler of the local disk, over the POSIX file interface.
#pragma once

#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class LocalFileSystemPosix : public FileSystemHandler
{
public:
    bool IsAbsolutePath(const char* path) const override;

    void InitEntry(FileEntryData& entry) override;
    void ReleaseEntry(FileEntryData& entry) override;

    bool Exists(FileEntryData& entry) override;
    bool IsDirectory(FileEntryData& entry) override;
    bool CreateDirectory(FileEntryData& entry) override;
    bool CreateEmptyFile(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    int64_t Size(FileEntryData& entry) override;
    bool SetFileFlags(FileEntryData& entry, uint32_t mask, uint32_t flags) override;
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    bool IsLocked(FileEntryData& entry) override;
    bool Enumerate(FileEntryData& entry, dynamic_array<core::string>& paths, bool recursive) override;

    bool Open(FileEntryData& entry, FileOpenMode mode, intptr_t& handle) override;
    bool Close(FileEntryData& entry, intptr_t handle) override;
    bool Read(intptr_t handle, uint64_t position, uint64_t count, void* buffer, uint64_t& bytesRead) override;
    bool Write(intptr_t handle, uint64_t position, uint64_t count, const void* buffer, uint64_t& bytesWritten) override;
    int64_t Size(intptr_t handle) override;
};
