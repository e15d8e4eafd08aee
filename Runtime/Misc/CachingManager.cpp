#include "Runtime/Misc/CachingManager.h"

#include "PlatformDependent/iPhonePlayer/Paths.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/File.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileEntryInfo.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
CachingManager* s_CachingManager = nullptr;
Mutex s_RootLock;
core::string* s_RootOverride = nullptr;

void CleanupCachingManagerCallback(void*)
{
    CleanupCachingManager();
}

void NoInitialize(void*)
{
}

StaticInitRegistration s_CachingManagerCleanup(&NoInitialize, &CleanupCachingManagerCallback);

} // namespace

void SetCachingRootFolder(const char* root)
{
    Mutex::AutoLock lock(s_RootLock);
    if (s_RootOverride == nullptr)
        s_RootOverride = DAVOR_NEW(core::string, kMemCachingManager)();
    *s_RootOverride = root != nullptr ? root : "";
}

core::string GetCachingRootFolder()
{
    {
        Mutex::AutoLock lock(s_RootLock);
        if (s_RootOverride != nullptr && !s_RootOverride->empty())
            return *s_RootOverride;
    }
    const char* library = ShellLibraryPath();
    if (library == nullptr || library[0] == '\0')
        return core::string();
    return AppendPathName(library, "DavorCache");
}

core::string GetCachingFolder(const char* name, bool create)
{
    core::string root = GetCachingRootFolder();
    if (root.empty())
        return root;
    core::string folder = root;
    if ((name != nullptr && name[0] != '\0') || create)
        folder = AppendPathName(root, name != nullptr ? name : "");
    if (create)
        return EnsureDirectoryExists(folder.c_str());
    return folder;
}

CachingManager& GetCachingManager()
{
    if (s_CachingManager == nullptr)
        s_CachingManager = DAVOR_NEW(CachingManager, kMemCachingManager)();
    return *s_CachingManager;
}

void CleanupCachingManager()
{
    if (s_CachingManager != nullptr)
    {
        DAVOR_DELETE(s_CachingManager, kMemCachingManager);
        s_CachingManager = nullptr;
    }
}

CachingManager::CachingManager()
    : m_Caches(kMemDynamicArray), m_CurrentCache(nullptr), m_DefaultCache(nullptr), m_Compression(false)
{
    Initialize();
}

CachingManager::~CachingManager()
{
    ReleaseAllCaches();
}

void CachingManager::ReleaseAllCaches()
{
    for (Cache* cache : m_Caches)
        cache->Release();
    m_Caches.clear();
    m_CurrentCache = nullptr;
    m_DefaultCache = nullptr;
}

void CachingManager::Initialize()
{
    ReleaseAllCaches();
    Cache* cache = DAVOR_NEW(Cache, kMemDefault)(kMemDefault);
    core::string name = GetDefaultCacheName();
    cache->SetName(name.c_str());
    cache->SetFolder(GetCachingFolder(name.c_str(), false).c_str());
    cache->SetSpaceLimit(Cache::kUnlimitedSpace);
    m_Caches.push_back(cache);
    cache->StartIndexing();
    m_DefaultCache = cache;
    m_CurrentCache = cache;
    CleanTemporaryFolders();
    m_Compression = true;
}

void CachingManager::CleanTemporaryFolders()
{
    core::string temp = GetCachingFolder("Temp", false);
    if (temp.empty() || !IsDirectoryCreated(temp.c_str()))
        return;
    FileEntryInfoList entries;
    GetFileSystem().Enumerate(temp.c_str(), entries, false, kEnumerateAll);
    for (uint64_t i = 0; i < entries.Count(); ++i)
    {
        core::string path(entries[i].path);
        core::string lockPath = AppendPathName(path, "__lock");
        bool keep = false;
        if (IsFileCreated(lockPath.c_str()))
        {
            FileEntryData lockEntry(GetFileSystem().ResolvePath(lockPath.c_str()).c_str());
            keep = lockEntry.IsLocked();
        }
        if (!keep)
            DeleteFileOrDirectory(path.c_str());
    }
}

