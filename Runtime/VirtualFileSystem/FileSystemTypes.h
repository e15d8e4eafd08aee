// The small value types of the file layer: open modes, seek origins, lock modes, error codes
// and the file flags handlers understand.
#pragma once

#include <cstdint>

enum FileOpenMode : int32_t
{
    kReadPermission = 0,
    // Creates or truncates.
    kWritePermission = 1,
    // Creates the file when it cannot be opened.
    kReadWritePermission = 2,
    // Creates when missing; writes go to the end.
    kAppendPermission = 3,
};

enum FileOpenFlags : uint32_t
{
    kFileFlagNone = 0,
    kFileFlagRetryOpen = 2,
};

enum FileSeekOrigin : int32_t
{
    kSeekBegin = 1,
    kSeekCurrent = 2,
    kSeekEnd = 3,
};

enum FileLockMode : int32_t
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockUnlock = 8,
};

// The reason a handler operation failed, left in the entry.
enum FileSystemError : int32_t
{
    kFileSystemErrorNone = 0,
    kFileSystemErrorNotFound = 1,
    kFileSystemErrorAlreadyExists = 7,
    kFileSystemErrorAccessDenied = 9,
    // Also: the two entries of an operation belong to different handlers.
    kFileSystemErrorCrossDevice = 10,
    kFileSystemErrorFailed = 14,
    kFileSystemErrorNotSupported = 15,
};

// File flags a handler may keep.
enum FileFlags : uint32_t
{
    kFileFlagExcludeFromBackup = 1,
    kFileFlagDontIndex = 2,
    kFileFlagMarked = 4,
    kFileFlagExcludeFromBackupAlways = 8,
};

// Access flags of CanAccess.
enum FileAccessFlags : uint32_t
{
    kFileAccessWrite = 1,
};
