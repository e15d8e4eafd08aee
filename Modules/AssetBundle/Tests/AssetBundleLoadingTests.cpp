#include "Modules/AssetBundle/AssetBundleLoadFromAsyncOperation.h"

#include <gtest/gtest.h>

#include "Modules/AssetBundle/AssetBundleFileSystem.h"
#include "Modules/AssetBundle/AssetBundleLoadAssetOperation.h"
#include "Modules/AssetBundle/IAssetBundle.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Modules/AssetBundle/AssetBundleManager.h"
#include "Modules/AssetBundle/AssetBundleUtility.h"
#include "Modules/AssetBundle/Tests/BundleTestSupport.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

using namespace bundletest;

namespace
{
class AssetBundleLoadingTest : public BundleFixture
{
protected:
    AssetBundle* LoadFile(const std::string& path, uint32_t crc, int32_t* code = nullptr, std::string* message = nullptr)
    {
        AssetBundleLoadFromFileAsyncOperation* operation = LoadAssetBundleFromFileAsync(path.c_str(), crc, 0);
        AssetBundle* bundle = operation->WaitForAssetBundle();
        GetPreloadManager().WaitForAllOperations();
        if (code != nullptr)
            *code = operation->GetResultCode();
        if (message != nullptr)
            *message = operation->GetErrorMessage().c_str();
        operation->Release();
        return bundle;
    }
};

bool Logged(const LogRecorder& log, const std::string& text)
{
    for (const std::string& message : log.messages)
        if (message.find(text) != std::string::npos)
            return true;
    return false;
}
} // namespace

TEST_F(AssetBundleLoadingTest, FileLoadRegistersTheBundleAndLoadsAssetsByPathAndShortName)
{
    BundleSpec spec;
    WriteBundleArchive(Path("one.bundle"), spec);
    LogRecorder log;
    AssetBundle* bundle = LoadFile(Path("one.bundle"), 0);
    ASSERT_NE(nullptr, bundle) << (log.messages.empty() ? "" : log.messages[0]);
    EXPECT_STREQ("testbundle", bundle->m_AssetBundleName.c_str());
    EXPECT_EQ(bundle, GetAssetBundleManager().FindBundleByName("testbundle"));
    EXPECT_TRUE(GetAssetBundleFileSystem().IsRegistered());
    EXPECT_TRUE(IsFileCreated("archive:/CAB-test/CAB-test"));

    const char* queries[] = {"assets/things/alpha.asset", "Assets/Things/ALPHA.asset", "alpha", "alpha.asset", "assets\\things\\alpha.asset"};
    for (const char* query : queries)
    {
        Object* asset = LoadAssetFromBundle(*bundle, query, PreloadData::GetTypeStatic());
        ASSERT_NE(nullptr, asset) << query;
        EXPECT_STREQ("alpha", asset->GetName()) << query;
    }
    EXPECT_EQ(nullptr, LoadAssetFromBundle(*bundle, "things/alpha.asset", PreloadData::GetTypeStatic()));
    EXPECT_EQ(nullptr, LoadAssetFromBundle(*bundle, "alpha", AssetBundle::GetTypeStatic()));
    dynamic_array<Object*> all;
    LoadAssetWithSubAssetsFromBundle(*bundle, "", PreloadData::GetTypeStatic(), all);
    ASSERT_EQ(2u, all.size());
    EXPECT_STREQ("beta", all[1]->GetName());

    InstanceID alpha = all[0]->GetInstanceID();
    UnloadAssetBundle(bundle, true, true);
    EXPECT_EQ(nullptr, Object::FindRegisteredObject(alpha));
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindBundleByName("testbundle"));
    EXPECT_FALSE(GetAssetBundleFileSystem().IsRegistered());
    EXPECT_TRUE(log.messages.empty());
}

TEST_F(AssetBundleLoadingTest, UnloadWithoutObjectsKeepsLoadedAssetsAlive)
{
    WriteBundleArchive(Path("one.bundle"), BundleSpec());
    AssetBundle* bundle = LoadFile(Path("one.bundle"), 0);
    ASSERT_NE(nullptr, bundle);
    Object* alpha = LoadAssetFromBundle(*bundle, "alpha", PreloadData::GetTypeStatic());
    ASSERT_NE(nullptr, alpha);
    InstanceID id = alpha->GetInstanceID();
    UnloadAssetBundle(bundle, false, true);
    Object* kept = Object::FindRegisteredObject(id);
    ASSERT_NE(nullptr, kept);
    EXPECT_STREQ("alpha", kept->GetName());
    // The bundle's files are gone: a second load of the same archive works again.
    AssetBundle* again = LoadFile(Path("one.bundle"), 0);
    ASSERT_NE(nullptr, again);
    UnloadAssetBundle(again, true, true);
}

