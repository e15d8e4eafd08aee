// A path bound to the handler that answers for it, with the per-open state that handler keeps
// and the reason of the last failure. Lives on the stack or inside a FileAccessor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

class FileSystemHandler;
class FileAccessorHandler;
class FileAccessor;

class FileEntryData
{
public:
    static constexpr size_t kPathSize = 1040;
    static constexpr size_t kMaxPathLength = kPathSize - 1;

    FileEntryData();
    // Clears every field, then Set.
    explicit FileEntryData(const char* path);
    // A copy is bound to the same handler but is never open.
    FileEntryData(const FileEntryData& other);
    FileEntryData& operator=(const FileEntryData& other);
    ~FileEntryData();

    // Binds the entry to the handler responsible for the path. Backslashes become "/". A path
    // longer than kMaxPathLength is refused with an error: the entry is left empty without a
    // handler, so every operation on it fails.
    void Set(const char* path);
    // Clears every field without telling the handler.
    void Reset();

    const char* GetPath() const { return m_Path; }
    // The text after the last "/" (or backslash), or the whole path.
    const char* GetFileName() const;

    FileSystemHandler* GetHandler() const { return m_Handler; }
    void SetHandler(FileSystemHandler* handler) { m_Handler = handler; }
    FileAccessorHandler* GetAccessorHandler() const { return m_AccessorHandler; }
    void SetAccessorHandler(FileAccessorHandler* handler) { m_AccessorHandler = handler; }
    void* GetHandlerData() const { return m_HandlerData; }
    void SetHandlerData(void* data) { m_HandlerData = data; }
    // The per-open state Open stores; null while not open.
    void* GetFileData() const { return m_FileData; }
    void SetFileData(void* data) { m_FileData = data; }
    int32_t GetLastError() const { return m_LastError; }
    void SetLastError(int32_t error) { m_LastError = error; }
    int32_t GetErrorCode() const { return m_LastError; }

    // Forwarding operations: false (or 0) without a handler.
    bool Exists();
    // Both IsDirectory and Exists of the handler.
    bool IsDirectory();
    bool IsDirectoryEntry();
    bool Delete(bool recursive);
    bool CreateDirectory();
    bool CreateFile();
    bool SetFileFlags(uint32_t mask, uint32_t flags);
    bool IsLocked();
    uint64_t Size();
    bool GetFileLocation(core::string& path, uint64_t& offset, uint64_t& size);
    // On success the accessor (when given) takes over a copy of this entry that keeps the open
    // file carrying the lock.
    bool Lock(FileLockMode mode, FileAccessor* accessor);

private:
    void CopyFrom(const FileEntryData& other);

    char m_Path[kPathSize];
    FileSystemHandler* m_Handler;
    FileAccessorHandler* m_AccessorHandler;
    void* m_HandlerData;
    void* m_FileData;
    int32_t m_LastError;
};
