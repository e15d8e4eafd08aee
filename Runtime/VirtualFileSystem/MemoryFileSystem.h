// Files and directories held in memory under a prefix ("mem:/"). Paths are keys without the
// prefix, compared without letter case; a copy shares the bytes until either side is written.
#pragma once

#include <map>

#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class MemoryFileData;

struct MemoryFileNode
{
    enum State : int32_t
    {
        kOpenForReading = 1,
        kOpenForWriting = 2,
        kIdle = 8,
    };

    // Null for a directory.
    MemoryFileData* data = nullptr;
    DateTime lastModified;
    int32_t state = kIdle;
    uint32_t fileFlags = 0;
    // The store is shared with another node and is copied before the next write.
    bool cloneBeforeWriting = false;
    // The path as first given when it differs from the key in letter case.
    core::string givenName;
    int32_t readers = 0;
};

class MemoryFileSystem : public FileSystemHandler
{
public:
    explicit MemoryFileSystem(const char* prefix);
    ~MemoryFileSystem() override;

    bool Open(FileEntryData& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) override;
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
    const char* GetName() const override { return "Memory"; }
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
    bool DeleteRecursive(FileEntryData& entry) override;
    bool GetRealPath(FileEntryData& entry, FileEntryData& realEntry) override;
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    // Shares the source's bytes; both sides copy them before their next write.
    bool Copy(FileEntryData& source, FileEntryData& destination) override;
    bool Move(FileEntryData& source, FileEntryData& destination) override;
    bool CanAccess(FileEntryData& entry, uint32_t accessFlags) override;
    bool GetFileLocation(FileEntryData& entry, core::string& path, uint64_t& offset, uint64_t& size) override;
    bool Enumerate(FileEntryData& entry, FileEntryInfoList& list, bool recursive, uint64_t& runningTotal,
        uint32_t filter) override;
    bool Touch(FileEntryData& entry) override;
    bool Exists(FileEntryData& entry) override;

    const core::string& GetPrefix() const { return m_Prefix; }
    // The key of a path: prefix and leading "/" dropped, one trailing "/" dropped, lower case.
    core::string KeyOf(const char* path) const;

private:
    using NodeMap = std::map<core::string, MemoryFileNode*, std::less<core::string>,
        stl_allocator<std::pair<const core::string, MemoryFileNode*>, kMemFileId>>;

    MemoryFileNode* FindNode(const char* path);
    MemoryFileNode* FindOrMakeNode(const char* path, bool directory);
    void DestroyNode(NodeMap::iterator it);
    static void UpdateState(MemoryFileNode& node);
    // The path without the prefix and trailing "/" (the name a listing shows).
    core::string StripPrefix(const char* path) const;

    NodeMap m_Nodes;
    mutable Mutex m_Mutex;
    core::string m_Prefix;
};