TEST_F(AssetBundleLoadingTest, FailedLoadsCompleteWithAResultCodeAndOneLoggedError)
{
    WriteBundleArchive(Path("good.bundle"), BundleSpec());
    dynamic_array<uint8_t> good;
    ASSERT_TRUE(ReadBytesFromFile(good, Path("good.bundle").c_str()));
    ASSERT_TRUE(WriteBytesToFile("definitely not an archive", 25, Path("garbage.bundle").c_str()));
    ASSERT_TRUE(WriteBytesToFile(good.data(), good.size() / 2, Path("truncated.bundle").c_str()));
    BundleSpec old;
    old.runtimeCompatibility = 0;
    WriteBundleArchive(Path("old.bundle"), old);

    struct Case
    {
        std::string file;
        uint32_t crc;
        int32_t code;
        std::string message;
    } cases[] = {
        {"missing.bundle", 0, kAssetBundleLoadReadFailed, "Failed to read data for the AssetBundle 'missing.bundle'."},
        {"garbage.bundle", 0, kAssetBundleLoadNotValidAssetBundle, "The 'garbage.bundle' file is not a valid AssetBundle."},
        {"truncated.bundle", 0, 0, "truncated.bundle"},
        {"good.bundle", 12345, kAssetBundleLoadInvalidCRC, "CRC Mismatch. Provided 3039"},
        {"old.bundle", 0, kAssetBundleLoadNotCompatible, "not compatible with this newer version"},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        int32_t code = 0;
        std::string message;
        EXPECT_EQ(nullptr, LoadFile(Path(c.file), c.crc, &code, &message)) << c.file;
        if (c.code != 0)
            EXPECT_EQ(c.code, code) << c.file;
        else
            EXPECT_NE(kAssetBundleLoadSuccess, code) << c.file;
        EXPECT_NE(std::string::npos, message.find(c.message)) << c.file << ": " << message;
        EXPECT_TRUE(Logged(log, message)) << c.file;
    }
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindBundleByName("testbundle"));
}

TEST_F(AssetBundleLoadingTest, CorrectCRCPassesAndASecondLoadOfTheSameFilesIsRefused)
{
    std::vector<uint8_t> archive = WriteBundleArchive(Path("one.bundle"), BundleSpec());
    dynamic_array<uint8_t> serialized = MakeSerializedFile(BundleSpec());
    uint32_t crc = ComputeCRC32(serialized.data(), serialized.size());
    AssetBundle* first = LoadFile(Path("one.bundle"), crc);
    ASSERT_NE(nullptr, first);

    LogRecorder log;
    int32_t code = 0;
    EXPECT_EQ(nullptr, LoadFile(Path("one.bundle"), 0, &code));
    EXPECT_EQ(kAssetBundleLoadAlreadyLoaded, code);
    // The first bundle stays usable.
    EXPECT_NE(nullptr, LoadAssetFromBundle(*first, "beta", PreloadData::GetTypeStatic()));
    UnloadAssetBundle(first, true, true);
}

TEST_F(AssetBundleLoadingTest, MemoryLoadConvertsIntoMemoryFilesAndReleasesThemOnUnload)
{
    std::vector<uint8_t> archive = WriteBundleArchive(Path("one.bundle"), BundleSpec());
    AssetBundle* bundle = LoadAssetBundleFromMemory(archive.data(), archive.size(), 0);
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(0u, bundle->m_StorageFolder.find("mem:/"));
    EXPECT_FALSE(bundle->m_StorageInCache);
    EXPECT_NE(nullptr, LoadAssetFromBundle(*bundle, "alpha", PreloadData::GetTypeStatic()));
    core::string folder = bundle->m_StorageFolder;
    UnloadAssetBundle(bundle, true, true);
    EXPECT_EQ(nullptr, LoadAssetBundleFromMemory(nullptr, 0, 0));

    LogRecorder log;
    const char garbage[] = "garbage bytes that are no archive at all";
    EXPECT_EQ(nullptr, LoadAssetBundleFromMemory(garbage, sizeof(garbage), 0));
    EXPECT_FALSE(log.messages.empty());
}

TEST_F(AssetBundleLoadingTest, UnloadingAnOlderBundleKeepsTheNewerBundlesName)
{
    BundleSpec a;
    a.fileName = "CAB-first";
    BundleSpec b;
    b.fileName = "CAB-second";
    WriteBundleArchive(Path("a.bundle"), a);
    WriteBundleArchive(Path("b.bundle"), b);
    AssetBundle* older = LoadFile(Path("a.bundle"), 0);
    AssetBundle* newer = LoadFile(Path("b.bundle"), 0);
    ASSERT_NE(nullptr, older);
    ASSERT_NE(nullptr, newer);
    EXPECT_EQ(newer, GetAssetBundleManager().FindBundleByName("testbundle"));
    UnloadAssetBundle(older, true, true);
    EXPECT_EQ(newer, GetAssetBundleManager().FindBundleByName("testbundle"));
    UnloadAssetBundle(newer, true, true);
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindBundleByName("testbundle"));
}

