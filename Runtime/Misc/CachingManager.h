// The asset bundle cache's owner: the list of caches (the default "Shared" cache first), the
// cache new downloads are written into, lookups of a (URL, name, hash) version across the
// caches, and the temporary folders downloads are written into before they move into place.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Misc/Cache.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

class CachingManager
{
public:
    CachingManager();
    ~CachingManager();
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    void Initialize();

    bool IsCached(const char* url, const char* name, const Hash128& hash);
    bool MarkAsUsed(const char* url, const char* name, const Hash128& hash);
    // The cache (without a reference added), the version folder and its file names.
    bool FindCachedVersion(const char* url, const char* name, const Hash128& hash, Cache** cache, core::string& folder,
                           dynamic_array<core::string>& fileNames);
    CacheHandle AddCachePath(const char* path, bool readOnly);
    Cache* GetCacheByHandle(CacheHandle handle);
    Cache* GetCacheByPath(const char* path);
    Cache* GetCurrentCacheForWriting() { return m_CurrentCache; }
    void SetCurrentCacheForWriting(Cache* cache) { m_CurrentCache = cache; }
    Cache* GetDefaultCache() { return m_DefaultCache; }
    size_t GetCacheCount() const { return m_Caches.size(); }
    Cache* GetCacheAt(size_t index) { return m_Caches[index]; }
    bool ReleaseInUse(const char* folder);
    // A new empty folder under the cache root's "Temp", or empty.
    core::string GetTemporaryFolder();
    bool GetCompressionEnabled() const { return m_Compression; }
    void SetCompressionEnabled(bool enabled) { m_Compression = enabled; }

private:
    void ReleaseAllCaches();
    void CleanTemporaryFolders();

    dynamic_array<Cache*> m_Caches;
    Cache* m_CurrentCache;
    Cache* m_DefaultCache;
    bool m_Compression;
};

// Made on first use.
CachingManager& GetCachingManager();
// Frees the manager and its caches (the exit callback; tests start over with it).
void CleanupCachingManager();

// Root of all caches: the Library folder's "DavorCache" (empty without a Library folder). The
// root can be moved for tests and tools; an empty root restores the Library folder's.
void SetCachingRootFolder(const char* root);
core::string GetCachingRootFolder();
// root, or root + name when the name is not empty or create is set; with create the folder is made.
core::string GetCachingFolder(const char* name, bool create);
