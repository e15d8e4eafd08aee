// One row of a directory listing and the list that collects them: rows stay where they were
// added (blocks of 32), so a listing can grow while rows are referenced.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/VirtualFileSystem/DateTime.h"

struct FileEntryInfo
{
    static constexpr size_t kPathSize = 1040;

    char path[kPathSize];
    uint64_t reserved[4];
    DateTime lastModified;
    bool isDirectory;
    bool isSymLink;
    bool isHidden;
};

// Bits of the filter argument of an enumeration; 0 keeps everything.
enum EnumerateFilter : uint32_t
{
    kEnumerateAll = 0,
    kEnumerateSkipHiddenFiles = 2,
    kEnumerateSkipHiddenDirectories = 4,
    kEnumerateSkipVisibleFiles = 8,
    kEnumerateSkipVisibleDirectories = 16,
    kEnumerateSkipIgnoredNames = 32,
    kEnumerateSkipTemporaryFiles = 64,
    kEnumerateSizesOnly = 128,

    kEnumerateVisibleFilesOnly = 22,
    kEnumerateDirectoriesOnly = 10,
};

// Whether the filter drops an entry with this name.
bool EnumerateFilterSkips(uint32_t filter, const char* name, bool isDirectory, bool isHidden);

class FileEntryInfoList
{
public:
    static constexpr size_t kRowsPerBlock = 32;

    explicit FileEntryInfoList(MemLabelId label = kMemFile);
    ~FileEntryInfoList();
    FileEntryInfoList(const FileEntryInfoList&) = delete;
    FileEntryInfoList& operator=(const FileEntryInfoList&) = delete;

    // Appends a zeroed row.
    FileEntryInfo& Add();
    // Appends a row for the path; false (and nothing added) when the path is too long to keep whole.
    bool Add(const char* path, bool isDirectory, bool isSymLink, bool isHidden, DateTime lastModified);
    void Clear();

    uint64_t Count() const { return m_Count; }
    FileEntryInfo& operator[](uint64_t index) { return m_Blocks[index / kRowsPerBlock][index % kRowsPerBlock]; }
    const FileEntryInfo& operator[](uint64_t index) const { return m_Blocks[index / kRowsPerBlock][index % kRowsPerBlock]; }

private:
    uint64_t m_Count;
    MemLabelId m_Label;
    dynamic_array<FileEntryInfo*> m_Blocks;
};
