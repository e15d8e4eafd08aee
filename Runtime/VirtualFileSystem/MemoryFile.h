// An open file over a memory store: its own position and mode, one reference to the store.
#pragma once

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/IFile.h"

class MemoryFileData;

class MemoryFile : public IFile
{
public:
    // Without a store, a new block store is made under the label.
    MemoryFile(MemLabelId label, MemoryFileData* data, FileOpenMode mode);
    ~MemoryFile() override;

    bool IsOpen() const override { return m_Data != nullptr; }
    bool Close() override;
    // At the end: true with 0 bytes; beyond it: false.
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Write(uint64_t size, const void* data, uint64_t* bytesWritten) override;
    // From the end counts backwards; a target past the end fails.
    bool Seek(int64_t offset, FileSeekOrigin origin) override;
    uint64_t Position() const override { return m_Position; }
    bool SetLength(uint64_t length) override;
    uint64_t Size() const override;
    bool CanSeek() const override { return true; }

    FileOpenMode GetMode() const { return m_Mode; }
    MemoryFileData* GetData() const { return m_Data; }

private:
    MemoryFileData* m_Data;
    FileOpenMode m_Mode;
    MemLabelId m_Label;
    uint64_t m_Position;
};

// An entry that reads (or writes) a buffer as a file: no path, no handler; open it with a
// FileAccessor. Without takeOwnership the buffer is never freed and writes stop at its end.
FileEntryData MakeMemoryFileEntry(MemLabelId label, FileOpenMode mode, void* data, uint64_t length, bool takeOwnership);
