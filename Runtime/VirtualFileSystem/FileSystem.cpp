#include "Runtime/VirtualFileSystem/FileSystem.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Logging/Console.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/FileEntryInfo.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/HandlerChain.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemiPhone.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

FileSystem::FileSystem()
    : m_LocalHandler(DAVOR_NEW(LocalFileSystemiPhone, kMemFile)())
    , m_PlayerDataHandler(nullptr)
    , m_PlayerDataArchive(nullptr)
    , m_MemoryFileSystem(DAVOR_NEW(MemoryFileSystem, kMemFile)("mem:/"))
    , m_Chain(nullptr)
    , m_Mounted(kMemFile)
    , m_MemoryMountCount(0)
{
    m_RootHandler = m_LocalHandler;
    m_CurrentDirectory[0] = '\0';
}

FileSystem::~FileSystem()
{
    DAVOR_DELETE(m_MemoryFileSystem, kMemFile);
    if (m_PlayerDataArchive != nullptr)
        DAVOR_DELETE(m_PlayerDataArchive, kMemFile);
    DAVOR_DELETE(m_LocalHandler, kMemFile);
    if (m_Chain != nullptr)
        DAVOR_DELETE(m_Chain, kMemFile);
}

FileSystemHandler* FileSystem::FindHandler(const char* path) const
{
    if (path == nullptr)
        path = "";
    ReadWriteLock::AutoReadLock lock(m_Lock);
    for (size_t i = m_Mounted.size(); i-- > 0;)
        if (m_Mounted[i]->HandlesPath(path))
            return m_Mounted[i];
    return m_RootHandler;
}

bool FileSystem::Mount(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return false;
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    for (FileSystemHandler* mounted : m_Mounted)
        if (mounted == handler)
            return false;
    m_Mounted.push_back(handler);
    return true;
}

bool FileSystem::Unmount(FileSystemHandler* handler)
{
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    for (size_t i = 0; i < m_Mounted.size(); ++i)
    {
        if (m_Mounted[i] == handler)
        {
            m_Mounted.erase(m_Mounted.begin() + i);
            return true;
        }
    }
    return false;
}

bool FileSystem::IsMounted(FileSystemHandler* handler) const
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    for (FileSystemHandler* mounted : m_Mounted)
        if (mounted == handler)
            return true;
    return false;
}

core::string FileSystem::ResolvePath(const char* path) const
{
    if (path == nullptr)
        path = "";
    {
        ReadWriteLock::AutoReadLock lock(m_Lock);
        for (size_t i = m_Mounted.size(); i-- > 0;)
        {
            if (m_Mounted[i]->IsAbsolutePath(path))
                return core::string(path);
            if (m_Mounted[i]->HandlesRelativePaths(path))
                return m_Mounted[i]->ToAbsolutePath(path);
        }
    }
    return m_LocalHandler->ToAbsolutePath(path);
}

bool FileSystem::IsAbsolutePath(const char* path) const
{
    if (path == nullptr)
        return false;
    {
        ReadWriteLock::AutoReadLock lock(m_Lock);
        for (size_t i = m_Mounted.size(); i-- > 0;)
            if (m_Mounted[i]->IsAbsolutePath(path))
                return true;
    }
    return m_LocalHandler->IsAbsolutePath(path);
}

bool FileSystem::Delete(const char* path, bool recursive)
{
    FileEntryData entry(path);
    return entry.GetHandler() != nullptr && entry.GetHandler()->Delete(entry, recursive);
}

bool FileSystem::Enumerate(const char* path, FileEntryInfoList& list, bool recursive, uint32_t filter)
{
    FileEntryData entry;
    if (path == nullptr)
        return false;
    if (strlen(path) > FileEntryData::kMaxPathLength)
    {
        ErrorString(FormatString("Cannot list a path that is too long: %.64s...", path).c_str());
        return false;
    }
    // The path is kept as passed (backslashes stay).
    memcpy(const_cast<char*>(entry.GetPath()), path, strlen(path) + 1);
    FileSystemHandler* handler = FindHandler(path);
    if (handler == nullptr)
        return false;
    handler->AttachEntry(entry);
    uint64_t total = 0;
    bool listed = handler->Enumerate(entry, list, recursive, total, filter);
    return listed;
}

