#include "Runtime/File/File.h"

#include <cstdio>
#include <cstring>
#include <time.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileEntryInfo.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

namespace
{
constexpr int kOpenRetries = 4;
constexpr long kOpenRetryDelayNanoseconds = 200 * 1000 * 1000;

void SleepBeforeRetry()
{
    timespec delay = {0, kOpenRetryDelayNanoseconds};
    while (nanosleep(&delay, &delay) != 0)
    {
    }
}
}

File::File()
    : m_Entry(nullptr)
    , m_Accessor(nullptr)
    , m_LockAccessor(nullptr)
    , m_Position(0)
    , m_State(0)
{
}

File::~File()
{
    Close();
}

bool File::Open(const char* path, FileOpenMode mode, uint32_t flags)
{
    core::string resolved = GetFileSystem().ResolvePath(path);
    Close();
    m_Entry = DAVOR_NEW(FileEntryData, kMemResource)(resolved.c_str());
    m_Accessor = DAVOR_NEW(FileAccessor, kMemResource)();
    int attempts = (flags & kFileFlagRetryOpen) ? 1 + kOpenRetries : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0)
            SleepBeforeRetry();
        if (m_Accessor->Open(*m_Entry, mode, flags))
        {
            m_Position = 0;
            return true;
        }
    }
    Close();
    return false;
}

bool File::Close()
{
    bool closed = true;
    if (m_Accessor != nullptr && !m_Accessor->Close())
    {
        closed = false;
        core::string message("Closing file ");
        message += m_Entry ? m_Entry->GetPath() : "";
        DebugStringToFile(message.c_str(), "", 483, kLogModeError);
    }
    if (m_LockAccessor != nullptr)
        DAVOR_DELETE(m_LockAccessor, kMemFile);
    m_LockAccessor = nullptr;
    DAVOR_DELETE(m_Accessor, kMemResource);
    DAVOR_DELETE(m_Entry, kMemResource);
    m_Accessor = nullptr;
    m_Entry = nullptr;
    m_Position = 0;
    m_State = 0;
    return closed;
}

size_t File::Read(int64_t position, void* buffer, size_t count)
{
    if (!IsOpen() || position < 0)
        return 0;
    if (!m_Accessor->Seek(position, kSeekBegin))
        return 0;
    m_Position = position;
    return Read(buffer, count);
}

size_t File::Read(void* buffer, size_t count)
{
    if (!IsOpen())
        return 0;
    // Handlers may hand back fewer bytes than asked; keep reading until the count or the end.
    size_t total = 0;
    while (total < count)
    {
        uint64_t read = 0;
        if (!m_Accessor->Read(count - total, static_cast<char*>(buffer) + total, &read) || read == 0)
            break;
        total += static_cast<size_t>(read);
    }
    m_Position += static_cast<int64_t>(total);
    return total;
}

bool File::Write(const void* buffer, size_t count)
{
    if (!IsOpen())
        return false;
    // Every read and write of this File moves the accessor's position along with m_Position.
    uint64_t written = 0;
    bool ok = m_Accessor->Write(count, buffer, &written);
    m_Position += static_cast<int64_t>(written);
    return ok && written == count;
}

int64_t File::GetFileLength() const
{
    if (m_Entry == nullptr || m_Entry->GetHandler() == nullptr)
        return -1;
    return static_cast<int64_t>(m_Accessor != nullptr ? m_Accessor->Size() : m_Entry->Size());
}

bool File::Lock(FileLockMode mode)
{
    if (!IsOpen())
        return false;
    // The lock lives on a second open of the same file, so a refused lock (which closes what it
    // opened) never takes the File's own descriptor with it.
    if (m_LockAccessor != nullptr)
    {
        DAVOR_DELETE(m_LockAccessor, kMemFile);
        m_LockAccessor = nullptr;
    }
    if (mode == kFileLockUnlock)
        return true;
    FileEntryData lockEntry(m_Accessor->GetEntry());
    FileAccessor* accessor = DAVOR_NEW(FileAccessor, kMemFile)();
    if (!lockEntry.Lock(mode, accessor))
    {
        DAVOR_DELETE(accessor, kMemFile);
        return false;
    }
    m_LockAccessor = accessor;
    return true;
}

bool ReadTextFile(core::string& text, const char* path)
{
    File file;
    if (!file.Open(path, kReadPermission))
        return false;
    int64_t size = file.GetFileLength();
    if (size < 0)
        return false;
    text.resize(static_cast<size_t>(size));
    if (file.Read(text.empty() ? nullptr : &text[0], static_cast<size_t>(size)) != static_cast<size_t>(size))
    {
        text.clear();
        text.shrink_to_fit();
        return false;
    }
    return true;
}

bool ReadBytesFromFile(dynamic_array<uint8_t>& bytes, const char* path)
{
    File file;
    if (!file.Open(path, kReadPermission))
        return false;
    int64_t size = file.GetFileLength();
    if (size < 0)
        return false;
    bytes.clear();
    bytes.reserve(static_cast<size_t>(size));
    bytes.resize_uninitialized(static_cast<size_t>(size));
    if (file.Read(bytes.data(), static_cast<size_t>(size)) != static_cast<size_t>(size))
    {
        bytes.clear_dealloc();
        return false;
    }
    return true;
}

size_t ReadFromFile(const char* path, void* buffer, int64_t position, size_t count)
{
    File file;
    if (!file.Open(path, kReadPermission))
        return 0;
    return file.Read(position, buffer, count);
}

bool WriteBytesToFile(const void* data, size_t count, const char* path)
{
    File file;
    if (!file.Open(path, kWritePermission))
        return false;
    bool written = file.Write(data, count);
    bool closed = file.Close();
    return written && closed;
}

