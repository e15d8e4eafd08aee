// Serves a bare IFile as the opened file of an entry, so it reads like any file through a
// FileAccessor. An adapter serves one open and one close, then destroys itself.
#pragma once

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/IFile.h"

class IFileAdapter : public FileAccessorHandler
{
public:
    IFileAdapter(IFile* file, MemLabelId label, bool ownsFile);

    bool Open(FileEntryData& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    // Closes (and destroys, when owned) the file, then the adapter itself.
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, FileSeekOrigin origin) override;
    int64_t Position(FileEntryData& entry) override;
    bool SetLength(FileEntryData& entry, uint64_t length) override;
    uint64_t Size(FileEntryData& entry) override;

private:
    IFile* OpenFile(FileEntryData& entry) const { return static_cast<IFile*>(entry.GetFileData()); }

    IFile* m_File;
    MemLabelId m_Label;
    bool m_OwnsFile;
};

// An entry with an empty path and no handler whose opened file is the given IFile.
FileEntryData MakeFileEntryForIFile(MemLabelId label, IFile* file, bool ownsFile);
