#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

// ---- FileEntryData ----

FileEntryData::FileEntryData()
{
    Reset();
}

FileEntryData::FileEntryData(const char* path)
{
    Reset();
    Set(path);
}

FileEntryData::FileEntryData(const FileEntryData& other)
{
    Reset();
    CopyFrom(other);
}

FileEntryData& FileEntryData::operator=(const FileEntryData& other)
{
    if (this == &other)
        return *this;
    if (m_Handler != nullptr)
        m_Handler->DetachEntry(*this);
    CopyFrom(other);
    return *this;
}

FileEntryData::~FileEntryData()
{
    if (m_Handler != nullptr)
        m_Handler->DetachEntry(*this);
}

void FileEntryData::CopyFrom(const FileEntryData& other)
{
    memcpy(m_Path, other.m_Path, strlen(other.m_Path) + 1);
    m_Handler = other.m_Handler;
    m_AccessorHandler = other.m_AccessorHandler;
    m_HandlerData = nullptr;
    m_FileData = nullptr;
    m_LastError = kFileSystemErrorNone;
    if (m_Handler != nullptr)
        m_Handler->AttachEntry(*this);
}

void FileEntryData::Reset()
{
    m_Path[0] = '\0';
    m_Handler = nullptr;
    m_AccessorHandler = nullptr;
    m_HandlerData = nullptr;
    m_FileData = nullptr;
    m_LastError = kFileSystemErrorNone;
}

void FileEntryData::Set(const char* path)
{
    if (m_Handler != nullptr)
        m_Handler->DetachEntry(*this);
    m_Handler = nullptr;
    m_AccessorHandler = nullptr;
    m_LastError = kFileSystemErrorNone;
    if (path == nullptr)
        path = "";
    size_t length = strlen(path);
    if (length > kMaxPathLength)
    {
        // A cut path would name another file; refuse it instead.
        ErrorString(FormatString("Path is too long (%zu characters, at most %zu): %.64s...", length, kMaxPathLength, path).c_str());
        m_Path[0] = '\0';
        m_LastError = kFileSystemErrorFailed;
        return;
    }
    for (size_t i = 0; i <= length; ++i)
        m_Path[i] = path[i] == '\\' ? '/' : path[i];
    FileSystemHandler* handler = GetFileSystem().FindHandler(path);
    if (handler != nullptr)
        handler->AttachEntry(*this);
}

const char* FileEntryData::GetFileName() const
{
    const char* slash = strrchr(m_Path, '/');
    if (slash == nullptr)
        slash = strrchr(m_Path, '\\');
    return slash != nullptr ? slash + 1 : m_Path;
}

bool FileEntryData::Exists()
{
    return m_Handler != nullptr && m_Handler->Exists(*this);
}

bool FileEntryData::IsDirectory()
{
    return m_Handler != nullptr && m_Handler->IsDirectory(*this) && m_Handler->Exists(*this);
}

bool FileEntryData::IsDirectoryEntry()
{
    return m_Handler != nullptr && m_Handler->IsDirectory(*this);
}

bool FileEntryData::Delete(bool recursive)
{
    return m_Handler != nullptr && m_Handler->Delete(*this, recursive);
}

bool FileEntryData::CreateDirectory()
{
    return m_Handler != nullptr && m_Handler->CreateDirectory(*this);
}

bool FileEntryData::CreateFile()
{
    return m_Handler != nullptr && m_Handler->CreateFile(*this);
}

bool FileEntryData::SetFileFlags(uint32_t mask, uint32_t flags)
{
    return m_Handler != nullptr && m_Handler->SetFileFlags(*this, mask, flags);
}

bool FileEntryData::IsLocked()
{
    return m_Handler != nullptr && m_Handler->IsLocked(*this);
}

uint64_t FileEntryData::Size()
{
    return m_Handler != nullptr && m_AccessorHandler != nullptr ? m_AccessorHandler->Size(*this) : 0;
}

bool FileEntryData::GetFileLocation(core::string& path, uint64_t& offset, uint64_t& size)
{
    return m_Handler != nullptr && m_Handler->GetFileLocation(*this, path, offset, size);
}

bool FileEntryData::Lock(FileLockMode mode, FileAccessor* accessor)
{
    if (m_Handler == nullptr || !m_Handler->Lock(*this, mode))
        return false;
    if (accessor != nullptr && m_FileData != nullptr)
    {
        // The accessor carries the open file (and with it the lock) from here on.
        accessor->AdoptOpenEntry(*this);
        m_FileData = nullptr;
    }
    return true;
}

// ---- FileSystemHandler defaults ----

bool FileSystemHandler::Refuse(FileEntryData& entry)
{
    entry.SetLastError(kFileSystemErrorNotSupported);
    return false;
}

