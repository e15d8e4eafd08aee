#include "Runtime/Misc/CachingManager.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/File/File.h"
#include "Runtime/Misc/Cache.h"
#include "Runtime/Misc/CachingVersionBindings.h"
#include "Runtime/Misc/Tests/Caching/ScriptCallTestSupport.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/ScriptingGenerated/InternalCallRegistrar.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
Hash128 TestHash(uint8_t seed)
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.hashData.bytes[i] = static_cast<uint8_t>(seed + i);
    return hash;
}

class CachingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/davor_cache_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Root = pattern;
        SetCachingRootFolder(m_Root.c_str());
    }
    void TearDown() override
    {
        CleanupCachingManager();
        SetCachingRootFolder("");
        DeleteFileOrDirectory(m_Root.c_str());
    }

    std::string Path(const std::string& relative) const { return m_Root + "/" + relative; }

    // A version folder with "__data" of the given size and an info file with the given time.
    void MakeVersion(const std::string& folder, uint64_t time, size_t dataSize = 16)
    {
        ASSERT_TRUE(CreateDirectoryRecursive(folder.c_str()));
        std::string data(dataSize, 'x');
        ASSERT_TRUE(WriteBytesToFile(data.data(), data.size(), (folder + "/__data").c_str()));
        dynamic_array<core::string> names;
        names.push_back(core::string("__data"));
        ASSERT_NE(0u, WriteEntryInfo(folder.c_str(), names, time));
    }

    Cache* AddCache(const std::string& folder, bool readOnly = false)
    {
        CacheHandle handle = GetCachingManager().AddCachePath(folder.c_str(), readOnly);
        Cache* cache = GetCachingManager().GetCacheByHandle(handle);
        cache->WaitForIndex();
        return cache;
    }

    std::string m_Root;
};

constexpr uint64_t kDay = 24 * 60 * 60;
} // namespace