core::string FileSystem::GetCurrentDirectory() const
{
    ReadWriteLock::AutoReadLock lock(m_CurrentDirectoryLock);
    return core::string(m_CurrentDirectory);
}

bool FileSystem::SetCurrentDirectory(const char* path)
{
    if (path == nullptr)
        path = "";
    size_t length = strlen(path);
    if (length > kMaxCurrentDirectoryLength)
    {
        ErrorString(FormatString("Current directory path is too long (%zu characters, at most %zu)", length,
            kMaxCurrentDirectoryLength).c_str());
        return false;
    }
    ReadWriteLock::AutoWriteLock lock(m_CurrentDirectoryLock);
    memcpy(m_CurrentDirectory, path, length + 1);
    return true;
}

core::string FileSystem::GetApplicationPath() const
{
    return m_LocalHandler->GetApplicationPath();
}

core::string FileSystem::GetApplicationFolder() const
{
    return m_LocalHandler->GetApplicationFolder();
}

core::string FileSystem::GetApplicationContentsPath() const
{
    return m_LocalHandler->GetApplicationContentsPath();
}

core::string FileSystem::GetLastErrorMessage() const
{
    return m_LocalHandler->GetLastErrorMessage();
}

bool FileSystem::GetAvailableDiskSpace(const char* path, uint64_t& bytes) const
{
    return m_LocalHandler->GetAvailableDiskSpace(path, bytes);
}

MemoryFileSystem& FileSystem::AcquireMemoryFileSystem()
{
    Mutex::AutoLock lock(m_MemoryMountMutex);
    if (m_MemoryMountCount++ == 0)
        Mount(m_MemoryFileSystem);
    return *m_MemoryFileSystem;
}

void FileSystem::ReleaseMemoryFileSystem()
{
    Mutex::AutoLock lock(m_MemoryMountMutex);
    if (m_MemoryMountCount <= 0)
    {
        ErrorString("The memory file system was released more often than it was acquired");
        return;
    }
    if (m_MemoryMountCount-- == 1)
        Unmount(m_MemoryFileSystem);
}

bool FileSystem::MountPlayerDataArchive(const char* dataFolder, const char* archivePath)
{
    FileEntryData archive(archivePath);
    if (archive.GetHandler() == nullptr || !archive.Exists())
        return false;
    ConsolePrintf("Loading player data from %s\n", archivePath);
    {
        ReadWriteLock::AutoWriteLock lock(m_Lock);
        if (m_PlayerDataArchive == nullptr)
        {
            m_PlayerDataArchive = DAVOR_NEW(ArchiveFileSystem, kMemFile)(kMemFile, dataFolder != nullptr ? dataFolder : "");
            InstallChainLocked(m_PlayerDataArchive);
        }
    }
    if (!m_PlayerDataArchive->MountArchive(archivePath, ""))
    {
        ConsolePrintf("Failed to install Player data archive: %s!\n", archivePath);
        return false;
    }
    return true;
}

void FileSystem::InstallPlayerDataHandler(FileSystemHandler* handler)
{
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    InstallChainLocked(handler);
}

void FileSystem::InstallChainLocked(FileSystemHandler* handler)
{
    if (handler == nullptr || m_Chain != nullptr)
        return;
    m_PlayerDataHandler = handler;
    m_Chain = DAVOR_NEW(HandlerChain, kMemFile)();
    m_Chain->Add(m_LocalHandler);
    m_Chain->Add(handler);
    m_RootHandler = m_Chain;
}

namespace
{
FileSystem* s_FileSystem = nullptr;
}

void CreateFileSystem()
{
    if (s_FileSystem == nullptr)
        s_FileSystem = DAVOR_NEW(FileSystem, kMemFile)();
}

void DestroyFileSystem()
{
    if (s_FileSystem != nullptr)
        DAVOR_DELETE(s_FileSystem, kMemFile);
    s_FileSystem = nullptr;
}

FileSystem& GetFileSystem()
{
    if (s_FileSystem == nullptr)
        CreateFileSystem();
    return *s_FileSystem;
}
