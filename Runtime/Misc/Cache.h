// One folder of the asset bundle cache: an index of the bundle versions it holds (built on a
// thread of its own), their sizes and last-used times, the versions held open by loaded bundles,
// and least-recently-used eviction. Also the helpers that name version folders and read and
// write their info files.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

typedef int32_t CacheHandle;

struct CacheEntry
{
    core::string path;  // version folder
    uint64_t size;      // bytes of the folder's files
    uint64_t lastUsed;  // seconds since 1970
    core::string file;  // read-only caches: the bundle file the entry stands for
};

class Cache
{
public:
    static constexpr uint64_t kUnlimitedSpace = 0x7fffffffffffffffULL;
    // 150 days.
    static constexpr int64_t kExpirationDelay = 12960000;

    explicit Cache(MemLabelId label);
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // The one who drops the count to 0 destroys the cache.
    void Retain();
    void Release();

    CacheHandle GetHandle() const { return m_Handle; }
    bool IsReadOnly() const { return m_ReadOnly; }
    void SetReadOnly(bool readOnly) { m_ReadOnly = readOnly; }
    const core::string& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }
    const core::string& GetFolder() const { return m_Folder; }
    void SetFolder(const char* folder) { m_Folder = folder; }
    uint64_t GetSpaceLimit() const { return m_SpaceLimit; }
    void SetSpaceLimit(uint64_t bytes) { m_SpaceLimit = bytes; }
    uint64_t GetExpirationTime() const { return m_ExpirationTime; }
    uint64_t GetUsedSpace();
    bool IsReady() const { return __atomic_load_n(&m_Ready, __ATOMIC_ACQUIRE); }
    // Waits for the index thread to finish its scan.
    void WaitForIndex();

    // Folder + relative path; with create, made with its parents (empty when that fails).
    core::string GetPath(const char* relativePath, bool create) const;
    uint64_t GetAvailableSpace();
    bool FreeSpace(uint64_t bytes);
    void AddEntry(const char* folder, uint64_t size);
    void UpdateEntryTime(const char* folder, uint64_t time);
    void MarkInUse(const char* folder);
    bool ReleaseInUse(const char* folder);
    bool IsInUse(const char* folder);
    // Writable caches answer from the version's info file. A read-only hit gives the bundle
    // file itself as the folder (there is no "__data" to append) and no file names.
    bool Lookup(const char* relativePath, core::string& folder, dynamic_array<core::string>& fileNames);
    // A copy of the index, least recently used first.
    void GetEntries(dynamic_array<CacheEntry>& out);

    void StartIndexing();
    // Read-only caches: entries made from the manifest files beside their bundles.
    void IndexManifests();
    void WriteInfo();

private:
    static void* IndexThreadMain(void* userData);
    void ScanAndIndex();
    void InsertEntryLocked(const CacheEntry& entry);
    void AddEntryWithFile(const char* folder, uint64_t size, const char* file);
    bool IsInUseLocked(const char* folder) const;
    uint64_t GetAvailableSpaceLocked() const;

    MemLabelId m_Label;
    int32_t m_RefCount;
    CacheHandle m_Handle;
    bool m_ReadOnly;
    core::string m_Name;
    core::string m_Folder;
    uint64_t m_ExpirationTime;
    uint64_t m_UsedSpace;
    uint64_t m_SpaceLimit;
    int64_t m_ExpirationDelay;
    Thread m_IndexThread;
    mutable Mutex m_Lock;
    bool m_Ready;
    // Ordered by last-used time; equal times keep their insertion order.
    dynamic_array<CacheEntry> m_Index;
    // Sorted byte-wise.
    dynamic_array<core::string> m_InUse;
};

// Seconds since 1970.
uint64_t GetCacheTimeNow();

// The version folder of (url, name, hash) relative to a cache folder: the name (or the URL's
// file name without extension) and the hash's 32 digits. Empty when the name would leave the
// cache folder ("..", ".", an absolute path or an empty component).
core::string GetCacheRelativePath(const char* url, const char* name, const Hash128& hash);
bool IsSafeCacheRelativeName(core::string_ref name);
// The 40-digit folder name of the older layout.
core::string GetLegacyCacheName(const char* url, const Hash128& hash);
bool ReadEntryInfo(const char* folder, uint64_t* time, dynamic_array<core::string>* fileNames);
// Bytes written; 0 on failure.
size_t WriteEntryInfo(const char* folder, const dynamic_array<core::string>& fileNames, uint64_t time);
core::string ReadManifestValue(core::string_ref text, const char* const* keys, size_t keyCount);

// The path unchanged when it is a directory; else made with its parents, or empty on failure.
core::string EnsureDirectoryExists(const char* path);
// Logs and refuses when the destination exists; clears file flag 1 of a moved folder.
bool MoveCacheFile(const char* from, const char* to);
// Deletes a directory at the destination first (false when that fails), makes its parents, moves.
bool MoveReplacingFolder(const char* from, const char* to);
