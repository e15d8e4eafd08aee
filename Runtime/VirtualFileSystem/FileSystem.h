// The engine's single virtual file system: resolves paths, finds the handler responsible for a
// path, and keeps the current directory and the application's paths.
#pragma once

#include <cstddef>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/dynamic_array.h"

class FileEntryData;
class FileSystemHandler;

class FileSystem
{
public:
    static constexpr size_t kCurrentDirectorySize = 1040;
    static constexpr size_t kMaxCurrentDirectoryLength = kCurrentDirectorySize - 1;

    FileSystem();
    ~FileSystem();

    // A relative path is taken from the current directory when one is set.
    core::string ResolvePath(const char* path) const;
    bool IsAbsolutePath(const char* path) const;
    bool Delete(const char* path, bool recursive);
    // Appends the paths of the entries under the directory.
    bool Enumerate(FileEntryData& directory, dynamic_array<core::string>& paths, bool recursive);

    core::string GetCurrentDirectory() const;
    // Refuses (and reports) a path longer than 1039 characters rather than cutting it.
    bool SetCurrentDirectory(const char* path);

    // The application's executable and the folder that holds it (the data folder lives there).
    core::string GetApplicationPath() const;
    core::string GetApplicationContentsPath() const;

    // The local handler's last failure: empty on this platform.
    core::string LastErrorText() const;

    FileSystemHandler* GetHandlerForPath(const char* path) const;
    FileSystemHandler& GetLocalHandler() const { return *m_LocalHandler; }

private:
    mutable ReadWriteSpinLock m_Lock;
    char m_CurrentDirectory[kCurrentDirectorySize];
    FileSystemHandler* m_LocalHandler;
};

FileSystem& GetFileSystem();
