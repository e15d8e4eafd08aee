// A read-only file system over the data assets of the application's asset catalog: below its root
// ("res:" in the player) a path names an asset, and reads copy the asset's bytes. Nothing can be
// written, created or listed.
#pragma once

#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class AssetCatalogFileSystemHandler : public FileSystemHandler
{
public:
    explicit AssetCatalogFileSystemHandler(const char* root);
    ~AssetCatalogFileSystemHandler() override;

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
    void DetachEntry(FileEntryData&) override {}
    const char* GetName() const override { return "AssetCatalog"; }
    bool IsDirectory(FileEntryData&) override { return false; }
    bool CreateDirectory(FileEntryData&) override { return false; }
    bool Delete(FileEntryData&, bool) override { return false; }
    bool Lock(FileEntryData&, FileLockMode) override { return true; }
    bool GetFileLocation(FileEntryData& entry, core::string& path, uint64_t& offset, uint64_t& size) override;
    bool Enumerate(FileEntryData&, FileEntryInfoList&, bool, uint64_t&, uint32_t) override { return false; }
    bool Exists(FileEntryData& entry) override;

    // The asset name of a path: the characters it shares with the root and the slashes after
    // them are skipped ("res:/fonts/body" and "res:fonts/body" both name "fonts/body").
    const char* StripCatalogRoot(const char* path) const;

private:
    core::string m_Root;
};
