// Makes the files of loaded asset bundles visible under "archive:/": the handler mounted in the
// file system while at least one bundle archive is mounted; every entry it is asked about is
// handed to its own archive file system, which serves the bundles' nodes.
#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class ArchiveFileSystem;
class ArchiveStorageReader;

class AssetBundleFileSystem : public FileSystemHandler
{
public:
    AssetBundleFileSystem(MemLabelId label, const char* root);
    ~AssetBundleFileSystem() override;

    // The reader's mount prefix must be set; the caller keeps its reference.
    bool MountArchive(ArchiveStorageReader* reader);
    bool UnmountArchive(ArchiveStorageReader* reader);
    bool IsRegistered() const { return m_Registered; }

    bool Open(FileEntryData&, FileOpenMode, uint32_t) override { return false; }
    bool ReadAt(FileEntryData&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileEntryData&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileEntryData&) override { return false; }
    bool Seek(FileEntryData&, int64_t, FileSeekOrigin) override { return false; }
    int64_t Position(FileEntryData&) override { return 0; }
    bool SetLength(FileEntryData&, uint64_t) override { return false; }
    uint64_t Size(FileEntryData&) override { return 0; }

    bool HandlesPath(const char* path) const override;
    core::string ToAbsolutePath(const char* path) const override;
    bool IsAbsolutePath(const char* path) const override { return HandlesPath(path); }
    void AttachEntry(FileEntryData& entry) override;
    void DetachEntry(FileEntryData&) override {}
    const char* GetName() const override { return "ArchiveRedirect"; }
    bool IsDirectory(FileEntryData&) override { return false; }
    bool CreateDirectory(FileEntryData&) override { return false; }
    bool Delete(FileEntryData&, bool) override { return false; }
    bool Enumerate(FileEntryData&, FileEntryInfoList&, bool, uint64_t&, uint32_t) override { return false; }
    bool Exists(FileEntryData&) override { return false; }
    bool CanAccess(FileEntryData& entry, uint32_t accessFlags) override;
    bool GetFileLocation(FileEntryData& entry, core::string& path, uint64_t& offset, uint64_t& size) override;

private:
    void Register();
    void UnregisterIfUnused();

    core::string m_Root;
    ArchiveFileSystem* m_Archives;
    bool m_Registered;
    MemLabelId m_Label;
    Mutex m_MountLock;
};

// Made on first use with the root the asset bundle module names ("archive:/").
AssetBundleFileSystem& GetAssetBundleFileSystem();
