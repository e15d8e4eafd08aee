// The handler of the local disk over the POSIX file interface. Claims every path, so it is the
// root (or the chain's first member) and never mounted.
#pragma once

#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemHandler.h"

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    bool Open(FileEntryData& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    // Reads until size bytes or the end; the end of the file with nothing read is a failure.
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    // Writes every byte or fails; bytesWritten says how many got out.
    bool Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, FileSeekOrigin origin) override;
    int64_t Position(FileEntryData& entry) override;
    bool SetLength(FileEntryData& entry, uint64_t length) override;
    uint64_t Size(FileEntryData& entry) override;

    bool HandlesPath(const char* path) const override;
    core::string ToAbsolutePath(const char* path) const override;
    bool IsAbsolutePath(const char* path) const override;
    void AttachEntry(FileEntryData& entry) override;
    void DetachEntry(FileEntryData& entry) override;
    const char* GetName() const override { return "Local"; }
    bool GetParentDirectory(const char* path, core::string& parent) const override;
    const char* GetFileName(const char* path) const override;
    bool IsDirectory(FileEntryData& entry) override;
    bool TestFileFlag(FileEntryData& entry) override;
    bool IsSymLink(FileEntryData& entry) override;
    DateTime GetLastModified(FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool SetFileFlags(FileEntryData& entry, uint32_t mask, uint32_t flags) override;
    bool CreateFile(FileEntryData& entry) override;
    bool CreateDirectory(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool GetRealPath(FileEntryData& entry, FileEntryData& realEntry) override;
    // Shared or exclusive locks open the file (read-write) and hold it open; unlock closes it.
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    bool SetReadOnly(FileEntryData& entry, bool readOnly) override;
    bool Copy(FileEntryData& source, FileEntryData& destination) override;
    bool Move(FileEntryData& source, FileEntryData& destination) override;
    bool CanAccess(FileEntryData& entry, uint32_t accessFlags) override;
    bool GetFileLocation(FileEntryData& entry, core::string& path, uint64_t& offset, uint64_t& size) override;
    bool Enumerate(FileEntryData& entry, FileEntryInfoList& list, bool recursive, uint64_t& runningTotal,
        uint32_t filter) override;
    bool Touch(FileEntryData& entry) override;
    bool Exists(FileEntryData& entry) override;
    bool HandlesRelativePaths(const char* path) const override;
    core::string ToNativePath(const char* path) const override;

    core::string GetApplicationPath() const override;
    core::string GetApplicationFolder() const override;
    core::string GetManagedFolder() const override;
    core::string GetDataFolder() const override;
    core::string GetApplicationContentsPath() const override;
    core::string GetCachesFolder() const override;
    core::string GetLibraryFolder() const override;
    core::string GetUserConfigFolder() const override;
    core::string GetExtraFolder() const override;
    core::string GetLastErrorMessage() const override;
    int64_t GetExtraValue() const override;
    bool GetAvailableDiskSpace(const char* path, uint64_t& bytes) const override;

private:
    const core::string& GetHomeFolder() const;

    mutable Mutex m_HomeMutex;
    mutable bool m_HomeKnown = false;
    mutable core::string m_HomeFolder;
};
