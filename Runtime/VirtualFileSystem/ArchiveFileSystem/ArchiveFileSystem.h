// Makes the nodes of mounted archives visible as read-only files: each path the handler accepts
// names a node, and opening it yields an ArchiveReadFile over the archive's uncompressed stream.
#pragma once

#include <cstdint>

#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/IFile.h"

// One open node: reads go to the archive's reader, which stays referenced while the file is open.
class ArchiveReadFile : public IFile
{
public:
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode& node);
    ~ArchiveReadFile() override;

    bool IsOpen() const override { return m_Reader != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(uint64_t, const void*, uint64_t*) override { return false; }
    bool Seek(int64_t offset, FileSeekOrigin origin) override;
    uint64_t Position() const override { return m_Position; }
    bool SetLength(uint64_t) override { return false; }
    uint64_t Size() const override { return m_Node.size; }
    bool CanSeek() const override { return true; }

private:
    ArchiveStorageReader* m_Reader;
    ArchiveNode m_Node;
    uint64_t m_Position = 0;
};

class ArchiveFileSystem : public FileSystemHandler
{
public:
    ArchiveFileSystem(MemLabelId label, const char* root);
    ~ArchiveFileSystem() override;

    // Opens the archive file and mounts its nodes under the prefix (may be empty).
    bool MountArchive(const char* archivePath, const char* prefix);
    // The caller keeps its reference to a reader it adds until it removes it.
    bool AddReader(ArchiveStorageReader* reader);
    bool RemoveReader(ArchiveStorageReader* reader);
    bool HasReaders();
    bool FindNode(const char* path, ArchiveStorageReader** reader, const ArchiveNode** node);
    core::string ToNodeName(const char* path);

    // Opened file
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

    // Paths
    bool HandlesPath(const char* path) const override;
    core::string ToAbsolutePath(const char* path) const override;
    bool IsAbsolutePath(const char* path) const override;
    void AttachEntry(FileEntryData& entry) override;
    void DetachEntry(FileEntryData&) override {}
    const char* GetName() const override { return "Archive"; }
    bool GetParentDirectory(const char* path, core::string& parent) const override;
    const char* GetFileName(const char* path) const override { return path; }
    bool IsDirectory(FileEntryData& entry) override;
    bool TestFileFlag(FileEntryData&) override { return false; }
    bool IsSymLink(FileEntryData&) override { return false; }
    DateTime GetLastModified(FileEntryData&) override { return DateTime(); }
    bool IsLocked(FileEntryData&) override { return false; }
    bool IgnoreEntryUpdate(FileEntryData&, bool) override { return false; }
    bool SetFileFlags(FileEntryData&, uint32_t, uint32_t) override { return false; }
    bool CreateFile(FileEntryData&) override { return false; }
    bool CreateDirectory(FileEntryData&) override { return false; }
    bool Delete(FileEntryData&, bool) override { return false; }
    bool DeleteRecursive(FileEntryData&) override { return false; }
    bool GetRealPath(FileEntryData&, FileEntryData&) override { return false; }
    bool Lock(FileEntryData&, FileLockMode) override { return false; }
    bool Copy(FileEntryData&, FileEntryData&) override { return false; }
    FileEntryStamp GetEntryStamp(FileEntryData&) override { return FileEntryStamp(); }
    bool CanAccess(FileEntryData&, uint32_t) override { return false; }
    bool GetFileLocation(FileEntryData& entry, core::string& path, uint64_t& offset, uint64_t& size) override;
    bool Enumerate(FileEntryData& entry, FileEntryInfoList& list, bool recursive, uint64_t& runningTotal, uint32_t filter) override;
    bool Touch(FileEntryData&) override { return false; }
    bool Exists(FileEntryData& entry) override;

private:
    struct NodeName
    {
        core::string_with_label<kMemFileId> name;
        ArchiveStorageReader* reader;
        size_t node;
    };
    struct MountedArchive
    {
        core::string_with_label<kMemFileId> path;
        ArchiveStorageReader* reader;
    };

    void AddReaderLocked(ArchiveStorageReader* reader);
    size_t LowerBound(core::string_ref name) const;
    const NodeName* FindNameLocked(core::string_ref name) const;
    core::string ToNodeNameLocked(const char* path) const;

    core::string_with_label<kMemFileId> m_Root;
    dynamic_array<ArchiveStorageReader*> m_Readers;
    MemLabelId m_Label;
    dynamic_array<MountedArchive> m_ArchivesByPath;
    mutable Mutex m_Lock;
    // Sorted by name.
    dynamic_array<NodeName> m_NodeNames;
};
