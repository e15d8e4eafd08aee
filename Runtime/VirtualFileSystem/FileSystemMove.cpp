#include "Runtime/VirtualFileSystem/FileSystemMove.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

namespace
{
constexpr uint64_t kCopyChunk = 65536;

bool SameHandlers(const FileEntryData& a, const FileEntryData& b)
{
    return a.GetHandler() == b.GetHandler() && a.GetAccessorHandler() == b.GetAccessorHandler();
}

bool IsCrossHandlerError(int32_t error)
{
    return error == kFileSystemErrorCrossDevice || error == kFileSystemErrorNotSupported;
}

bool DeleteEntry(FileEntryData& entry, bool recursive)
{
    return entry.GetHandler() != nullptr && entry.GetHandler()->Delete(entry, recursive);
}

void LogCleanupFailure(const FileEntryData& source, const FileEntryData& destination)
{
    ErrorString(FormatString("Unable to cleanup copied data after failed file move operation from '%s' to '%s'.",
        source.GetPath(), destination.GetPath()).c_str());
}

void LogRollbackFailure(const FileEntryData& source, const FileEntryData& destination, const char* survivor)
{
    ErrorString(FormatString("Error while rolling data back after failed file move operation from '%s' to '%s'. Backup is located at '%s'",
        source.GetPath(), destination.GetPath(), survivor).c_str());
}
}

bool CopyFileContents(FileEntryData& source, FileEntryData& destination)
{
    FileAccessor in;
    FileAccessor out;
    if (!in.Open(source, kReadPermission))
    {
        source.SetLastError(in.GetEntry().GetLastError());
        return false;
    }
    if (!out.Open(destination, kWritePermission))
    {
        destination.SetLastError(out.GetEntry().GetLastError());
        return false;
    }
    uint64_t size = in.Size();
    if (size == 0)
        return out.Close();
    uint64_t chunk = size < kCopyChunk ? size : kCopyChunk;
    void* buffer = DAVOR_MALLOC(kMemTempAlloc, chunk);
    uint64_t total = 0;
    bool ok = true;
    while (ok && total < size)
    {
        uint64_t got = 0;
        uint64_t put = 0;
        ok = in.Read(chunk, buffer, &got) && got > 0 && out.Write(got, buffer, &put);
        total += put;
    }
    DAVOR_FREE(kMemTempAlloc, buffer);
    return out.Close() && ok;
}

bool CopyFileOrDirectory(FileEntryData& source, FileEntryData& destination, uint32_t flags)
{
    if (source.GetHandler() == nullptr || destination.GetHandler() == nullptr)
        return false;
    if (flags & kMoveFlagReplace)
        destination.GetHandler()->Delete(destination, true);
    if (source.IsDirectory())
    {
        FileEntryInfoList rows(kMemTempAlloc);
        uint64_t total = 0;
        if (!source.GetHandler()->Enumerate(source, rows, false, total, kEnumerateAll))
            return false;
        destination.GetHandler()->CreateDirectory(destination);
        for (uint64_t i = 0; i < rows.Count(); ++i)
        {
            FileEntryData from(rows[i].path);
            core::string toPath = AppendPathName(destination.GetPath(), from.GetFileName());
            FileEntryData to(toPath.c_str());
            if (!CopyFileOrDirectory(from, to, flags))
                return false;
        }
        return true;
    }
    if ((flags & kMoveFlagKeepExisting) && destination.Exists())
        return true;
    if (SameHandlers(source, destination))
        return source.GetHandler()->Copy(source, destination);
    return CopyFileContents(source, destination);
}

bool MoveByCopy(FileEntryData& source, FileEntryData& destination, uint32_t flags)
{
    if (!CopyFileOrDirectory(source, destination, flags))
    {
        if (!DeleteEntry(destination, true))
            LogCleanupFailure(source, destination);
        return false;
    }
    if (source.IsDirectory())
    {
        core::string temporaryPath = AppendPathNameExtension(source.GetPath(), "tmp");
        FileEntryData temporary(temporaryPath.c_str());
        FileEntryData* doomed = &temporary;
        if (SameHandlers(source, temporary))
        {
            if (!source.GetHandler()->Move(source, temporary))
            {
                if (!IsCrossHandlerError(source.GetLastError()))
                {
                    if (!DeleteEntry(destination, true))
                        LogCleanupFailure(source, destination);
                    return false;
                }
                doomed = &source;
            }
        }
        else
        {
            source.SetLastError(kFileSystemErrorCrossDevice);
            doomed = &source;
        }
        if (DeleteEntry(*doomed, true))
            return true;
        source.SetLastError(doomed->GetLastError());
        // Put back whatever the source is missing now.
        if (!CopyFileOrDirectory(destination, source, kMoveFlagKeepExisting))
            LogRollbackFailure(source, destination, destination.GetPath());
        return false;
    }
    if (DeleteEntry(source, false))
        return true;
    if (!DeleteEntry(destination, false))
        LogCleanupFailure(source, destination);
    return false;
}

bool MoveFileOrDirectory(FileEntryData& source, FileEntryData& destination, uint32_t flags)
{
    if (source.GetHandler() == nullptr || destination.GetHandler() == nullptr)
        return false;
    if (SameHandlers(source, destination))
    {
        if (source.GetHandler()->Move(source, destination))
            return true;
        if (!IsCrossHandlerError(source.GetLastError()))
            return false;
    }
    else
        source.SetLastError(kFileSystemErrorCrossDevice);

    // An existing destination that the caller did not ask to replace is always set aside first,
    // so a failed copy can put it back instead of losing it.
    bool backup = !(flags & kMoveFlagReplace) && destination.GetHandler()->Exists(destination);
    core::string backupPath = AppendPathNameExtension(destination.GetPath(), "bak");
    FileEntryData backupEntry;
    if (backup)
    {
        backupEntry.Set(backupPath.c_str());
        if (!SameHandlers(backupEntry, destination))
        {
            destination.SetLastError(kFileSystemErrorCrossDevice);
            return false;
        }
        if (!destination.GetHandler()->Move(destination, backupEntry))
            return false;
        backupEntry.SetFileFlags(11, 3);
    }

    if (MoveByCopy(source, destination, flags))
    {
        if (backup && !DeleteEntry(backupEntry, true))
            ErrorString(FormatString("Unable to delete backup after file move operation from '%s' to '%s'.",
                source.GetPath(), destination.GetPath()).c_str());
        return true;
    }
    if (backup)
    {
        if (SameHandlers(backupEntry, destination))
        {
            if (backupEntry.GetHandler()->Move(backupEntry, destination))
                return false;
        }
        else
            backupEntry.SetLastError(kFileSystemErrorCrossDevice);
        LogRollbackFailure(source, destination, backupPath.c_str());
    }
    return false;
}
