#include "Modules/AssetBundle/AssetBundle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/AssetBundle/AssetBundleManifest.h"
#include "Modules/AssetBundle/AssetBundleModule.h"
#include "Modules/AssetBundle/Tests/BundleTestSupport.h"
#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/SerializationUtility.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
class AssetBundleObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(bundletest::StartBundleClasses());
        m_Bundle = static_cast<AssetBundle*>(Object::CreateByType(AssetBundle::GetTypeStatic(), AssetBundle::GetTypeStatic()));
        ASSERT_NE(nullptr, m_Bundle);
    }
    void TearDown() override { Object::DeleteRegisteredObject(m_Bundle); }

    void Add(const char* path, InstanceID id, int32_t preloadIndex = 0, int32_t preloadSize = 0)
    {
        AssetInfo info;
        info.asset = PPtr<Object>::FromInstanceID(id);
        info.preloadIndex = preloadIndex;
        info.preloadSize = preloadSize;
        m_Bundle->AddContainerEntry(path, info);
    }

    std::vector<InstanceID> Find(const char* name)
    {
        std::vector<InstanceID> ids;
        AssetBundle::Range range = m_Bundle->GetPathRange(name);
        for (const AssetBundle::ContainerEntry* const* it = range.begin; it != range.end; ++it)
            ids.push_back((*it)->second.asset.GetInstanceID());
        return ids;
    }

    AssetBundle* m_Bundle = nullptr;
};

// The first stored layout: every asset named by a bare pointer.
struct StoredBundleV1
{
    core::string name;
    StoredMap<core::string, PPtr<Object>> container;
    PPtr<Object> mainAsset;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(container, "m_Container");
        transfer.Transfer(mainAsset, "m_MainAsset");
    }
};
} // namespace

