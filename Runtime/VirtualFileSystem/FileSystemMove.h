// Copying and the safe move between any two entries, also across handlers: a rename when one
// handler holds both, otherwise a copy and a delete, keeping a backup of a replaced destination
// and rolling back when the move fails.
#pragma once

#include <cstdint>

class FileEntryData;

enum MoveFlags : uint32_t
{
    kMoveFlagsNone = 0,
    // The copy deletes the destination (recursively) first.
    kMoveFlagReplace = 1,
    // An existing destination is renamed to a backup and deleted only after success.
    kMoveFlagKeepBackup = 2,
    // A file is not copied when the destination already exists.
    kMoveFlagKeepExisting = 4,
};

// Streams the bytes of one file into another (created or truncated), 64 KiB at a time; an entry
// that cannot be opened keeps the reason.
bool CopyFileContents(FileEntryData& source, FileEntryData& destination);
bool CopyFileOrDirectory(FileEntryData& source, FileEntryData& destination, uint32_t flags);
bool MoveFileOrDirectory(FileEntryData& source, FileEntryData& destination, uint32_t flags);
// The copy-and-delete half of the move.
bool MoveByCopy(FileEntryData& source, FileEntryData& destination, uint32_t flags);
