// The handler interface behind the virtual file system. A FileAccessorHandler answers the
// operations of an opened file; a FileSystemHandler also answers path operations for the paths
// it claims (the local disk, chains, memory files, archives). Operations a handler does not
// support leave kFileSystemErrorNotSupported in the entry and answer false.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/VirtualFileSystem/DateTime.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileEntryInfo.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

class FileAccessorHandler
{
public:
    FileAccessorHandler() = default;
    virtual ~FileAccessorHandler() = default;
    FileAccessorHandler(const FileAccessorHandler&) = delete;
    FileAccessorHandler& operator=(const FileAccessorHandler&) = delete;

    // Opens the entry's file and keeps the per-open state in the entry's file data. The flags
    // are passed along; no handler reads them.
    virtual bool Open(FileEntryData& entry, FileOpenMode mode, uint32_t flags) = 0;
    virtual bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Close(FileEntryData& entry) = 0;
    virtual bool Seek(FileEntryData& entry, int64_t offset, FileSeekOrigin origin) = 0;
    virtual int64_t Position(FileEntryData& entry) = 0;
    virtual bool SetLength(FileEntryData& entry, uint64_t length) = 0;
    // 0 when the size cannot be told.
    virtual uint64_t Size(FileEntryData& entry) = 0;
};

struct FileEntryStamp
{
    uint8_t bytes[16] = {};
};

class FileSystemHandler : public FileAccessorHandler
{
public:
    // The handler claims the path (picks the handler for a path).
    virtual bool HandlesPath(const char* path) const = 0;
    virtual core::string ToAbsolutePath(const char* path) const = 0;
    virtual bool IsAbsolutePath(const char* path) const = 0;
    // An entry takes this handler; every handler here stores itself as handler and accessor handler.
    virtual void AttachEntry(FileEntryData& entry) = 0;
    virtual void DetachEntry(FileEntryData& entry) = 0;
    virtual const char* GetName() const = 0;
    virtual bool GetParentDirectory(const char* path, core::string& parent) const;
    // Pointer into the path at its last component.
    virtual const char* GetFileName(const char* path) const;
    virtual bool IsDirectory(FileEntryData& entry) = 0;
    virtual bool TestFileFlag(FileEntryData& entry);
    virtual bool IsSymLink(FileEntryData& entry);
    virtual bool RefuseEntryQuery(FileEntryData& entry);
    virtual DateTime GetLastModified(FileEntryData& entry);
    // The file is locked or being written elsewhere.
    virtual bool IsLocked(FileEntryData& entry);
    virtual bool IgnoreEntryUpdate(FileEntryData& entry, bool value);
    virtual bool SetFileFlags(FileEntryData& entry, uint32_t mask, uint32_t flags);
    // An empty file; false when the path exists.
    virtual bool CreateFile(FileEntryData& entry);
    // One directory, not its parents.
    virtual bool CreateDirectory(FileEntryData& entry) = 0;
    virtual bool Delete(FileEntryData& entry, bool recursive) = 0;
    virtual bool DeleteRecursive(FileEntryData& entry);
    virtual bool GetRealPath(FileEntryData& entry, FileEntryData& realEntry);
    // Never waits.
    virtual bool Lock(FileEntryData& entry, FileLockMode mode);
    virtual bool SetReadOnly(FileEntryData& entry, bool readOnly);
    // Copy and rename inside this handler; Move leaves its failure in the source.
    virtual bool Copy(FileEntryData& source, FileEntryData& destination);
    virtual bool Move(FileEntryData& source, FileEntryData& destination);
    virtual FileEntryStamp GetEntryStamp(FileEntryData& entry);
    virtual bool CanAccess(FileEntryData& entry, uint32_t accessFlags);
    // Where the entry's bytes lie inside a real file, for readers that open that file themselves.
    virtual bool GetFileLocation(FileEntryData& entry, core::string& path, uint64_t& offset, uint64_t& size) = 0;
    // Appends rows; false when the directory cannot be listed. With kEnumerateSizesOnly only the
    // sizes of files are added to runningTotal.
    virtual bool Enumerate(FileEntryData& entry, FileEntryInfoList& list, bool recursive, uint64_t& runningTotal,
        uint32_t filter) = 0;
    virtual bool Touch(FileEntryData& entry);
    virtual bool Exists(FileEntryData& entry) = 0;
    virtual bool RefuseEntryCheck(FileEntryData& entry);
    // The handler turns relative paths into absolute ones.
    virtual bool HandlesRelativePaths(const char* path) const;
    virtual core::string ToNativePath(const char* path) const;

    // Older handle form, kept for callers written against it: the handle names the open entry.
    using FileAccessorHandler::Close;
    using FileAccessorHandler::Open;
    using FileAccessorHandler::Size;
    using FileAccessorHandler::Write;
    bool Open(FileEntryData& entry, FileOpenMode mode, intptr_t& handle);
    bool Close(FileEntryData& entry, intptr_t handle);
    bool Write(intptr_t handle, uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten);
    int64_t Size(intptr_t handle);

protected:
    // Leaves kFileSystemErrorNotSupported in the entry and answers false.
    static bool Refuse(FileEntryData& entry);
};
