#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utime.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/Console.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemMove.h"

namespace
{

int32_t ErrorFromErrno(int error)
{
    switch (error)
    {
        case 0: return kFileSystemErrorNone;
        case EPERM:
        case EACCES: return kFileSystemErrorAccessDenied;
        case ENOENT: return kFileSystemErrorNotFound;
        case EEXIST: return kFileSystemErrorAlreadyExists;
        case EXDEV: return kFileSystemErrorCrossDevice;
        default: return kFileSystemErrorFailed;
    }
}

bool Fail(FileEntryData& entry)
{
    entry.SetLastError(ErrorFromErrno(errno));
    return false;
}

int Descriptor(const FileEntryData& entry)
{
    const int* block = static_cast<const int*>(entry.GetFileData());
    return block != nullptr ? *block : -1;
}

template <typename Call>
auto RetryOnInterrupt(Call call)
{
    decltype(call()) result;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

bool FileInUse(const char* path)
{
    int fd = RetryOnInterrupt([&] { return open(path, O_RDONLY | O_CLOEXEC); });
    if (fd < 0)
        return true;
    bool refused = RetryOnInterrupt([&] { return flock(fd, LOCK_EX | LOCK_NB); }) != 0;
    RetryOnInterrupt([&] { return flock(fd, LOCK_UN | LOCK_NB); });
    close(fd);
    return refused;
}

bool AnyInUse(const char* path)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return FileInUse(path);
    DIR* dir = opendir(path);
    if (dir == nullptr)
        return false;
    bool inUse = false;
    while (!inUse)
    {
        dirent* child = readdir(dir);
        if (child == nullptr)
            break;
        if (strcmp(child->d_name, ".") == 0 || strcmp(child->d_name, "..") == 0)
            continue;
        inUse = AnyInUse(AppendPathName(path, child->d_name).c_str());
    }
    closedir(dir);
    return inUse;
}
}

// ---- opened files ----

bool LocalFileSystemPosix::Open(FileEntryData& entry, FileOpenMode mode, uint32_t)
{
    int flags;
    switch (mode)
    {
        case kWritePermission: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
        case kReadWritePermission: flags = O_RDWR; break;
        case kAppendPermission: flags = O_WRONLY | O_CREAT | O_APPEND; break;
        default: flags = O_RDONLY; break;
    }
    const char* path = entry.GetPath();
    int fd = RetryOnInterrupt([&] { return open(path, flags | O_CLOEXEC, 0666); });
    if (fd < 0 && mode == kReadWritePermission)
        fd = RetryOnInterrupt([&] { return open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); });
    int error = fd < 0 ? errno : 0;
    if (fd >= 0)
    {
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        {
            close(fd);
            fd = -1;
            error = EISDIR;
        }
        else if (mode == kAppendPermission)
            lseek(fd, 0, SEEK_END);
    }
    int* block = static_cast<int*>(DAVOR_MALLOC(kMemFile, sizeof(int)));
    *block = fd;
    entry.SetFileData(block);
    entry.SetHandler(this);
    entry.SetAccessorHandler(this);
    entry.SetLastError(ErrorFromErrno(error));
    return fd >= 0;
}

bool LocalFileSystemPosix::ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead != nullptr)
        *bytesRead = 0;
    if (!Seek(entry, static_cast<int64_t>(position), kSeekBegin))
        return false;
    return Read(entry, size, buffer, bytesRead);
}

bool LocalFileSystemPosix::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead != nullptr)
        *bytesRead = 0;
    int fd = Descriptor(entry);
    if (fd < 0)
        return false;
    uint64_t total = 0;
    char* out = static_cast<char*>(buffer);
    while (total < size)
    {
        ssize_t n = RetryOnInterrupt([&] { return read(fd, out + total, size - total); });
        if (n < 0)
        {
            Fail(entry);
            break;
        }
        if (n == 0)
            break;
        total += static_cast<uint64_t>(n);
    }
    if (bytesRead != nullptr)
        *bytesRead = total;
    if (total == 0 && size > 0)
    {
        if (entry.GetLastError() == kFileSystemErrorNone)
            entry.SetLastError(kFileSystemErrorFailed);
        return false;
    }
    entry.SetLastError(kFileSystemErrorNone);
    return true;
}