namespace
{
template <typename Work>
auto WithEntry(const char* path, Work work)
{
    core::string resolved = GetFileSystem().ResolvePath(path);
    FileEntryData entry(resolved.c_str());
    return work(entry);
}
}

bool IsDirectoryCreated(const char* path)
{
    return WithEntry(path, [](FileEntryData& entry) { return entry.Exists() && entry.IsDirectory(); });
}

bool IsFileCreated(const char* path)
{
    return WithEntry(path, [](FileEntryData& entry) { return entry.Exists() && !entry.IsDirectory(); });
}

bool IsAbsoluteFilePath(const char* path)
{
    return GetFileSystem().IsAbsolutePath(path);
}

bool IsFileOrDirectoryInUse(const char* path)
{
    return WithEntry(path, [](FileEntryData& entry) { return entry.GetHandler() && entry.GetHandler()->IsLocked(entry); });
}

bool FileOrDirectoryExists(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    return WithEntry(path, [](FileEntryData& entry) { return entry.Exists(); });
}

int64_t GetFileLength(const char* path)
{
    return WithEntry(path, [](FileEntryData& entry) -> int64_t { return entry.Exists() && !entry.IsDirectoryEntry() ? static_cast<int64_t>(entry.Size()) : -1; });
}

bool SetFileFlags(const char* path, uint32_t mask, uint32_t flags)
{
    return WithEntry(path, [mask, flags](FileEntryData& entry) {
        return entry.GetHandler() && entry.GetHandler()->SetFileFlags(entry, mask, flags);
    });
}

bool DeleteFileOrDirectory(const char* path)
{
    return GetFileSystem().Delete(path, true);
}

bool DeleteFileOrDirectoryIfExists(const char* path, bool recursive)
{
    if (!FileOrDirectoryExists(path))
        return false;
    return GetFileSystem().Delete(path, recursive);
}

bool CreateFile(const char* path)
{
    return WithEntry(path, [](FileEntryData& entry) {
        if (entry.Exists())
            return !entry.IsDirectory();
        return entry.CreateFile();
    });
}

core::string ResolveFilePath(const char* path)
{
    return GetFileSystem().ResolvePath(path);
}

core::string GetCurrentDirectory()
{
    return GetFileSystem().GetCurrentDirectory();
}

bool SetCurrentDirectory(const char* path)
{
    return GetFileSystem().SetCurrentDirectory(path);
}

core::string GetApplicationFolder()
{
    return GetFileSystem().GetApplicationPath();
}

core::string GetApplicationContentsFolder()
{
    return GetFileSystem().GetApplicationContentsPath();
}

bool GetFolderContentsAtPath(const char* path, std::set<core::string>& paths, FolderContentsNaming naming, const char* prefix)
{
    core::string resolved = GetFileSystem().ResolvePath(path);
    FileEntryInfoList found(kMemTempAlloc);
    if (!GetFileSystem().Enumerate(resolved.c_str(), found, false, kEnumerateAll))
        return false;
    core::string currentDirectory = GetFileSystem().GetCurrentDirectory();
    for (uint64_t i = 0; i < found.Count(); ++i)
    {
        const char* child = found[i].path;
        if (naming == kFolderContentsRelativeToCurrentDirectory)
            paths.insert(core::string(SkipPathPrefix(child, currentDirectory, kSkipPathPrefixExact)));
        else if (naming == kFolderContentsWithoutPrefix)
            paths.insert(core::string(SkipPathPrefix(child, prefix ? prefix : "", kSkipPathPrefixExact)));
        else
            paths.insert(child);
    }
    return true;
}

bool CreateDirectory(const char* path)
{
    core::string resolved = GetFileSystem().ResolvePath(path);
    FileEntryData entry(resolved.c_str());
    if (entry.Exists())
        return entry.IsDirectory();
    FileSystemHandler* handler = entry.GetHandler();
    if (handler != nullptr && handler->CreateDirectory(entry))
        return true;
    // Another thread or process may have created it in between.
    if (entry.GetLastError() == kFileSystemErrorAlreadyExists && entry.IsDirectory())
        return true;
    ConsolePrintf("CreateDirectory '%s' failed: %s (current dir: %s)\n", path ? path : "",
        GetFileSystem().GetLastErrorMessage().c_str(), GetFileSystem().GetCurrentDirectory().c_str());
    return false;
}

bool CreateDirectoryRecursive(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    core::string parent = DeleteLastPathNameComponent(path);
    if (!parent.empty() && !IsDirectoryCreated(parent.c_str()) && !CreateDirectoryRecursive(parent.c_str()))
        return false;
    return CreateDirectory(path);
}

bool CreateDirectorySafe(const char* path, bool recursive)
{
    if (FileOrDirectoryExists(path))
        return IsDirectoryCreated(path);
    return recursive ? CreateDirectoryRecursive(path) : CreateDirectory(path);
}

core::string CreateTemporaryCacheDirectory(const char* basePath, int attempts)
{
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        GUID guid;
        GenerateRandomGUID(guid);
        core::string path(basePath ? basePath : "");
        path += GUIDToString(guid);
        core::string resolved = GetFileSystem().ResolvePath(path.c_str());
        FileEntryData entry(resolved.c_str());
        char message[1200];
        if (entry.Exists())
        {
            snprintf(message, sizeof(message), "Temporary cache directory '%s' exists", path.c_str());
            DebugStringToFile(message, "", 369, kLogModeAssert);
            continue;
        }
        if (entry.GetHandler() != nullptr && entry.GetHandler()->CreateDirectory(entry))
            return path;
        snprintf(message, sizeof(message), "Failed to create temporary cache directory '%s'", path.c_str());
        DebugStringToFile(message, "", 376, kLogModeAssert);
    }
    return core::string();
}