bool FileSystemHandler::GetParentDirectory(const char*, core::string&) const { return false; }
const char* FileSystemHandler::GetFileName(const char*) const { return nullptr; }
bool FileSystemHandler::TestFileFlag(FileEntryData& entry) { return Refuse(entry); }
bool FileSystemHandler::IsSymLink(FileEntryData& entry) { return Refuse(entry); }
bool FileSystemHandler::RefuseEntryQuery(FileEntryData& entry) { return Refuse(entry); }
DateTime FileSystemHandler::GetLastModified(FileEntryData& entry)
{
    Refuse(entry);
    return DateTime();
}
bool FileSystemHandler::IsLocked(FileEntryData& entry) { return Refuse(entry); }
bool FileSystemHandler::IgnoreEntryUpdate(FileEntryData&, bool) { return false; }
bool FileSystemHandler::SetFileFlags(FileEntryData&, uint32_t, uint32_t) { return false; }
bool FileSystemHandler::CreateFile(FileEntryData&) { return false; }
bool FileSystemHandler::DeleteRecursive(FileEntryData& entry)
{
    Delete(entry, true);
    return true;
}
bool FileSystemHandler::GetRealPath(FileEntryData& entry, FileEntryData&) { return Refuse(entry); }
bool FileSystemHandler::Lock(FileEntryData& entry, FileLockMode) { return Refuse(entry); }
bool FileSystemHandler::SetReadOnly(FileEntryData& entry, bool) { return Refuse(entry); }
bool FileSystemHandler::Copy(FileEntryData& source, FileEntryData&) { return Refuse(source); }
bool FileSystemHandler::Move(FileEntryData& source, FileEntryData&) { return Refuse(source); }
FileEntryStamp FileSystemHandler::GetEntryStamp(FileEntryData&) { return FileEntryStamp(); }
bool FileSystemHandler::CanAccess(FileEntryData& entry, uint32_t) { return Refuse(entry); }
bool FileSystemHandler::Touch(FileEntryData& entry) { return Refuse(entry); }
bool FileSystemHandler::RefuseEntryCheck(FileEntryData& entry) { return Refuse(entry); }
bool FileSystemHandler::HandlesRelativePaths(const char*) const { return false; }
core::string FileSystemHandler::ToNativePath(const char*) const { return core::string(); }

// ---- handle form ----

bool FileSystemHandler::Open(FileEntryData& entry, FileOpenMode mode, intptr_t& handle)
{
    handle = -1;
    FileAccessorHandler* accessor = entry.GetAccessorHandler();
    if (accessor == nullptr)
        return false;
    if (!accessor->Open(entry, mode, kFileFlagNone))
    {
        int32_t error = entry.GetLastError();
        if (entry.GetAccessorHandler() != nullptr)
            entry.GetAccessorHandler()->Close(entry);
        entry.SetLastError(error);
        return false;
    }
    handle = reinterpret_cast<intptr_t>(&entry);
    return true;
}

bool FileSystemHandler::Close(FileEntryData& entry, intptr_t)
{
    FileAccessorHandler* accessor = entry.GetAccessorHandler();
    return accessor == nullptr || accessor->Close(entry);
}

bool FileSystemHandler::Write(intptr_t handle, uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    FileEntryData* entry = reinterpret_cast<FileEntryData*>(handle);
    if (handle == -1 || entry == nullptr || entry->GetAccessorHandler() == nullptr)
        return false;
    return entry->GetAccessorHandler()->WriteAt(*entry, position, size, data, &bytesWritten);
}

int64_t FileSystemHandler::Size(intptr_t handle)
{
    FileEntryData* entry = reinterpret_cast<FileEntryData*>(handle);
    if (handle == -1 || entry == nullptr || entry->GetAccessorHandler() == nullptr)
        return -1;
    return static_cast<int64_t>(entry->GetAccessorHandler()->Size(*entry));
}

// ---- FileEntryInfoList ----

namespace
{
bool EndsWithNoCase(const char* text, const char* suffix)
{
    size_t length = strlen(text);
    size_t suffixLength = strlen(suffix);
    if (length < suffixLength)
        return false;
    for (size_t i = 0; i < suffixLength; ++i)
        if (ToLower(text[length - suffixLength + i]) != ToLower(suffix[i]))
            return false;
    return true;
}
}

bool EnumerateFilterSkips(uint32_t filter, const char* name, bool isDirectory, bool isHidden)
{
    if (isDirectory)
    {
        if ((filter & kEnumerateSkipHiddenDirectories) && isHidden)
            return true;
        if ((filter & kEnumerateSkipVisibleDirectories) && !isHidden)
            return true;
    }
    else
    {
        if ((filter & kEnumerateSkipHiddenFiles) && isHidden)
            return true;
        if ((filter & kEnumerateSkipVisibleFiles) && !isHidden)
            return true;
        if ((filter & kEnumerateSkipTemporaryFiles) && EndsWithNoCase(name, ".tmp"))
            return true;
    }
    if (filter & kEnumerateSkipIgnoredNames)
    {
        size_t length = strlen(name);
        bool isCvs = length == 3 && EndsWithNoCase(name, "cvs");
        if (name[0] == '.' || isCvs || (length > 0 && name[length - 1] == '~'))
            return true;
    }
    return false;
}

FileEntryInfoList::FileEntryInfoList(MemLabelId label)
    : m_Count(0)
    , m_Label(label)
    , m_Blocks(label)
{
}

FileEntryInfoList::~FileEntryInfoList()
{
    Clear();
}

void FileEntryInfoList::Clear()
{
    for (FileEntryInfo* block : m_Blocks)
        DAVOR_FREE(m_Label, block);
    m_Blocks.clear_dealloc();
    m_Count = 0;
}

FileEntryInfo& FileEntryInfoList::Add()
{
    if (m_Count == m_Blocks.size() * kRowsPerBlock)
        m_Blocks.push_back(static_cast<FileEntryInfo*>(DAVOR_MALLOC(m_Label, sizeof(FileEntryInfo) * kRowsPerBlock)));
    FileEntryInfo* row = &(*this)[m_Count++];
    return *new (row) FileEntryInfo();
}

bool FileEntryInfoList::Add(const char* path, bool isDirectory, bool isSymLink, bool isHidden, DateTime lastModified)
{
    size_t length = strlen(path);
    if (length >= FileEntryInfo::kPathSize)
    {
        ErrorString(FormatString("Listing skips a path that is too long (%zu characters): %.64s...", length, path).c_str());
        return false;
    }
    FileEntryInfo& row = Add();
    memcpy(row.path, path, length + 1);
    row.isDirectory = isDirectory;
    row.isSymLink = isSymLink;
    row.isHidden = isHidden;
    row.lastModified = lastModified;
    return true;
}