template <>
struct SerializeTraits<StoredBundleV1> : SerializeTraitsBase<StoredBundleV1>
{
    static const char* GetTypeString() { return "AssetBundle"; }
    template <class TransferFunction>
    static void Transfer(StoredBundleV1& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

TEST_F(AssetBundleObjectTest, IsRegisteredUnderClassID142AndHidden)
{
    EXPECT_EQ(AssetBundle::GetTypeStatic(), TypeRegistry::FindTypeByClassID(142));
    EXPECT_EQ(AssetBundleManifest::GetTypeStatic(), TypeRegistry::FindTypeByClassID(290));
    EXPECT_EQ(61u, m_Bundle->GetHideFlags());
    EXPECT_EQ(1u, m_Bundle->m_RuntimeCompatibility);
}

TEST_F(AssetBundleObjectTest, DefaultFlagsFindFullPathsInAnyCaseAndShortNames)
{
    Add("assets/a/alpha.prefab", 10);
    Add("assets/b/alpha.prefab", 12);
    Add("assets/b/beta.png", 14);
    struct Case
    {
        const char* query;
        std::vector<InstanceID> expected;
    } cases[] = {
        {"assets/a/alpha.prefab", {10}},
        {"Assets/A/Alpha.PREFAB", {10}},
        {"assets\\b\\beta.png", {14}},
        {"alpha", {10, 12}},
        {"beta.png", {14}},
        {"BETA", {14}},
        {"a/alpha.prefab", {}},
        {"gamma", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Find(c.query)) << c.query;
}

TEST_F(AssetBundleObjectTest, ExplicitLayoutWithoutIndexesMatchesExactPathsOnly)
{
    m_Bundle->m_PathFlags = 0;
    m_Bundle->m_ExplicitDataLayout = true;
    Add("Assets/Mixed/Thing.asset", 20);
    EXPECT_EQ(std::vector<InstanceID>{20}, Find("Assets/Mixed/Thing.asset"));
    EXPECT_TRUE(Find("assets/mixed/thing.asset").empty());
    EXPECT_TRUE(Find("Thing").empty());
}

TEST_F(AssetBundleObjectTest, PreloadRangesComeFromTheFirstKeyAndStayInsideTheTable)
{
    for (InstanceID id : {100, 102, 104, 106})
        m_Bundle->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(id));
    Add("b/second.asset", 30, 2, 2);
    Add("a/first.asset", 30, 0, 1);
    Add("c/broken.asset", 32, 3, 50);
    dynamic_array<InstanceID> out;
    ASSERT_TRUE(m_Bundle->AppendPreloadDataForAsset(30, out));
    EXPECT_EQ((std::vector<InstanceID>{100}), std::vector<InstanceID>(out.begin(), out.end()));
    out.clear();
    ASSERT_TRUE(m_Bundle->AppendPreloadDataForAsset(32, out));
    EXPECT_EQ((std::vector<InstanceID>{106}), std::vector<InstanceID>(out.begin(), out.end()));
    EXPECT_FALSE(m_Bundle->AppendPreloadDataForAsset(99, out));
    m_Bundle->AppendPreloadRange(-5, 3, out);
    m_Bundle->AppendPreloadRange(1, 0, out);
    EXPECT_EQ(1u, out.size());
}

TEST_F(AssetBundleObjectTest, StoredStateRoundTripsAndNamesItsFieldsInTheTypeTree)
{
    m_Bundle->SetName("pack");
    m_Bundle->m_AssetBundleName = "pack";
    m_Bundle->m_Dependencies.push_back(core::string("shared"));
    m_Bundle->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(8));
    m_Bundle->m_IsStreamedSceneAssetBundle = true;
    m_Bundle->m_ExplicitDataLayout = true;
    m_Bundle->m_PathFlags = 1;
    m_Bundle->AddSceneHash("Assets/Scenes/One.davor", "BuildPlayer-One");
    Add("assets/scenes/one.davor", 6, 0, 1);
    dynamic_array<uint8_t> bytes;
    SerializeObjectToBytes(*m_Bundle, bytes, 0);

    AssetBundle* copy = static_cast<AssetBundle*>(Object::CreateByType(AssetBundle::GetTypeStatic(), AssetBundle::GetTypeStatic()));
    DeserializeObjectFromBytes(*copy, bytes, 0);
    EXPECT_STREQ("pack", copy->GetName());
    EXPECT_EQ(1u, copy->m_RuntimeCompatibility);
    ASSERT_EQ(1u, copy->m_Dependencies.size());
    EXPECT_STREQ("shared", copy->m_Dependencies[0].c_str());
    EXPECT_TRUE(copy->m_IsStreamedSceneAssetBundle);
    EXPECT_TRUE(copy->m_ExplicitDataLayout);
    // An index flag brings the lower-casing rule with it.
    EXPECT_EQ(5, copy->m_PathFlags);
    core::string fileName;
    ASSERT_TRUE(copy->FindSceneFileName("Assets/Scenes/One.davor", fileName));
    EXPECT_STREQ("BuildPlayer-One", fileName.c_str());
    EXPECT_FALSE(copy->FindSceneFileName("assets/scenes/one.davor", fileName));
    EXPECT_EQ(1u, copy->GetPathRange("ONE").size());
    Object::DeleteRegisteredObject(copy);

    TypeTree tree;
    BuildObjectTypeTree(*m_Bundle, tree, 0);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("AssetBundle", root.TypeName());
    const char* fields[][2] = {{"m_PreloadTable", "vector"}, {"m_Container", "map"}, {"m_MainAsset", "AssetInfo"},
                               {"m_RuntimeCompatibility", "unsigned int"}, {"m_AssetBundleName", "string"},
                               {"m_IsStreamedSceneAssetBundle", "bool"}, {"m_ExplicitDataLayout", "int"},
                               {"m_PathFlags", "int"}, {"m_SceneHashes", "map"}};
    for (const auto& field : fields)
    {
        TypeTreeIterator node = root.FindChildByPath(field[0]);
        ASSERT_FALSE(node.IsNull()) << field[0];
        EXPECT_STREQ(field[1], node.TypeName()) << field[0];
    }
    EXPECT_STREQ("pair", root.FindChildByPath("m_Container").FindChildByPath("Array").FindChildByPath("data").TypeName());
}

TEST_F(AssetBundleObjectTest, FirstStoredLayoutReadsWithEmptyRangesAndIsNotCompatible)
{
    StoredBundleV1 stored;
    stored.name = "old";
    stored.container.entries.push_back(StoredPair<core::string, PPtr<Object>>{core::string("assets/old.asset"), PPtr<Object>::FromInstanceID(44)});
    stored.mainAsset = PPtr<Object>::FromInstanceID(44);
    TypeTree tree;
    {
        TypeTreeBuildTransfer build(tree, 0);
        build.Transfer(stored, "Base");
    }
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cache(bytes);
        BinaryWriteTransfer write(0);
        write.GetCachedWriter().Start(cache);
        write.Transfer(stored, "Base");
        write.GetCachedWriter().Finish();
    }
    m_Bundle->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(2));
    MemoryCacheReader cache(bytes);
    ConvertingReadTransfer read(0);
    read.SetupConvertingRead(tree.Root(), 0, bytes.size()).Start(cache, 0, bytes.size());
    m_Bundle->TransferConvertingRead(read);
    read.GetCachedReader().Finish();

    EXPECT_STREQ("old", m_Bundle->GetName());
    EXPECT_EQ(0u, m_Bundle->m_RuntimeCompatibility);
    EXPECT_EQ(7, m_Bundle->m_PathFlags);
    EXPECT_EQ(44, m_Bundle->m_MainAsset.asset.GetInstanceID());
    EXPECT_EQ(std::vector<InstanceID>{44}, Find("old"));
    AssetBundle::Range range = m_Bundle->GetPathRange("assets/old.asset");
    ASSERT_EQ(1u, range.size());
    EXPECT_EQ(0, (*range.begin)->second.preloadSize);
}