bool CachingManager::FindCachedVersion(const char* url, const char* name, const Hash128& hash, Cache** cache,
                                       core::string& folder, dynamic_array<core::string>& fileNames)
{
    core::string relative = GetCacheRelativePath(url, name, hash);
    if (relative.empty())
        return false;
    for (Cache* candidate : m_Caches)
    {
        if (candidate->Lookup(relative.c_str(), folder, fileNames))
        {
            if (cache != nullptr)
                *cache = candidate;
            return true;
        }
    }
    if (url == nullptr || url[0] == '\0' || m_DefaultCache == nullptr || m_CurrentCache == nullptr)
        return false;
    core::string legacy = GetLegacyCacheName(url, hash);
    core::string legacyFolder;
    if (!m_DefaultCache->Lookup(legacy.c_str(), legacyFolder, fileNames))
        return false;
    core::string target = m_CurrentCache->GetPath(relative.c_str(), false);
    if (!MoveReplacingFolder(legacyFolder.c_str(), target.c_str()))
        return false;
    folder = target;
    if (cache != nullptr)
        *cache = m_CurrentCache;
    return true;
}

bool CachingManager::IsCached(const char* url, const char* name, const Hash128& hash)
{
    core::string folder;
    dynamic_array<core::string> names(kMemTempAlloc);
    return FindCachedVersion(url, name, hash, nullptr, folder, names);
}

bool CachingManager::MarkAsUsed(const char* url, const char* name, const Hash128& hash)
{
    Cache* cache = nullptr;
    core::string folder;
    dynamic_array<core::string> names(kMemTempAlloc);
    if (!FindCachedVersion(url, name, hash, &cache, folder, names))
        return false;
    if (!folder.empty() && cache != nullptr && !cache->IsReadOnly())
    {
        uint64_t now = GetCacheTimeNow();
        WriteEntryInfo(folder.c_str(), names, now);
        cache->UpdateEntryTime(folder.c_str(), now);
    }
    return true;
}

CacheHandle CachingManager::AddCachePath(const char* path, bool readOnly)
{
    core::string folder(path != nullptr ? path : "");
    ConvertSeparatorsToForwardSlash(folder);
    Cache* cache = DAVOR_NEW(Cache, kMemDefault)(kMemDefault);
    m_Caches.push_back(cache);
    cache->SetReadOnly(readOnly);
    cache->SetName(GetLastPathNameComponent(folder).c_str());
    cache->SetFolder(folder.c_str());
    cache->SetSpaceLimit(Cache::kUnlimitedSpace);
    cache->StartIndexing();
    if (readOnly)
        cache->IndexManifests();
    return cache->GetHandle();
}

Cache* CachingManager::GetCacheByHandle(CacheHandle handle)
{
    for (Cache* cache : m_Caches)
        if (cache->GetHandle() == handle)
            return cache;
    return nullptr;
}

Cache* CachingManager::GetCacheByPath(const char* path)
{
    core::string folder(path != nullptr ? path : "");
    ConvertSeparatorsToForwardSlash(folder);
    for (Cache* cache : m_Caches)
        if (StrICmp(folder.c_str(), cache->GetFolder().c_str()) == 0)
            return cache;
    return nullptr;
}

bool CachingManager::ReleaseInUse(const char* folder)
{
    for (Cache* cache : m_Caches)
        if (cache->ReleaseInUse(folder))
            return true;
    return false;
}

core::string CachingManager::GetTemporaryFolder()
{
    core::string folder = GetCachingFolder("Temp", true);
    if (folder.empty())
    {
        ErrorString("Failed to get Caching Temp directory!");
        return folder;
    }
    folder += "/";
    return CreateTemporaryCacheDirectory(folder.c_str(), 100);
}