TEST(CacheNamesTest, RelativePathComesFromTheNameOrTheURLFileNameAndTheHashDigits)
{
    Hash128 hash = TestHash(0xa0);
    std::string digits = Hash128ToString(hash).c_str();
    struct Case
    {
        const char* url;
        const char* name;
        std::string expected;
    } cases[] = {
        {"https://host/files/level1.bundle?v=2", "", "level1/" + digits},
        {"https://host/files/level1.bundle?v=2", "Pack", "Pack/" + digits},
        {"C:\\bundles\\pack.unity3d", "", "pack/" + digits},
        {"https://host/x", "levels/one", "levels/one/" + digits},
        // Names that would leave the cache folder are refused.
        {"https://host/x", "../escape", ""},
        {"https://host/x", "a/../../b", ""},
        {"https://host/x", "..\\escape", ""},
        {"https://host/x", "/etc", ""},
        {"https://host/x", "c:/temp", ""},
        {"https://host/..", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GetCacheRelativePath(c.url, c.name, hash).c_str()) << c.url << " " << c.name;
}

TEST(CacheNamesTest, ManifestValueFollowsTheIndentedKeys)
{
    const char* keys[] = {"Hashes", "AssetFileHash", "Hash"};
    const char* text = "ManifestFileVersion: 0\nCRC: 1\nHashes:\n  AssetFileHash:\n    serializedVersion: 2\n    Hash: 00112233445566778899aabbccddeeff\n";
    EXPECT_STREQ("00112233445566778899aabbccddeeff", ReadManifestValue(text, keys, 3).c_str());
    EXPECT_STREQ("", ReadManifestValue("Hashes:\n  AssetFileHash:\n    Hash: 01\n", keys, 3).c_str());
    EXPECT_STREQ("", ReadManifestValue("ManifestFileVersion: 0\nHash: 01\n", keys, 3).c_str());
}

TEST_F(CachingTest, EntryInfoKeepsTimesBeyond2038AndItsFileNames)
{
    std::string folder = Path("v");
    ASSERT_TRUE(CreateDirectoryRecursive(folder.c_str()));
    dynamic_array<core::string> names;
    names.push_back(core::string("__data"));
    names.push_back(core::string("extra"));
    const uint64_t year2100 = 4102444800ULL;
    ASSERT_EQ(std::string("-1\n4102444800\n2\n__data\nextra\n").size(), WriteEntryInfo(folder.c_str(), names, year2100));

    uint64_t time = 0;
    dynamic_array<core::string> read;
    ASSERT_TRUE(ReadEntryInfo(folder.c_str(), &time, &read));
    EXPECT_EQ(year2100, time);
    ASSERT_EQ(2u, read.size());
    EXPECT_STREQ("extra", read[1].c_str());

    // A file without the marker is no version info.
    ASSERT_TRUE(WriteBytesToFile("5\n1\n0\n", 6, (folder + "/__info").c_str()));
    EXPECT_FALSE(ReadEntryInfo(folder.c_str(), &time, &read));
}

TEST_F(CachingTest, IndexingDeletesExpiredVersionsAndCountsSizesPastFourGigabytes)
{
    uint64_t now = GetCacheTimeNow();
    std::string cacheFolder = Path("Extra");
    MakeVersion(cacheFolder + "/old/" + std::string(32, 'a'), now - 151 * kDay);
    MakeVersion(cacheFolder + "/recent/" + std::string(32, 'b'), now - 149 * kDay, 100);
    // A sparse 5 GiB bundle: its size must not wrap in 32 bits.
    std::string big = cacheFolder + "/big/" + std::string(32, 'c');
    MakeVersion(big, now, 1);
    int fd = open((big + "/__data").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ftruncate(fd, 5LL << 30));
    close(fd);

    Cache* cache = AddCache(cacheFolder);
    EXPECT_TRUE(cache->IsReady());
    EXPECT_FALSE(IsDirectoryCreated((cacheFolder + "/old/" + std::string(32, 'a')).c_str()));
    dynamic_array<CacheEntry> entries;
    cache->GetEntries(entries);
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(cacheFolder + "/recent/" + std::string(32, 'b'), entries[0].path.c_str());
    EXPECT_EQ(big, entries[1].path.c_str());
    EXPECT_GT(entries[1].size, 5ULL << 30);
    EXPECT_EQ(entries[0].size + entries[1].size, cache->GetUsedSpace());

    // The cache's info file records the expiry and the oldest time.
    core::string info;
    ASSERT_TRUE(ReadTextFile(info, (cacheFolder + "/__info").c_str()));
    EXPECT_NE(std::string::npos, std::string(info.c_str()).find(FormatString("\n1\n%llu\n", static_cast<unsigned long long>(entries[0].lastUsed)).c_str()));
}

TEST_F(CachingTest, FreeSpaceEvictsLeastRecentlyUsedSkippingInUseAndLockedVersions)
{
    std::string folder = Path("Evict");
    ASSERT_TRUE(CreateDirectoryRecursive(folder.c_str()));
    Cache* cache = AddCache(folder);
    uint64_t now = GetCacheTimeNow();
    const char* names[] = {"a", "b", "c", "d", "e"};
    for (const char* name : names)
    {
        MakeVersion(folder + "/" + name, now - 10);
        cache->AddEntry((folder + "/" + name).c_str(), 100);
    }
    // "e" is the most recent.
    cache->UpdateEntryTime((folder + "/e").c_str(), now);
    cache->MarkInUse((folder + "/a").c_str());
    int fd = open((folder + "/b/__data").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, flock(fd, LOCK_EX));

    cache->SetSpaceLimit(500);
    EXPECT_EQ(0u, cache->GetAvailableSpace());
    EXPECT_TRUE(cache->FreeSpace(150));
    // Equal times go in indexing order: a (in use) and b (locked) stay, c and d go.
    EXPECT_TRUE(IsDirectoryCreated((folder + "/a").c_str()));
    EXPECT_TRUE(IsDirectoryCreated((folder + "/b").c_str()));
    EXPECT_FALSE(IsDirectoryCreated((folder + "/c").c_str()));
    EXPECT_FALSE(IsDirectoryCreated((folder + "/d").c_str()));
    EXPECT_TRUE(IsDirectoryCreated((folder + "/e").c_str()));
    EXPECT_EQ(300u, cache->GetUsedSpace());

    // More than can be freed: everything evictable goes and the answer is false.
    EXPECT_FALSE(cache->FreeSpace(400));
    EXPECT_FALSE(IsDirectoryCreated((folder + "/e").c_str()));
    EXPECT_TRUE(IsDirectoryCreated((folder + "/a").c_str()));
    EXPECT_EQ(200u, cache->GetUsedSpace());
    close(fd);
}

TEST_F(CachingTest, EvictionNeverLeavesTheCacheFolderForAnEscapingName)
{
    // A bundle named "../victim" would share the eviction walk with a folder outside the cache.
    std::string victim = Path("victim");
    ASSERT_TRUE(CreateDirectoryRecursive(victim.c_str()));
    EXPECT_TRUE(GetCacheRelativePath("https://host/x", "../victim", TestHash(1)).empty());
    EXPECT_FALSE(GetCachingManager().IsCached("https://host/x", "../victim", TestHash(1)));
    EXPECT_FALSE(GetCachingManager().MarkAsUsed("https://host/x", "../victim", TestHash(1)));
    EXPECT_TRUE(IsDirectoryCreated(victim.c_str()));
}

TEST_F(CachingTest, DefaultCacheFindsMarksAndMovesLegacyVersions)
{
    CachingManager& manager = GetCachingManager();
    Cache* shared = manager.GetDefaultCache();
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(shared, manager.GetCurrentCacheForWriting());
    EXPECT_EQ(Path("Shared"), shared->GetFolder().c_str());
    shared->WaitForIndex();

    Hash128 hash = TestHash(7);
    const char* url = "https://host/a/level1.bundle?v=1";
    EXPECT_FALSE(manager.IsCached(url, "", hash));
    MakeVersion(Path("Shared/level1/") + Hash128ToString(hash).c_str(), 1000);
    EXPECT_TRUE(manager.IsCached(url, "", hash));
    EXPECT_TRUE(manager.MarkAsUsed(url, "", hash));
    uint64_t time = 0;
    ASSERT_TRUE(ReadEntryInfo((Path("Shared/level1/") + Hash128ToString(hash).c_str()).c_str(), &time, nullptr));
    EXPECT_GT(time, 1000u);

    // A version stored under the older 40-digit name moves into the new layout.
    Hash128 other = TestHash(9);
    const char* legacyUrl = "https://host/b/pack.bundle";
    MakeVersion(Path("Shared/") + GetLegacyCacheName(legacyUrl, other).c_str(), 1000);
    Cache* found = nullptr;
    core::string folder;
    dynamic_array<core::string> names;
    ASSERT_TRUE(manager.FindCachedVersion(legacyUrl, "", other, &found, folder, names));
    EXPECT_EQ(shared, found);
    EXPECT_EQ(Path("Shared/pack/") + Hash128ToString(other).c_str(), folder.c_str());
    EXPECT_TRUE(IsFileCreated((std::string(folder.c_str()) + "/__data").c_str()));
    EXPECT_FALSE(IsDirectoryCreated((Path("Shared/") + GetLegacyCacheName(legacyUrl, other).c_str()).c_str()));
}

TEST_F(CachingTest, CachesAreFoundByHandleAndByPathIgnoringCaseAndSeparators)
{
    CachingManager& manager = GetCachingManager();
    CacheHandle handle = manager.AddCachePath((m_Root + "\\Caches\\A").c_str(), false);
    Cache* cache = manager.GetCacheByHandle(handle);
    ASSERT_NE(nullptr, cache);
    EXPECT_STREQ("A", cache->GetName().c_str());
    std::string upper = m_Root + "/CACHES/a";
    EXPECT_EQ(cache, manager.GetCacheByPath(upper.c_str()));
    EXPECT_EQ(nullptr, manager.GetCacheByHandle(handle + 100));
    cache->WaitForIndex();
}

TEST_F(CachingTest, StartUpDeletesUnlockedTemporaryFoldersOnly)
{
    std::string temp = Path("Temp");
    ASSERT_TRUE(CreateDirectoryRecursive((temp + "/unlocked").c_str()));
    ASSERT_TRUE(CreateDirectoryRecursive((temp + "/nolock").c_str()));
    ASSERT_TRUE(CreateDirectoryRecursive((temp + "/held").c_str()));
    ASSERT_TRUE(WriteBytesToFile("", 0, (temp + "/unlocked/__lock").c_str()));
    ASSERT_TRUE(WriteBytesToFile("", 0, (temp + "/held/__lock").c_str()));
    int fd = open((temp + "/held/__lock").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, flock(fd, LOCK_EX));

    GetCachingManager().GetDefaultCache()->WaitForIndex();
    EXPECT_FALSE(IsDirectoryCreated((temp + "/unlocked").c_str()));
    EXPECT_FALSE(IsDirectoryCreated((temp + "/nolock").c_str()));
    EXPECT_TRUE(IsDirectoryCreated((temp + "/held").c_str()));
    close(fd);

    core::string fresh = GetCachingManager().GetTemporaryFolder();
    EXPECT_EQ(0u, fresh.find(core::string((temp + "/").c_str())));
    EXPECT_TRUE(IsDirectoryCreated(fresh.c_str()));
}

TEST_F(CachingTest, ReadOnlyCacheIsIndexedFromManifestsAndNeverWritesAnInfoFile)
{
    std::string folder = Path("ReadOnly");
    ASSERT_TRUE(CreateDirectoryRecursive(folder.c_str()));
    ASSERT_TRUE(WriteBytesToFile("bundle-bytes", 12, (folder + "/pack").c_str()));
    std::string manifest = "ManifestFileVersion: 0\nHashes:\n  AssetFileHash:\n    Hash: 0a0b0c0d0e0f10111213141516171819\n";
    ASSERT_TRUE(WriteBytesToFile(manifest.data(), manifest.size(), (folder + "/pack.manifest").c_str()));

    Cache* cache = AddCache(folder, true);
    EXPECT_TRUE(cache->IsReadOnly());
    EXPECT_FALSE(IsFileCreated((folder + "/__info").c_str()));
    Cache* found = nullptr;
    core::string path;
    dynamic_array<core::string> names;
    Hash128 hash = StringToHash128("0a0b0c0d0e0f10111213141516171819");
    ASSERT_TRUE(GetCachingManager().FindCachedVersion("https://host/pack", "", hash, &found, path, names));
    EXPECT_EQ(cache, found);
    EXPECT_EQ(folder + "/pack", path.c_str());
    EXPECT_EQ(12u, cache->GetUsedSpace());
}

namespace
{
using Obj = ScriptingObjectPtr;
using scriptcalltest::ICall;
using scriptcalltest::Raised;

bool IsVersionCached(const std::string& url, const std::string& name, const Hash128& hash)
{
    return ICall<bool (*)(Obj, Obj, const Hash128*)>(
        "DavorEngine.Caching::IsVersionCached_Injected(System.String,System.String,DavorEngine.Hash128&)")(
        ScriptingStringNew(url.c_str()), ScriptingStringNew(name.c_str()), &hash);
}

bool MarkAsUsed(const std::string& url, const std::string& name, const Hash128& hash)
{
    return ICall<bool (*)(Obj, Obj, const Hash128*)>("DavorEngine.Caching::MarkAsUsed_Injected(System.String,System.String,DavorEngine.Hash128&)")(
        ScriptingStringNew(url.c_str()), ScriptingStringNew(name.c_str()), &hash);
}

int32_t ScriptAddCache(const std::string& path, bool readOnly)
{
    int32_t cache = -7;
    ICall<void (*)(Obj, bool, int32_t*)>("DavorEngine.Caching::AddCache_Injected(System.String,System.Boolean,DavorEngine.Cache&)")(
        ScriptingStringNew(path.c_str()), readOnly, &cache);
    return cache;
}

int32_t GetCacheByPath(const std::string& path)
{
    int32_t cache = -7;
    ICall<void (*)(Obj, int32_t*)>("DavorEngine.Caching::GetCacheByPath_Injected(System.String,DavorEngine.Cache&)")(ScriptingStringNew(path.c_str()),
                                                                                                                     &cache);
    return cache;
}

void SetCurrentCacheForWriting(int32_t cache)
{
    ICall<void (*)(const int32_t*)>("DavorEngine.Caching::set_currentCacheForWriting_Injected(DavorEngine.Cache&)")(&cache);
}

bool IsValid(int32_t handle)
{
    return ICall<bool (*)(int32_t)>("DavorEngine.Cache::Cache_IsValid(System.Int32)")(handle);
}


// The caching calls as scripts reach them.
class CachingScriptCallsTest : public CachingTest
{
protected:
    void SetUp() override
    {
        CachingTest::SetUp();
        ScriptRuntime::EnsureInitialized();
        InternalCallRegistrar();
    }
};
} // namespace

TEST_F(CachingScriptCallsTest, VersionQueriesFindAVersionByURLOrNameAndMarkItUsed)
{
    GetCachingManager().GetDefaultCache()->WaitForIndex();
    const Hash128 hash = TestHash(3);
    const std::string url = "https://host/files/level1.bundle?v=2";
    EXPECT_FALSE(IsVersionCached(url, "", hash));
    EXPECT_FALSE(MarkAsUsed(url, "", hash));

    const std::string folder = Path("Shared/level1/") + Hash128ToString(hash).c_str();
    MakeVersion(folder, 1000);
    EXPECT_TRUE(IsVersionCached(url, "", hash));
    EXPECT_TRUE(IsVersionCached("", "level1", hash));
    EXPECT_FALSE(IsVersionCached(url, "Pack", hash));
    EXPECT_FALSE(IsVersionCached(url, "", TestHash(4)));

    EXPECT_TRUE(MarkAsUsed(url, "", hash));
    uint64_t time = 0;
    ASSERT_TRUE(ReadEntryInfo(folder.c_str(), &time, nullptr));
    EXPECT_GT(time, 1000u);
}

TEST_F(CachingScriptCallsTest, AddedCachesAreFoundValidAndChosenForWritingUnlessReadOnly)
{
    CachingManager& manager = GetCachingManager();
    const int32_t added = ScriptAddCache(Path("Caches\\Extra"), false);
    ASSERT_NE(nullptr, manager.GetCacheByHandle(added));
    manager.GetCacheByHandle(added)->WaitForIndex();
    EXPECT_TRUE(IsValid(added));
    EXPECT_FALSE(IsValid(added + 100));
    EXPECT_EQ(added, GetCacheByPath(Path("CACHES/extra")));
    EXPECT_EQ(-1, GetCacheByPath(Path("Caches/Other")));

    // A version in the added cache is found through it.
    const Hash128 hash = TestHash(5);
    MakeVersion(Path("Caches/Extra/pack/") + Hash128ToString(hash).c_str(), 1000);
    EXPECT_TRUE(IsVersionCached("https://host/pack.bundle", "", hash));

    SetCurrentCacheForWriting(added);
    EXPECT_EQ(manager.GetCacheByHandle(added), manager.GetCurrentCacheForWriting());

    const int32_t readOnly = ScriptAddCache(Path("Shipped"), true);
    manager.GetCacheByHandle(readOnly)->WaitForIndex();
    EXPECT_EQ("InvalidOperationException: The input cache '" + Path("Shipped") + "' is readonly.",
              Raised([&] { SetCurrentCacheForWriting(readOnly); }));
    EXPECT_EQ("InvalidOperationException: The input cache is invalid.", Raised([&] { SetCurrentCacheForWriting(readOnly + 100); }));
    EXPECT_EQ(manager.GetCacheByHandle(added), manager.GetCurrentCacheForWriting());

    // An empty folder is refused: it would put versions at the root of the file system.
    EXPECT_EQ("ArgumentException: Invalid empty input cache path.", Raised([&] { ScriptAddCache("", false); }));
    EXPECT_FALSE(IsValid(readOnly + 1));
    EXPECT_EQ("ArgumentException: Invalid empty input cache path.", Raised([&] { GetCacheByPath(""); }));
}