TEST_F(AssetBundleLoadingTest, CacheLoadWritesTheVersionAndASecondLoadReadsItFromTheCache)
{
    std::vector<uint8_t> archive = WriteBundleArchive(Path("one.bundle"), BundleSpec());
    Hash128 hash(0x1122334455667788ULL, 0x99aabbccddeeff00ULL);
    const char* url = "http://127.0.0.1/files/one.bundle";
    GetCachingManager().GetDefaultCache()->WaitForIndex();

    auto* first = DAVOR_NEW(AssetBundleLoadFromCacheAsyncOperation, kMemDefault)(kMemDefault, url, "", hash);
    EXPECT_FALSE(first->TryLoadFromCache());
    ASSERT_TRUE(first->FeedStream(archive.data(), archive.size()));
    ASSERT_TRUE(first->FinishStream());
    first->IntegrateNow();
    AssetBundle* bundle = first->GetAssetBundle();
    first->Release();
    ASSERT_NE(nullptr, bundle);
    std::string version = Path("cache/Shared/one/") + Hash128ToString(hash).c_str();
    EXPECT_EQ(version, bundle->m_StorageFolder.c_str());
    EXPECT_TRUE(bundle->m_StorageInCache);
    EXPECT_TRUE(IsFileCreated((version + "/__data").c_str()));
    EXPECT_TRUE(IsFileCreated((version + "/__info").c_str()));
    EXPECT_TRUE(GetCachingManager().GetDefaultCache()->IsInUse(version.c_str()));
    UnloadAssetBundle(bundle, true, true);
    EXPECT_FALSE(GetCachingManager().GetDefaultCache()->IsInUse(version.c_str()));
    EXPECT_TRUE(GetCachingManager().IsCached(url, "", hash));

    auto* second = DAVOR_NEW(AssetBundleLoadFromCacheAsyncOperation, kMemDefault)(kMemDefault, url, "", hash);
    EXPECT_TRUE(second->TryLoadFromCache());
    second->IntegrateNow();
    bundle = second->GetAssetBundle();
    second->Release();
    ASSERT_NE(nullptr, bundle);
    EXPECT_NE(nullptr, LoadAssetFromBundle(*bundle, "beta", PreloadData::GetTypeStatic()));
    UnloadAssetBundle(bundle, true, true);
}

TEST_F(AssetBundleLoadingTest, DamagedCachedVersionIsDroppedAndTheLoadGoesOn)
{
    Hash128 hash(1, 2);
    const char* url = "http://127.0.0.1/files/two.bundle";
    std::string version = Path("cache/Shared/two/") + Hash128ToString(hash).c_str();
    ASSERT_TRUE(CreateDirectoryRecursive(version.c_str()));
    ASSERT_TRUE(WriteBytesToFile("broken", 6, (version + "/__data").c_str()));
    dynamic_array<core::string> names;
    names.push_back(core::string("__data"));
    ASSERT_NE(0u, WriteEntryInfo(version.c_str(), names, GetCacheTimeNow()));

    auto* operation = DAVOR_NEW(AssetBundleLoadFromCacheAsyncOperation, kMemDefault)(kMemDefault, url, "", hash);
    EXPECT_FALSE(operation->TryLoadFromCache());
    EXPECT_EQ(kAssetBundleLoadSuccess, operation->GetResultCode());
    EXPECT_FALSE(IsDirectoryCreated(version.c_str()));
    operation->Cancel();
    operation->Release();
}


TEST_F(AssetBundleLoadingTest, AsynchronousAssetLoadReportsItsObjectsUntilDestroyed)
{
    WriteBundleArchive(Path("one.bundle"), BundleSpec());
    AssetBundle* bundle = LoadFile(Path("one.bundle"), 0);
    ASSERT_NE(nullptr, bundle);
    AssetBundleLoadAssetOperation* request = LoadAssetAsyncFromBundle(bundle->GetInstanceID(), "beta", PreloadData::GetTypeStatic(), false);
    ASSERT_NE(nullptr, request);
    dynamic_array<InstanceID> loading;
    GetIAssetBundle()->GetLoadingInstanceIDs(loading);
    EXPECT_EQ(1u, loading.size());
    Object* beta = request->GetAsset();
    ASSERT_NE(nullptr, beta);
    EXPECT_STREQ("beta", beta->GetName());
    EXPECT_TRUE(request->IsDone());
    request->Release();
    loading.clear();
    GetIAssetBundle()->GetLoadingInstanceIDs(loading);
    EXPECT_TRUE(loading.empty());

    AssetBundleLoadAssetOperation* all = LoadAssetAsyncFromBundle(bundle->GetInstanceID(), "", PreloadData::GetTypeStatic(), true);
    dynamic_array<Object*> assets;
    all->GetAllAssets(assets);
    EXPECT_EQ(2u, assets.size());
    all->Release();

    InstanceID gone = bundle->GetInstanceID();
    UnloadAssetBundle(bundle, true, true);
    LogRecorder log;
    AssetBundleLoadAssetOperation* late = LoadAssetAsyncFromBundle(gone, "beta", PreloadData::GetTypeStatic(), false);
    EXPECT_EQ(nullptr, late->GetAsset());
    late->Release();
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ("AssetBundleRequest won't complete. Asset bundle  was already unloaded.", log.messages[0]);
}

