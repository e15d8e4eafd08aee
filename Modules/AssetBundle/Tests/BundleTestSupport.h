// Test bundles made with the engine's own writers: PreloadData objects as assets, an AssetBundle
// object at path ID 1 whose container names them, one serialized file packed into an archive;
// and a fixture that starts the object model, the persistent manager and the bundle module.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Modules/AssetBundle/AssetBundle.h"
#include "Modules/AssetBundle/AssetBundleModule.h"
#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/File/File.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializationUtility.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveCompression.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageCreator.h"

namespace bundletest
{
struct Asset
{
    std::string path;  // container key
    std::string name;  // the PreloadData's name
    // A script component (without a script) instead of a PreloadData.
    bool scriptComponent = false;
};

struct BundleSpec
{
    std::string fileName = "CAB-test";
    std::string bundleName = "testbundle";
    uint32_t runtimeCompatibility = 1;
    std::vector<Asset> assets = {{"assets/things/alpha.asset", "alpha"}, {"assets/things/beta.asset", "beta"}};
    int compression = kArchiveCompressionLz4;
    // A bundle of streamed scenes: the container keys are scene paths.
    bool scenes = false;
};

// Instance IDs that the bare writer stores as file ID and that are then rewritten to (0, pathID).
constexpr int32_t kMarkerBase = 0x5A5A0000;

inline void ReplaceMarker(dynamic_array<uint8_t>& bytes, int32_t marker, int64_t pathID)
{
    uint8_t pattern[12] = {};
    memcpy(pattern, &marker, 4);
    for (size_t i = 0; i + 12 <= bytes.size(); ++i)
    {
        if (memcmp(bytes.data() + i, pattern, 12) == 0)
        {
            memset(bytes.data() + i, 0, 4);
            memcpy(bytes.data() + i + 4, &pathID, 8);
        }
    }
}

// The bytes of one serialized file holding the bundle object and its assets.
inline dynamic_array<uint8_t> MakeSerializedFile(const BundleSpec& spec)
{
    SerializedFileWriter writer(17, false);
    writer.SetTypeTreesEnabled(false);
    AssetBundle* bundle = static_cast<AssetBundle*>(Object::CreateByType(AssetBundle::GetTypeStatic(), AssetBundle::GetTypeStatic()));
    bundle->SetName(spec.bundleName.c_str());
    bundle->m_AssetBundleName = spec.bundleName.c_str();
    bundle->m_RuntimeCompatibility = spec.runtimeCompatibility;
    bundle->m_IsStreamedSceneAssetBundle = spec.scenes;
    for (size_t i = 0; i < spec.assets.size(); ++i)
    {
        AssetInfo info;
        info.preloadIndex = static_cast<int32_t>(i);
        info.preloadSize = 1;
        info.asset = PPtr<Object>::FromInstanceID(kMarkerBase + 2 * static_cast<int32_t>(i + 1));
        bundle->m_PreloadTable.push_back(info.asset);
        bundle->AddContainerEntry(spec.assets[i].path.c_str(), info);
    }
    dynamic_array<uint8_t> bundleBytes;
    SerializeObjectToBytes(*bundle, bundleBytes, 0);
    for (size_t i = 0; i < spec.assets.size(); ++i)
        ReplaceMarker(bundleBytes, kMarkerBase + 2 * static_cast<int32_t>(i + 1), static_cast<int64_t>(i + 2));
    Object::DeleteRegisteredObject(bundle);

    SerializedFileWriter::Type bundleType;
    bundleType.classID = 142;
    uint32_t bundleTypeIndex = writer.AddType(bundleType);
    writer.AddObject(1, bundleTypeIndex, bundleBytes.data(), bundleBytes.size());
    for (size_t i = 0; i < spec.assets.size(); ++i)
    {
        const TypeRecord* type = spec.assets[i].scriptComponent ? TypeRegistry::FindTypeByName("MonoBehaviour") : PreloadData::GetTypeStatic();
        Object* data = Object::CreateByType(Object::GetTypeStatic(), type);
        data->SetName(spec.assets[i].name.c_str());
        writer.AddObject(static_cast<int64_t>(i + 2), *data);
        Object::DeleteRegisteredObject(data);
    }
    dynamic_array<uint8_t> bytes;
    writer.Write(bytes);
    return bytes;
}

// Writes the archive file and returns its bytes.
inline std::vector<uint8_t> WriteBundleArchive(const std::string& path, const BundleSpec& spec)
{
    dynamic_array<uint8_t> file = MakeSerializedFile(spec);
    ArchiveStorageCreator creator;
    EXPECT_TRUE(creator.Begin(path.c_str()));
    EXPECT_TRUE(creator.BeginBlock(false, spec.compression, 1, 131072));
    EXPECT_TRUE(creator.AddData(file.data(), file.size()));
    EXPECT_TRUE(creator.AddNode(spec.fileName.c_str(), 4, 0, file.size()));
    uint32_t check = 0;
    EXPECT_TRUE(creator.End(&check));
    dynamic_array<uint8_t> bytes;
    EXPECT_TRUE(ReadBytesFromFile(bytes, path.c_str()));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The object model with the core, script-component and bundle classes registered and numbered.
inline void StartBundleClasses()
{
    StaticInitRegistry::InitializeAll();
    ASSERT_TRUE(RegisterCoreModuleClasses());
    ASSERT_TRUE(RegisterMonoClasses());
    ASSERT_TRUE(RegisterAssetBundleClasses());
    ASSERT_TRUE(TypeRegistry::InitializeAllTypes());
}

class BundleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartBundleClasses());
        CreatePersistentManager();
        InstallAssetBundleInterface();
        char pattern[] = "/tmp/davor_bundles_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Dir = pattern;
        SetCachingRootFolder((m_Dir + "/cache").c_str());
    }

    void TearDown() override
    {
        DestroyPreloadManager();
        CleanupCachingManager();
        SetCachingRootFolder("");
        CleanupPersistentManager();
        ClearAssetBundleInterface();
        DeleteFileOrDirectory(m_Dir.c_str());
    }

    std::string Path(const std::string& name) const { return m_Dir + "/" + name; }

    std::string m_Dir;
};
} // namespace bundletest
