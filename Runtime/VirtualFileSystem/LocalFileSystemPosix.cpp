#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// The backup-exclusion flag is kept as an extended attribute.
const char* const kExcludeFromBackupAttribute = "user.davor.exclude-from-backup";

uint32_t ErrorFromErrno(int error)
{
    switch (error)
    {
        case 0: return kFileSystemErrorNone;
        case EEXIST: return kFileSystemErrorAlreadyExists;
        case ENOENT:
        case ENOTDIR: return kFileSystemErrorNotFound;
        case EACCES:
        case EPERM:
        case EROFS: return kFileSystemErrorAccessDenied;
        case ENAMETOOLONG: return kFileSystemErrorPathTooLong;
        case ENOTEMPTY: return kFileSystemErrorNotEmpty;
        case ENOTSUP: return kFileSystemErrorNotSupported;
        default: return kFileSystemErrorFailed;
    }
}

bool Fail(FileEntryData& entry)
{
    entry.SetErrorCode(ErrorFromErrno(errno));
    return false;
}

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Calls visit(childPath, isDirectory) for every entry of a directory; false when it cannot be read.
template <typename Visit>
bool ForEachChild(const char* directory, Visit visit)
{
    DIR* dir = opendir(directory);
    if (dir == nullptr)
        return false;
    bool ok = true;
    while (dirent* child = readdir(dir))
    {
        if (IsDotOrDotDot(child->d_name))
            continue;
        core::string childPath = AppendPathName(directory, child->d_name);
        struct stat st;
        bool isDirectory = lstat(childPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if (!visit(childPath, isDirectory))
        {
            ok = false;
            break;
        }
    }
    int savedErrno = errno;
    closedir(dir);
    errno = savedErrno;
    return ok;
}

bool DeleteRecursive(const char* path)
{
    struct stat st;
    if (lstat(path, &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return unlink(path) == 0;
    bool childrenDeleted = ForEachChild(path, [](const core::string& child, bool) { return DeleteRecursive(child.c_str()); });
    return childrenDeleted && rmdir(path) == 0;
}

bool FileInUse(const char* path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool inUse = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return inUse;
}

bool AnyInUse(const char* path)
{
    struct stat st;
    if (lstat(path, &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return FileInUse(path);
    bool inUse = false;
    ForEachChild(path, [&inUse](const core::string& child, bool) {
        inUse = AnyInUse(child.c_str());
        return !inUse;
    });
    return inUse;
}
}

bool LocalFileSystemPosix::IsAbsolutePath(const char* path) const
{
    return path != nullptr && path[0] == '/';
}

void LocalFileSystemPosix::InitEntry(FileEntryData& entry)
{
    entry.SetHandlerData(-1);
}

void LocalFileSystemPosix::ReleaseEntry(FileEntryData& entry)
{
    entry.SetHandlerData(-1);
}

bool LocalFileSystemPosix::Exists(FileEntryData& entry)
{
    struct stat st;
    return stat(entry.GetPath(), &st) == 0;
}

bool LocalFileSystemPosix::IsDirectory(FileEntryData& entry)
{
    struct stat st;
    return stat(entry.GetPath(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool LocalFileSystemPosix::CreateDirectory(FileEntryData& entry)
{
    if (mkdir(entry.GetPath(), 0755) != 0)
        return Fail(entry);
    return true;
}

bool LocalFileSystemPosix::CreateEmptyFile(FileEntryData& entry)
{
    int fd = open(entry.GetPath(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return Fail(entry);
    close(fd);
    return true;
}

bool LocalFileSystemPosix::Delete(FileEntryData& entry, bool recursive)
{
    const char* path = entry.GetPath();
    bool ok;
    if (recursive)
        ok = DeleteRecursive(path);
    else
    {
        struct stat st;
        ok = lstat(path, &st) == 0 && (S_ISDIR(st.st_mode) ? rmdir(path) : unlink(path)) == 0;
    }
    return ok ? true : Fail(entry);
}

int64_t LocalFileSystemPosix::Size(FileEntryData& entry)
{
    struct stat st;
    if (stat(entry.GetPath(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return st.st_size;
}

bool LocalFileSystemPosix::SetFileFlags(FileEntryData& entry, uint32_t mask, uint32_t flags)
{
    if (!(mask & kFileFlagExcludeFromBackup))
        return Exists(entry) ? true : Fail(entry);
    if (flags & kFileFlagExcludeFromBackup)
    {
        if (setxattr(entry.GetPath(), kExcludeFromBackupAttribute, "1", 1, 0) != 0)
            return Fail(entry);
    }
    else if (removexattr(entry.GetPath(), kExcludeFromBackupAttribute) != 0 && errno != ENODATA)
        return Fail(entry);
    return true;
}

bool LocalFileSystemPosix::Lock(FileEntryData& entry, FileLockMode mode)
{
    int fd = static_cast<int>(entry.GetHandlerData());
    if (fd < 0)
    {
        entry.SetErrorCode(kFileSystemErrorFailed);
        return false;
    }
    int operation = mode == kFileLockExclusive ? LOCK_EX : mode == kFileLockShared ? LOCK_SH : LOCK_UN;
    int result;
    do
        result = flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result == 0 ? true : Fail(entry);
}

bool LocalFileSystemPosix::IsLocked(FileEntryData& entry)
{
    return AnyInUse(entry.GetPath());
}

bool LocalFileSystemPosix::Enumerate(FileEntryData& entry, dynamic_array<core::string>& paths, bool recursive)
{
    struct Walker
    {
        dynamic_array<core::string>& paths;
        bool recursive;
        bool Walk(const char* directory)
        {
            return ForEachChild(directory, [this](const core::string& child, bool isDirectory) {
                paths.push_back(child);
                if (recursive && isDirectory)
                    Walk(child.c_str());
                return true;
            });
        }
    } walker{paths, recursive};
    return walker.Walk(entry.GetPath()) ? true : Fail(entry);
}

bool LocalFileSystemPosix::Open(FileEntryData& entry, FileOpenMode mode, intptr_t& handle)
{
    int flags = mode == kWritePermission ? (O_WRONLY | O_CREAT | O_TRUNC) : O_RDONLY;
    int fd;
    do
        fd = open(entry.GetPath(), flags | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return Fail(entry);
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
    {
        close(fd);
        entry.SetErrorCode(kFileSystemErrorFailed);
        return false;
    }
    handle = fd;
    entry.SetHandlerData(fd);
    return true;
}

bool LocalFileSystemPosix::Close(FileEntryData& entry, intptr_t handle)
{
    entry.SetHandlerData(-1);
    if (close(static_cast<int>(handle)) != 0)
        return Fail(entry);
    return true;
}

bool LocalFileSystemPosix::Read(intptr_t handle, uint64_t position, uint64_t count, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    char* out = static_cast<char*>(buffer);
    while (bytesRead < count)
    {
        ssize_t n = pread(static_cast<int>(handle), out + bytesRead, count - bytesRead, static_cast<off_t>(position + bytesRead));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        bytesRead += static_cast<uint64_t>(n);
    }
    return true;
}

bool LocalFileSystemPosix::Write(intptr_t handle, uint64_t position, uint64_t count, const void* buffer, uint64_t& bytesWritten)
{
    // A short write is continued until everything is out; only an error stops it.
    bytesWritten = 0;
    const char* in = static_cast<const char*>(buffer);
    while (bytesWritten < count)
    {
        ssize_t n = pwrite(static_cast<int>(handle), in + bytesWritten, count - bytesWritten, static_cast<off_t>(position + bytesWritten));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytesWritten += static_cast<uint64_t>(n);
    }
    return true;
}

int64_t LocalFileSystemPosix::Size(intptr_t handle)
{
    struct stat st;
    if (fstat(static_cast<int>(handle), &st) != 0)
        return -1;
    return st.st_size;
}