TEST_F(AssetBundleLoadingTest, CancelledFileLoadCompletesWithNoBundleAndNoLogLine)
{
    WriteBundleArchive(Path("one.bundle"), BundleSpec());
    LogRecorder log;
    AssetBundleLoadFromFileAsyncOperation* operation = LoadAssetBundleFromFileAsync(Path("one.bundle").c_str(), 0, 0);
    operation->Cancel();
    EXPECT_EQ(nullptr, operation->WaitForAssetBundle());
    GetPreloadManager().WaitForAllOperations();
    EXPECT_EQ(kAssetBundleLoadCancelled, operation->GetResultCode());
    EXPECT_STREQ("Cancelled loading AssetBundle 'one.bundle'.", operation->GetErrorMessage().c_str());
    operation->Release();
    EXPECT_TRUE(log.messages.empty());
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindBundleByName("testbundle"));
}

TEST_F(AssetBundleLoadingTest, ReadOnlyCacheHitLoadsTheBundleFileBesideItsManifest)
{
    std::string folder = Path("shipped");
    ASSERT_TRUE(CreateDirectoryRecursive(folder.c_str()));
    std::vector<uint8_t> archive = WriteBundleArchive(folder + "/pack", BundleSpec());
    std::string manifest = "ManifestFileVersion: 0\nHashes:\n  AssetFileHash:\n    Hash: 0a0b0c0d0e0f10111213141516171819\n";
    ASSERT_TRUE(WriteBytesToFile(manifest.data(), manifest.size(), (folder + "/pack.manifest").c_str()));
    GetCachingManager().AddCachePath(folder.c_str(), true);
    Hash128 hash = StringToHash128("0a0b0c0d0e0f10111213141516171819");

    auto* operation = DAVOR_NEW(AssetBundleLoadFromCacheAsyncOperation, kMemDefault)(kMemDefault, "https://host/pack", "", hash);
    ASSERT_TRUE(operation->TryLoadFromCache());
    operation->IntegrateNow();
    AssetBundle* bundle = operation->GetAssetBundle();
    operation->Release();
    ASSERT_NE(nullptr, bundle);
    // Read in place: nothing is copied into a storage folder, and the file stays after unload.
    EXPECT_TRUE(bundle->m_StorageFolder.empty());
    EXPECT_NE(nullptr, LoadAssetFromBundle(*bundle, "alpha", PreloadData::GetTypeStatic()));
    UnloadAssetBundle(bundle, true, true);
    EXPECT_TRUE(IsFileCreated((folder + "/pack").c_str()));
}

TEST_F(AssetBundleLoadingTest, StoredBundleNodesHaveAPlaceInTheArchiveFile)
{
    BundleSpec stored;
    stored.compression = kArchiveCompressionNone;
    WriteBundleArchive(Path("stored.bundle"), stored);
    WriteBundleArchive(Path("packed.bundle"), BundleSpec());
    AssetBundle* bundle = LoadFile(Path("stored.bundle"), 0);
    ASSERT_NE(nullptr, bundle);
    FileEntryData entry("archive:/CAB-test/CAB-test");
    core::string path;
    uint64_t offset = 0, size = 0;
    ASSERT_TRUE(entry.GetFileLocation(path, offset, size));
    EXPECT_EQ(Path("stored.bundle"), path.c_str());
    dynamic_array<uint8_t> serialized = MakeSerializedFile(stored);
    EXPECT_EQ(serialized.size(), size);
    dynamic_array<uint8_t> whole;
    ASSERT_TRUE(ReadBytesFromFile(whole, Path("stored.bundle").c_str()));
    ASSERT_LE(offset + size, whole.size());
    EXPECT_EQ(0, memcmp(whole.data() + offset, serialized.data(), 16));
    UnloadAssetBundle(bundle, true, true);

    AssetBundle* packed = LoadFile(Path("packed.bundle"), 0);
    ASSERT_NE(nullptr, packed);
    FileEntryData packedEntry("archive:/CAB-test/CAB-test");
    EXPECT_FALSE(packedEntry.GetFileLocation(path, offset, size));
    UnloadAssetBundle(packed, true, true);
}