TEST_F(AssetBundleObjectTest, ManifestRoundTripsItsArraysInStoredOrder)
{
    AssetBundleManifest* manifest = static_cast<AssetBundleManifest*>(Object::CreateByType(Object::GetTypeStatic(), AssetBundleManifest::GetTypeStatic()));
    EXPECT_EQ(61u, manifest->GetHideFlags());
    manifest->m_AssetBundleNames.entries.push_back({1, core::string("zebra")});
    manifest->m_AssetBundleNames.entries.push_back({0, core::string("apple")});
    manifest->m_AssetBundlesWithVariant.entries.push_back(1);
    AssetBundleInfo info;
    info.AssetBundleHash = Hash128(0x0102030405060708ULL, 0x1112131415161718ULL);
    info.AssetBundleDependencies.entries.push_back(0);
    manifest->m_AssetBundleInfos.entries.push_back({1, info});
    manifest->m_AssetBundleInfos.entries.push_back({0, AssetBundleInfo()});
    dynamic_array<uint8_t> bytes;
    SerializeObjectToBytes(*manifest, bytes, 0);
    // Empty name (4), names count (4), key (4), "zebra" (4 + 5 + 3 padding), the next key.
    ASSERT_GT(bytes.size(), 28u);
    EXPECT_EQ(5, bytes[12]);
    EXPECT_EQ('z', bytes[16]);
    EXPECT_EQ(0, bytes[21]);
    EXPECT_EQ(0, bytes[23]);
    EXPECT_EQ(0, bytes[24]);
    EXPECT_EQ(5, bytes[28]);

    AssetBundleManifest* copy = static_cast<AssetBundleManifest*>(Object::CreateByType(Object::GetTypeStatic(), AssetBundleManifest::GetTypeStatic()));
    DeserializeObjectFromBytes(*copy, bytes, 0);
    ASSERT_EQ(2u, copy->m_AssetBundleNames.entries.size());
    EXPECT_STREQ("zebra", copy->m_AssetBundleNames.entries[0].second.c_str());
    EXPECT_EQ(0, copy->m_AssetBundleNames.entries[1].first);
    ASSERT_EQ(1u, copy->m_AssetBundlesWithVariant.entries.size());
    ASSERT_EQ(2u, copy->m_AssetBundleInfos.entries.size());
    EXPECT_EQ(info.AssetBundleHash, copy->m_AssetBundleInfos.entries[0].second.AssetBundleHash);
    ASSERT_EQ(1u, copy->m_AssetBundleInfos.entries[0].second.AssetBundleDependencies.entries.size());

    TypeTree tree;
    BuildObjectTypeTree(*manifest, tree, 0);
    TypeTreeIterator hash = tree.Root().FindChildByPath("AssetBundleInfos").FindChildByPath("Array").FindChildByPath("data")
                                .FindChildByPath("second").FindChildByPath("AssetBundleHash");
    ASSERT_FALSE(hash.IsNull());
    EXPECT_STREQ("Hash128", hash.TypeName());
    EXPECT_STREQ("set", tree.Root().FindChildByPath("AssetBundlesWithVariant").TypeName());
    Object::DeleteRegisteredObject(copy);
    Object::DeleteRegisteredObject(manifest);
}
