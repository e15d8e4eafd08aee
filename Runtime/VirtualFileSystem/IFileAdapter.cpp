#include "Runtime/VirtualFileSystem/IFileAdapter.h"

#include "Runtime/Allocator/MemoryMacros.h"

IFileAdapter::IFileAdapter(IFile* file, MemLabelId label, bool ownsFile)
    : m_File(file)
    , m_Label(label)
    , m_OwnsFile(ownsFile)
{
}

bool IFileAdapter::Open(FileEntryData& entry, FileOpenMode, uint32_t)
{
    if (m_File == nullptr || !m_File->IsOpen())
        return false;
    entry.SetFileData(m_File);
    return true;
}

bool IFileAdapter::ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, bytesRead);
}

bool IFileAdapter::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->Read(size, buffer, bytesRead);
}

bool IFileAdapter::WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->WriteAt(position, size, data, bytesWritten);
}

bool IFileAdapter::Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->Write(size, data, bytesWritten);
}

bool IFileAdapter::Close(FileEntryData& entry)
{
    bool result = true;
    if (m_OwnsFile && m_File != nullptr)
    {
        result = m_File->Close();
        DAVOR_DELETE(m_File, m_Label);
    }
    entry.SetFileData(nullptr);
    entry.SetAccessorHandler(nullptr);
    MemLabelId label = m_Label;
    IFileAdapter* self = this;
    DAVOR_DELETE(self, label);
    return result;
}

bool IFileAdapter::Seek(FileEntryData& entry, int64_t offset, FileSeekOrigin origin)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->Seek(offset, origin);
}

int64_t IFileAdapter::Position(FileEntryData& entry)
{
    IFile* file = OpenFile(entry);
    return file != nullptr ? static_cast<int64_t>(file->Position()) : 0;
}

bool IFileAdapter::SetLength(FileEntryData& entry, uint64_t length)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->SetLength(length);
}

uint64_t IFileAdapter::Size(FileEntryData& entry)
{
    IFile* file = OpenFile(entry);
    if (file == nullptr)
        file = m_File;
    return file != nullptr ? file->Size() : 0;
}

FileEntryData MakeFileEntryForIFile(MemLabelId label, IFile* file, bool ownsFile)
{
    FileEntryData entry;
    entry.SetAccessorHandler(DAVOR_NEW(IFileAdapter, label)(file, label, ownsFile));
    return entry;
}
