// The engine's single virtual file system: keeps the handlers, picks the one responsible for a
// path (mounted handlers, last mounted first, else the root), resolves paths, and keeps the
// current directory and the memory file system's mount count.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Utilities/dynamic_array.h"

class FileEntryData;
class FileEntryInfoList;
class FileSystemHandler;
class LocalFileSystemHandler;
class MemoryFileSystem;
class HandlerChain;
class ArchiveFileSystem;

class FileSystem
{
public:
    static constexpr size_t kCurrentDirectorySize = 1040;
    static constexpr size_t kMaxCurrentDirectoryLength = kCurrentDirectorySize - 1;

    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // The handler responsible for the path: the last mounted handler that claims it, else the root.
    FileSystemHandler* FindHandler(const char* path) const;
    // False for a null handler or one already mounted.
    bool Mount(FileSystemHandler* handler);
    // False when the handler is not mounted.
    bool Unmount(FileSystemHandler* handler);
    bool IsMounted(FileSystemHandler* handler) const;

    // The path in absolute form: a mounted handler's answer, else the local handler's ("~" is the
    // home folder, a relative path is joined to the current directory).
    core::string ResolvePath(const char* path) const;
    bool IsAbsolutePath(const char* path) const;
    bool Delete(const char* path, bool recursive);
    // Lists the path exactly as passed.
    bool Enumerate(const char* path, FileEntryInfoList& list, bool recursive, uint32_t filter);

    core::string GetCurrentDirectory() const;
    // Refuses (and reports) a path longer than 1039 characters rather than cutting it.
    bool SetCurrentDirectory(const char* path);

    FileSystemHandler& GetRootHandler() const { return *m_RootHandler; }
    LocalFileSystemHandler& GetLocalHandler() const { return *m_LocalHandler; }
    core::string GetApplicationPath() const;
    core::string GetApplicationFolder() const;
    // The folder that holds the application's data folder.
    core::string GetApplicationContentsPath() const;
    core::string GetLastErrorMessage() const;
    bool GetAvailableDiskSpace(const char* path, uint64_t& bytes) const;

    // Mounts the memory file system ("mem:/") while at least one user holds it.
    MemoryFileSystem& AcquireMemoryFileSystem();
    void ReleaseMemoryFileSystem();
    MemoryFileSystem& GetMemoryFileSystem() const { return *m_MemoryFileSystem; }

    // Mounts the player-data archive (its paths under the data folder) behind the local handler:
    // a path the archive holds is read from it, any other from the disk. False without a
    // message when there is no archive file.
    bool MountPlayerDataArchive(const char* dataFolder, const char* archivePath);
    // Chains a handler behind the local handler as the new root (only the first time); the
    // handler must outlive the file system's use of it.
    void InstallPlayerDataHandler(FileSystemHandler* handler);

private:
    void InstallChainLocked(FileSystemHandler* handler);

    FileSystemHandler* m_RootHandler;
    LocalFileSystemHandler* m_LocalHandler;
    FileSystemHandler* m_PlayerDataHandler;
    ArchiveFileSystem* m_PlayerDataArchive;
    MemoryFileSystem* m_MemoryFileSystem;
    HandlerChain* m_Chain;
    dynamic_array<FileSystemHandler*> m_Mounted;
    mutable ReadWriteLock m_Lock;
    Mutex m_MemoryMountMutex;
    int32_t m_MemoryMountCount;

    mutable ReadWriteLock m_CurrentDirectoryLock;
    char m_CurrentDirectory[kCurrentDirectorySize];
};

// Made on first use; CreateFileSystem and DestroyFileSystem bracket the engine's run.
void CreateFileSystem();
void DestroyFileSystem();
FileSystem& GetFileSystem();
