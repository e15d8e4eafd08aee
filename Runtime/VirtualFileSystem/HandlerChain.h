// A list of handlers asked in turn, last added first: the root handler once the player-data
// archive is mounted, so a path is answered by the archive when it has it, else by the disk.
#pragma once

#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class HandlerChain : public FileSystemHandler
{
public:
    HandlerChain();
    // Members are not owned.
    void Add(FileSystemHandler* handler);
    size_t GetMemberCount() const { return m_Members.size(); }

    // A member's Open stores that member in the entry, so reads and the close go straight to it.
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
    const char* GetName() const override { return "Chain"; }
    bool GetParentDirectory(const char* path, core::string& parent) const override;
    const char* GetFileName(const char* path) const override;
    bool IsDirectory(FileEntryData& entry) override;
    bool TestFileFlag(FileEntryData& entry) override;
    bool IsSymLink(FileEntryData& entry) override;
    DateTime GetLastModified(FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool IgnoreEntryUpdate(FileEntryData& entry, bool value) override;
    bool SetFileFlags(FileEntryData& entry, uint32_t mask, uint32_t flags) override;
    bool CreateFile(FileEntryData& entry) override;
    bool CreateDirectory(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool DeleteRecursive(FileEntryData& entry) override;
    bool GetRealPath(FileEntryData& entry, FileEntryData& realEntry) override;
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    bool Copy(FileEntryData& source, FileEntryData& destination) override;
    bool Move(FileEntryData& source, FileEntryData& destination) override;
    FileEntryStamp GetEntryStamp(FileEntryData& entry) override;
    bool CanAccess(FileEntryData& entry, uint32_t accessFlags) override;
    bool GetFileLocation(FileEntryData& entry, core::string& path, uint64_t& offset, uint64_t& size) override;
    // Every member lists into the same list.
    bool Enumerate(FileEntryData& entry, FileEntryInfoList& list, bool recursive, uint64_t& runningTotal,
        uint32_t filter) override;
    bool Touch(FileEntryData& entry) override;
    bool Exists(FileEntryData& entry) override;

private:
    // The member that has the entry: the first (last added first) whose Exists is true.
    FileSystemHandler* MemberWithEntry(FileEntryData& entry) const;
    template <typename Call>
    bool AnyMember(Call call) const;

    dynamic_array<FileSystemHandler*> m_Members;
};
