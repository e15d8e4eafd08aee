// The handler interface behind the virtual file system: each handler serves the paths it is
// responsible for (the local disk, later archives and remote stores). A FileEntryData names one
// resolved path and carries the handler's error code and per-entry data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

enum FileOpenMode : int32_t
{
    kReadPermission = 0,
    kWritePermission = 1,
};

enum FileOpenFlags : uint32_t
{
    kFileFlagNone = 0,
    kFileFlagRetryOpen = 2,
};

enum FileLockMode : int32_t
{
    kFileLockNone = 0,
    kFileLockShared = 1,
    kFileLockExclusive = 2,
};

// File flags a handler may support.
enum FileFlags : uint32_t
{
    kFileFlagExcludeFromBackup = 1,
};

// Error codes handler operations leave in an entry.
enum FileSystemError : uint32_t
{
    kFileSystemErrorNone = 0,
    kFileSystemErrorFailed = 1,
    kFileSystemErrorNotFound = 2,
    kFileSystemErrorAccessDenied = 3,
    kFileSystemErrorNotSupported = 4,
    kFileSystemErrorPathTooLong = 5,
    kFileSystemErrorNotEmpty = 6,
    kFileSystemErrorAlreadyExists = 7,
};

class FileSystemHandler;

class FileEntryData
{
public:
    // Asks the handler responsible for the resolved path to set the entry up.
    explicit FileEntryData(const char* resolvedPath);
    ~FileEntryData();
    FileEntryData(const FileEntryData&) = delete;
    FileEntryData& operator=(const FileEntryData&) = delete;

    bool Exists();
    bool IsDirectory();

    const char* GetPath() const { return m_Path.c_str(); }
    FileSystemHandler* GetHandler() const { return m_Handler; }
    uint32_t GetErrorCode() const { return m_ErrorCode; }
    void SetErrorCode(uint32_t code) { m_ErrorCode = code; }
    // Per-entry data owned by the handler (the local handler keeps the descriptor of the open file).
    intptr_t GetHandlerData() const { return m_HandlerData; }
    void SetHandlerData(intptr_t data) { m_HandlerData = data; }

private:
    core::string m_Path;
    FileSystemHandler* m_Handler;
    uint32_t m_ErrorCode;
    intptr_t m_HandlerData;
};

class FileSystemHandler
{
public:
    virtual ~FileSystemHandler() = default;

    virtual bool IsAbsolutePath(const char* path) const = 0;

    virtual void InitEntry(FileEntryData& entry) = 0;
    virtual void ReleaseEntry(FileEntryData& entry) = 0;

    virtual bool Exists(FileEntryData& entry) = 0;
    virtual bool IsDirectory(FileEntryData& entry) = 0;
    virtual bool CreateDirectory(FileEntryData& entry) = 0;
    virtual bool CreateEmptyFile(FileEntryData& entry) = 0;
    virtual bool Delete(FileEntryData& entry, bool recursive) = 0;
    // Size in bytes, -1 when not available.
    virtual int64_t Size(FileEntryData& entry) = 0;
    virtual bool SetFileFlags(FileEntryData& entry, uint32_t mask, uint32_t flags) = 0;
    virtual bool Lock(FileEntryData& entry, FileLockMode mode) = 0;
    // True when the file, or any file of a directory, is in use.
    virtual bool IsLocked(FileEntryData& entry) = 0;
    // Appends the paths of the entries under a directory.
    virtual bool Enumerate(FileEntryData& entry, dynamic_array<core::string>& paths, bool recursive) = 0;

    // The accessor side: a handle per open file.
    virtual bool Open(FileEntryData& entry, FileOpenMode mode, intptr_t& handle) = 0;
    virtual bool Close(FileEntryData& entry, intptr_t handle) = 0;
    virtual bool Read(intptr_t handle, uint64_t position, uint64_t count, void* buffer, uint64_t& bytesRead) = 0;
    virtual bool Write(intptr_t handle, uint64_t position, uint64_t count, const void* buffer, uint64_t& bytesWritten) = 0;
    virtual int64_t Size(intptr_t handle) = 0;
};