bool LocalFileSystemPosix::WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    if (bytesWritten != nullptr)
        *bytesWritten = 0;
    if (!Seek(entry, static_cast<int64_t>(position), kSeekBegin))
        return false;
    return Write(entry, size, data, bytesWritten);
}

bool LocalFileSystemPosix::Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    if (bytesWritten != nullptr)
        *bytesWritten = 0;
    int fd = Descriptor(entry);
    if (fd < 0)
        return false;
    // The system may take only part of a write; keep going until all of it is out or it fails.
    uint64_t total = 0;
    const char* in = static_cast<const char*>(data);
    while (total < size)
    {
        ssize_t n = RetryOnInterrupt([&] { return write(fd, in + total, size - total); });
        if (n <= 0)
        {
            if (n == 0)
                errno = EIO;
            Fail(entry);
            if (bytesWritten != nullptr)
                *bytesWritten = total;
            return false;
        }
        total += static_cast<uint64_t>(n);
    }
    if (bytesWritten != nullptr)
        *bytesWritten = total;
    entry.SetLastError(kFileSystemErrorNone);
    return true;
}

bool LocalFileSystemPosix::Close(FileEntryData& entry)
{
    int* block = static_cast<int*>(entry.GetFileData());
    if (block == nullptr)
        return true;
    int fd = *block;
    DAVOR_FREE(kMemFile, block);
    entry.SetFileData(nullptr);
    if (fd < 0)
        return true;
    // A close interrupted by a signal has still released the descriptor on this system.
    int result = close(fd);
    entry.SetLastError(result == 0 || errno == EINTR ? kFileSystemErrorNone : ErrorFromErrno(errno));
    return entry.GetLastError() == kFileSystemErrorNone;
}

bool LocalFileSystemPosix::Seek(FileEntryData& entry, int64_t offset, FileSeekOrigin origin)
{
    int fd = Descriptor(entry);
    if (fd < 0)
        return false;
    int whence = origin == kSeekCurrent ? SEEK_CUR : origin == kSeekEnd ? SEEK_END : SEEK_SET;
    off_t result = RetryOnInterrupt([&] { return lseek(fd, static_cast<off_t>(offset), whence); });
    if (result < 0)
        return Fail(entry);
    return true;
}

int64_t LocalFileSystemPosix::Position(FileEntryData& entry)
{
    int fd = Descriptor(entry);
    if (fd < 0)
        return 0;
    off_t result = RetryOnInterrupt([&] { return lseek(fd, 0, SEEK_CUR); });
    return result < 0 ? -1 : static_cast<int64_t>(result);
}

bool LocalFileSystemPosix::SetLength(FileEntryData& entry, uint64_t length)
{
    if (truncate(entry.GetPath(), static_cast<off_t>(length)) != 0)
        return Fail(entry);
    return true;
}

