// Files and directories over the virtual file system: an open File, whole-file reads and
// writes, existence tests, directory creation and listing, and temporary cache directories.
// Every path is resolved by the file system and served by its handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

class FileAccessor;
class FileEntryData;

class File
{
public:
    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // With kFileFlagRetryOpen a failed open is retried up to 4 more times, 0.2 s apart.
    bool Open(const char* path, FileOpenMode mode, uint32_t flags = kFileFlagNone);
    // True when the close succeeded or nothing was open.
    bool Close();
    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }

    // Reads at the given position; the position moves past the bytes read.
    size_t Read(int64_t position, void* buffer, size_t count);
    // Reads at the current position.
    size_t Read(void* buffer, size_t count);
    // True only when every byte was written.
    bool Write(const void* buffer, size_t count);
    int64_t GetFileLength() const;
    bool Lock(FileLockMode mode);
    int64_t GetPosition() const { return m_Position; }

private:
    FileEntryData* m_Entry;
    FileAccessor* m_Accessor;
    // Holds the open file that carries a lock taken with Lock.
    FileAccessor* m_LockAccessor;
    int64_t m_Position;
    core::string m_Path;
    uint64_t m_State;
};

// Whole-file operations: each resolves, opens, works and closes.
bool ReadTextFile(core::string& text, const char* path);
bool ReadBytesFromFile(dynamic_array<uint8_t>& bytes, const char* path);
// The bytes read; 0 when the file cannot be opened.
size_t ReadFromFile(const char* path, void* buffer, int64_t position, size_t count);
bool WriteBytesToFile(const void* data, size_t count, const char* path);

bool IsDirectoryCreated(const char* path);
bool IsFileCreated(const char* path);
bool IsAbsoluteFilePath(const char* path);
bool IsFileOrDirectoryInUse(const char* path);
// False for an empty path.
bool FileOrDirectoryExists(const char* path);
int64_t GetFileLength(const char* path);
bool SetFileFlags(const char* path, uint32_t mask, uint32_t flags);
bool DeleteFileOrDirectory(const char* path);
// Deletes only when the path exists; false otherwise.
bool DeleteFileOrDirectoryIfExists(const char* path, bool recursive);
// Creates an empty file when nothing is at the path; otherwise whether the path is not a directory.
bool CreateFile(const char* path);
core::string ResolveFilePath(const char* path);

core::string GetCurrentDirectory();
bool SetCurrentDirectory(const char* path);
core::string GetApplicationFolder();
core::string GetApplicationContentsFolder();

enum FolderContentsNaming
{
    kFolderContentsRelativeToCurrentDirectory = 0,
    kFolderContentsWithoutPrefix = 1,
    kFolderContentsFullPath = 2,
};
bool GetFolderContentsAtPath(const char* path, std::set<core::string>& paths, FolderContentsNaming naming,
    const char* prefix = "");

bool CreateDirectory(const char* path);
bool CreateDirectoryRecursive(const char* path);
bool CreateDirectorySafe(const char* path, bool recursive);
// base path followed directly by a fresh 32-character GUID text; empty after the last failed attempt.
core::string CreateTemporaryCacheDirectory(const char* basePath, int attempts);
