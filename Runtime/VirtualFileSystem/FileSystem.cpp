#include "Runtime/VirtualFileSystem/FileSystem.h"

#include <cstring>
#include <unistd.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"

namespace
{
struct ReadScope
{
    explicit ReadScope(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
    ~ReadScope() { m_Lock.ReadUnlock(); }
    ReadWriteSpinLock& m_Lock;
};

struct WriteScope
{
    explicit WriteScope(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
    ~WriteScope() { m_Lock.WriteUnlock(); }
    ReadWriteSpinLock& m_Lock;
};
}

FileSystem::FileSystem()
    : m_LocalHandler(DAVOR_NEW(LocalFileSystemPosix, kMemResource)())
{
    m_CurrentDirectory[0] = '\0';
}

FileSystem::~FileSystem()
{
    DAVOR_DELETE(m_LocalHandler, kMemResource);
}

FileSystemHandler* FileSystem::GetHandlerForPath(const char*) const
{
    return m_LocalHandler;
}

core::string FileSystem::ResolvePath(const char* path) const
{
    if (path == nullptr)
        path = "";
    ReadScope lock(m_Lock);
    if (path[0] == '\0' || m_CurrentDirectory[0] == '\0' || IsAbsolutePath(path))
        return core::string(path);
    return AppendPathName(m_CurrentDirectory, path);
}

bool FileSystem::IsAbsolutePath(const char* path) const
{
    return path != nullptr && m_LocalHandler->IsAbsolutePath(path);
}

bool FileSystem::Delete(const char* path, bool recursive)
{
    core::string resolved = ResolvePath(path);
    FileEntryData entry(resolved.c_str());
    FileSystemHandler* handler = entry.GetHandler();
    return handler != nullptr && handler->Delete(entry, recursive);
}

bool FileSystem::Enumerate(FileEntryData& directory, dynamic_array<core::string>& paths, bool recursive)
{
    FileSystemHandler* handler = directory.GetHandler();
    return handler != nullptr && handler->Enumerate(directory, paths, recursive);
}

core::string FileSystem::GetCurrentDirectory() const
{
    ReadScope lock(m_Lock);
    return core::string(m_CurrentDirectory);
}

bool FileSystem::SetCurrentDirectory(const char* path)
{
    if (path == nullptr)
        path = "";
    size_t length = strlen(path);
    if (length > kMaxCurrentDirectoryLength)
    {
        char message[128];
        snprintf(message, sizeof(message), "Current directory path is too long (%zu characters, at most %zu)", length,
            kMaxCurrentDirectoryLength);
        ErrorString(message);
        return false;
    }
    WriteScope lock(m_Lock);
    memcpy(m_CurrentDirectory, path, length + 1);
    return true;
}

core::string FileSystem::GetApplicationPath() const
{
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return core::string();
    buffer[length] = '\0';
    return core::string(buffer);
}

core::string FileSystem::GetApplicationContentsPath() const
{
    core::string path = GetApplicationPath();
    const char* slash = strrchr(path.c_str(), '/');
    if (slash == nullptr)
        return core::string();
    size_t length = static_cast<size_t>(slash - path.c_str());
    return core::string(core::string_ref(path.c_str(), length == 0 ? 1 : length));
}

core::string FileSystem::LastErrorText() const
{
    return core::string();
}

FileSystem& GetFileSystem()
{
    static FileSystem* s_FileSystem = DAVOR_NEW(FileSystem, kMemResource)();
    return *s_FileSystem;
}