uint64_t LocalFileSystemPosix::Size(FileEntryData& entry)
{
    struct stat st;
    if (stat(entry.GetPath(), &st) != 0 || S_ISDIR(st.st_mode))
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

// ---- paths ----

bool LocalFileSystemPosix::HandlesPath(const char*) const
{
    return true;
}

const core::string& LocalFileSystemPosix::GetHomeFolder() const
{
    Mutex::AutoLock lock(m_HomeMutex);
    if (!m_HomeKnown)
    {
        const char* home = getenv("HOME");
        if (home == nullptr)
        {
            passwd* user = getpwuid(getuid());
            home = user != nullptr ? user->pw_dir : nullptr;
        }
        m_HomeFolder = home != nullptr ? home : "";
        m_HomeKnown = true;
    }
    return m_HomeFolder;
}

core::string LocalFileSystemPosix::ToAbsolutePath(const char* path) const
{
    if (path == nullptr)
        path = "";
    if (IsAbsolutePath(path))
        return core::string(path);
    if (path[0] == '~')
        return GetHomeFolder() + (path + 1);
    core::string current = GetFileSystem().GetCurrentDirectory();
    if (current.empty() || path[0] == '\0')
        return path[0] == '\0' ? core::string() : core::string(path);
    return AppendPathName(current, path);
}

bool LocalFileSystemPosix::IsAbsolutePath(const char* path) const
{
    return path != nullptr && path[0] == '/';
}

void LocalFileSystemPosix::AttachEntry(FileEntryData& entry)
{
    entry.SetHandler(this);
    entry.SetAccessorHandler(this);
}

void LocalFileSystemPosix::DetachEntry(FileEntryData&)
{
}

bool LocalFileSystemPosix::GetParentDirectory(const char* path, core::string& parent) const
{
    core::string copy(path != nullptr ? path : "");
    for (size_t i = 0; i < copy.size(); ++i)
        if (copy[i] == '\\')
            copy[i] = '/';
    size_t length = copy.size();
    while (length > 0 && copy[length - 1] == '/')
        --length;
    size_t slash = length;
    while (slash > 0 && copy[slash - 1] != '/')
        --slash;
    if (slash == 0)
        return false;
    parent = core::string(core::string_ref(copy.c_str(), slash - 1));
    return true;
}

const char* LocalFileSystemPosix::GetFileName(const char* path) const
{
    if (path == nullptr)
        return nullptr;
    const char* slash = strrchr(path, '/');
    if (slash == nullptr)
        slash = strrchr(path, '\\');
    return slash != nullptr ? slash + 1 : path;
}

bool LocalFileSystemPosix::HandlesRelativePaths(const char*) const
{
    return true;
}

core::string LocalFileSystemPosix::ToNativePath(const char* path) const
{
    return core::string(path != nullptr ? path : "");
}

// ---- path operations ----

bool LocalFileSystemPosix::Exists(FileEntryData& entry)
{
    return entry.GetPath()[0] != '\0' && access(entry.GetPath(), F_OK) == 0;
}

bool LocalFileSystemPosix::IsDirectory(FileEntryData& entry)
{
    struct stat st;
    return stat(entry.GetPath(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool LocalFileSystemPosix::TestFileFlag(FileEntryData&)
{
    return false;
}

bool LocalFileSystemPosix::IsSymLink(FileEntryData& entry)
{
    struct stat st;
    return lstat(entry.GetPath(), &st) == 0 && S_ISLNK(st.st_mode);
}

DateTime LocalFileSystemPosix::GetLastModified(FileEntryData& entry)
{
    struct stat st;
    if (stat(entry.GetPath(), &st) != 0)
        return DateTime();
    return DateTime::FromUnixSeconds(st.st_mtime);
}

bool LocalFileSystemPosix::IsLocked(FileEntryData& entry)
{
    return AnyInUse(entry.GetPath());
}

bool LocalFileSystemPosix::SetFileFlags(FileEntryData&, uint32_t, uint32_t)
{
    // Plain POSIX files keep no flags; the player's handler maps the backup values.
    return true;
}

bool LocalFileSystemPosix::CreateFile(FileEntryData& entry)
{
    if (Exists(entry))
    {
        entry.SetLastError(kFileSystemErrorAlreadyExists);
        return false;
    }
    int fd = RetryOnInterrupt([&] { return open(entry.GetPath(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
    if (fd < 0)
        return Fail(entry);
    close(fd);
    return true;
}

bool LocalFileSystemPosix::CreateDirectory(FileEntryData& entry)
{
    int result = mkdir(entry.GetPath(), 0755);
    entry.SetLastError(result == 0 ? kFileSystemErrorNone : ErrorFromErrno(errno));
    return result == 0;
}

bool LocalFileSystemPosix::Delete(FileEntryData& entry, bool recursive)
{
    const char* path = entry.GetPath();
    struct stat st;
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode))
    {
        bool isLink = IsSymLink(entry);
        if (isLink)
            return unlink(path) == 0;
        if (recursive)
        {
            FileEntryInfoList rows(kMemTempAlloc);
            uint64_t total = 0;
            Enumerate(entry, rows, false, total, kEnumerateAll);
            for (uint64_t i = 0; i < rows.Count(); ++i)
            {
                FileEntryData row(rows[i].path);
                if (row.GetHandler() != nullptr)
                    row.GetHandler()->Delete(row, true);
            }
        }
        return rmdir(path) == 0;
    }
    return unlink(path) == 0;
}

bool LocalFileSystemPosix::GetRealPath(FileEntryData& entry, FileEntryData& realEntry)
{
    char buffer[PATH_MAX];
    if (realpath(entry.GetPath(), buffer) == nullptr)
        return Fail(entry);
    realEntry.Set(buffer);
    return true;
}

bool LocalFileSystemPosix::Lock(FileEntryData& entry, FileLockMode mode)
{
    if (mode == kFileLockUnlock)
    {
        int fd = Descriptor(entry);
        if (fd < 0)
            return false;
        if (RetryOnInterrupt([&] { return flock(fd, LOCK_UN); }) != 0)
            return Fail(entry);
        return Close(entry);
    }
    if (entry.GetFileData() == nullptr && !Open(entry, kReadWritePermission, 1))
    {
        Close(entry);
        return false;
    }
    int fd = Descriptor(entry);
    int operation = (mode == kFileLockExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    if (fd >= 0 && RetryOnInterrupt([&] { return flock(fd, operation); }) == 0)
        return true;
    int32_t error = fd < 0 ? entry.GetLastError() : ErrorFromErrno(errno);
    Close(entry);
    entry.SetLastError(error);
    return false;
}

bool LocalFileSystemPosix::SetReadOnly(FileEntryData& entry, bool readOnly)
{
    struct stat st;
    if (lstat(entry.GetPath(), &st) != 0)
        return Fail(entry);
    mode_t mode = readOnly ? (st.st_mode & ~0222) : (st.st_mode | 0200);
    if (chmod(entry.GetPath(), mode & 07777) != 0)
        return Fail(entry);
    return true;
}

bool LocalFileSystemPosix::Copy(FileEntryData& source, FileEntryData& destination)
{
    if (!CopyFileContents(source, destination))
        return false;
    struct stat st;
    if (stat(source.GetPath(), &st) != 0)
        return Fail(source);
    if (chmod(destination.GetPath(), st.st_mode & 07777) != 0)
        return Fail(destination);
    return true;
}

bool LocalFileSystemPosix::Move(FileEntryData& source, FileEntryData& destination)
{
    core::string from = ToAbsolutePath(source.GetPath());
    core::string to = ToAbsolutePath(destination.GetPath());
    int result = rename(from.c_str(), to.c_str());
    source.SetLastError(result == 0 ? kFileSystemErrorNone : ErrorFromErrno(errno));
    return result == 0;
}

bool LocalFileSystemPosix::CanAccess(FileEntryData& entry, uint32_t accessFlags)
{
    if (accessFlags & kFileAccessWrite)
        return false;
    return Exists(entry);
}

bool LocalFileSystemPosix::GetFileLocation(FileEntryData& entry, core::string& path, uint64_t& offset, uint64_t& size)
{
    if (!Exists(entry))
        return false;
    path = entry.GetPath();
    offset = 0;
    size = Size(entry);
    return true;
}

bool LocalFileSystemPosix::Enumerate(FileEntryData& entry, FileEntryInfoList& list, bool recursive, uint64_t& runningTotal,
    uint32_t filter)
{
    DIR* dir = opendir(entry.GetPath());
    if (dir == nullptr)
        return Fail(entry);
    core::string base(entry.GetPath());
    if (base.empty() || base[base.size() - 1] != '/')
        base += "/";
    bool ok = true;
    while (ok)
    {
        dirent* child = readdir(dir);
        if (child == nullptr)
            break;
        const char* name = child->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        core::string full = base + name;
        struct stat st;
        bool statOk = stat(full.c_str(), &st) == 0;
        bool isDirectory = statOk && S_ISDIR(st.st_mode);
        bool isHidden = name[0] == '.';
        if (EnumerateFilterSkips(filter, name, isDirectory, isHidden))
            continue;
        if (!(filter & kEnumerateSizesOnly))
        {
            struct stat linkStat;
            bool isLink = lstat(full.c_str(), &linkStat) == 0 && S_ISLNK(linkStat.st_mode);
            // A path too long to keep whole is reported and left out rather than cut.
            if (!list.Add(full.c_str(), isDirectory, isLink, isHidden, statOk ? DateTime::FromUnixSeconds(st.st_mtime) : DateTime()))
                continue;
        }
        else if (statOk && !isDirectory)
            runningTotal += static_cast<uint64_t>(st.st_size);
        if (recursive && isDirectory)
        {
            FileEntryData sub;
            if (full.size() > FileEntryData::kMaxPathLength)
                continue;
            sub.Set(full.c_str());
            ok = Enumerate(sub, list, recursive, runningTotal, filter);
        }
    }
    closedir(dir);
    return ok;
}

bool LocalFileSystemPosix::Touch(FileEntryData& entry)
{
    return utime(entry.GetPath(), nullptr) == 0 ? true : Fail(entry);
}

// ---- folders ----

core::string LocalFileSystemPosix::GetApplicationPath() const
{
    static char s_ApplicationPath[FileEntryData::kPathSize];
    static bool s_Known = false;
    if (!s_Known)
    {
        ssize_t length = readlink("/proc/self/exe", s_ApplicationPath, sizeof(s_ApplicationPath) - 1);
        s_ApplicationPath[length > 0 ? length : 0] = '\0';
        s_Known = true;
    }
    return core::string(s_ApplicationPath);
}

core::string LocalFileSystemPosix::GetApplicationFolder() const
{
    core::string path = GetApplicationPath();
    const char* slash = strrchr(path.c_str(), '/');
    if (slash == nullptr)
        return core::string();
    size_t length = static_cast<size_t>(slash - path.c_str());
    return core::string(core::string_ref(path.c_str(), length == 0 ? 1 : length));
}

core::string LocalFileSystemPosix::GetManagedFolder() const
{
    return AppendPathName(GetDataFolder(), "Managed");
}

core::string LocalFileSystemPosix::GetDataFolder() const
{
    return AppendPathName(GetApplicationFolder(), "Data");
}

core::string LocalFileSystemPosix::GetApplicationContentsPath() const
{
    return GetApplicationPath();
}

core::string LocalFileSystemPosix::GetCachesFolder() const
{
    core::string library = GetLibraryFolder();
    if (library.empty())
        return core::string();
    core::string caches = AppendPathName(library, "Caches");
    mkdir(caches.c_str(), 0755);
    return caches;
}

core::string LocalFileSystemPosix::GetLibraryFolder() const
{
    return GetUserConfigFolder();
}

core::string LocalFileSystemPosix::GetUserConfigFolder() const
{
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return core::string();
    core::string folder = AppendPathName(home, ".config/ruzed3i");
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
    {
        ConsolePrintf("Creating user config folder: %s\n", folder.c_str());
        mkdir(folder.c_str(), 0700);
    }
    return folder;
}

core::string LocalFileSystemPosix::GetExtraFolder() const
{
    return core::string();
}

core::string LocalFileSystemPosix::GetLastErrorMessage() const
{
    return core::string();
}

int64_t LocalFileSystemPosix::GetExtraValue() const
{
    return 0;
}

bool LocalFileSystemPosix::GetAvailableDiskSpace(const char* path, uint64_t& bytes) const
{
    struct statvfs info;
    if (path == nullptr || statvfs(path, &info) != 0)
    {
        ConsolePrintf("statvfs failed with errno=%d; path was %s\n", errno, path ? path : "");
        return false;
    }
    bytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    return true;
}
