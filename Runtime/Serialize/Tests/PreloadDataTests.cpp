#include "Runtime/PreloadManager/PreloadData.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializationUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
class PreloadDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StaticInitRegistry::InitializeAll();
        ASSERT_TRUE(RegisterCoreModuleClasses());
        ASSERT_TRUE(TypeRegistry::InitializeAllTypes());
        m_Data = static_cast<PreloadData*>(Object::CreateByType(Object::GetTypeStatic(), PreloadData::GetTypeStatic()));
        ASSERT_NE(nullptr, m_Data);
    }
    void TearDown() override { Object::DeleteRegisteredObject(m_Data); }

    PreloadData* m_Data = nullptr;
};

class ReplaceFunctor : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID oldID, TransferMetaFlags) override
    {
        seen.push_back(oldID);
        return oldID + 100;
    }
    std::vector<InstanceID> seen;
};
} // namespace

TEST_F(PreloadDataTest, IsRegisteredInTheCoreModuleUnderClassID150)
{
    const TypeRecord* type = TypeRegistry::FindTypeByClassID(150);
    ASSERT_EQ(PreloadData::GetTypeStatic(), type);
    EXPECT_STREQ("PreloadData", type->GetName());
    EXPECT_TRUE(m_Data->Is<NamedObject>());
}

TEST_F(PreloadDataTest, EmptyDataWritesNameTwoZeroCountsAndOneFlagByte)
{
    dynamic_array<uint8_t> bytes;
    SerializeObjectToBytes(*m_Data, bytes, 0);
    std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(expected, ToVector(bytes));
}

TEST_F(PreloadDataTest, NameComesFirstAndTextsArePaddedToFourBytes)
{
    m_Data->SetName("pre");
    m_Data->m_Dependencies.push_back(core::string("ab"));
    m_Data->m_ExplicitDataLayout = true;
    dynamic_array<uint8_t> bytes;
    SerializeObjectToBytes(*m_Data, bytes, 0);
    std::vector<uint8_t> expected = {3, 0, 0, 0, 'p', 'r', 'e', 0, // m_Name
                                     0, 0, 0, 0,                   // m_Assets
                                     1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, // m_Dependencies
                                     1};                           // m_ExplicitDataLayout, not padded
    EXPECT_EQ(expected, ToVector(bytes));
}

TEST_F(PreloadDataTest, StoredLayoutWithoutTheFlagLeavesItFalse)
{
    m_Data->SetName("old");
    m_Data->m_Assets.push_back(PPtr<Object>::FromInstanceID(-20));
    m_Data->m_ExplicitDataLayout = true;
    dynamic_array<uint8_t> bytes;
    SerializeObjectToBytes(*m_Data, bytes, 0);
    // The stored layout names the last byte as something this class does not have.
    TypeTree tree;
    BuildObjectTypeTree(*m_Data, tree, 0);
    TypeTreeIterator flag = tree.Root().FindChildByPath("m_ExplicitDataLayout");
    ASSERT_FALSE(flag.IsNull());
    tree.SetMemberName(flag, "m_RemovedFlag");

    PreloadData* copy = static_cast<PreloadData*>(Object::CreateByType(Object::GetTypeStatic(), PreloadData::GetTypeStatic()));
    ASSERT_NE(nullptr, copy);
    MemoryCacheReader cache(bytes);
    ConvertingReadTransfer reader;
    reader.SetupConvertingRead(tree.Root(), 0, bytes.size()).Start(cache, 0, bytes.size());
    copy->TransferConvertingRead(reader);
    reader.GetCachedReader().Finish();
    EXPECT_STREQ("old", copy->GetName());
    ASSERT_EQ(1u, copy->m_Assets.size());
    EXPECT_EQ(-20, copy->m_Assets[0].GetInstanceID());
    EXPECT_FALSE(copy->m_ExplicitDataLayout);
    Object::DeleteRegisteredObject(copy);
}

TEST_F(PreloadDataTest, ListedAssetsAreNotKeptAliveThroughIt)
{
    EXPECT_TRUE(PreloadData::GetTypeStatic()->HasAttribute(NoReferencesToScanAttribute));
}

TEST_F(PreloadDataTest, WrittenStateReadsBackIntoAnotherPreloadData)
{
    m_Data->SetName("pre");
    m_Data->m_Assets.push_back(PPtr<Object>::FromInstanceID(-20));
    m_Data->m_Assets.push_back(PPtr<Object>::FromInstanceID(-40));
    m_Data->m_Dependencies.push_back(core::string("bundle_a"));
    m_Data->m_ExplicitDataLayout = true;
    dynamic_array<uint8_t> bytes;
    SerializeObjectToBytes(*m_Data, bytes, 0);

    PreloadData* copy = static_cast<PreloadData*>(Object::CreateByType(Object::GetTypeStatic(), PreloadData::GetTypeStatic()));
    ASSERT_NE(nullptr, copy);
    DeserializeObjectFromBytes(*copy, bytes, 0);
    EXPECT_STREQ("pre", copy->GetName());
    ASSERT_EQ(2u, copy->m_Assets.size());
    EXPECT_EQ(-20, copy->m_Assets[0].GetInstanceID());
    EXPECT_EQ(-40, copy->m_Assets[1].GetInstanceID());
    ASSERT_EQ(1u, copy->m_Dependencies.size());
    EXPECT_STREQ("bundle_a", copy->m_Dependencies[0].c_str());
    EXPECT_TRUE(copy->m_ExplicitDataLayout);
    Object::DeleteRegisteredObject(copy);
}

TEST_F(PreloadDataTest, TypeTreeNamesItsVectorsAndOneByteFlag)
{
    TypeTree tree;
    BuildObjectTypeTree(*m_Data, tree, 0);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("PreloadData", root.TypeName());
    TypeTreeIterator assets = root.FindChildByPath("m_Assets");
    ASSERT_FALSE(assets.IsNull());
    EXPECT_STREQ("vector", assets.TypeName());
    TypeTreeIterator element = assets.FindChildByPath("Array").FindChildByPath("data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ("PPtr<Object>", element.TypeName());
    TypeTreeIterator dependency = root.FindChildByPath("m_Dependencies").FindChildByPath("Array").FindChildByPath("data");
    ASSERT_FALSE(dependency.IsNull());
    EXPECT_STREQ("string", dependency.TypeName());
    TypeTreeIterator flag = root.FindChildByPath("m_ExplicitDataLayout");
    ASSERT_FALSE(flag.IsNull());
    EXPECT_STREQ("bool", flag.TypeName());
    EXPECT_EQ(1, flag.GetNode().m_ByteSize);
}

TEST_F(PreloadDataTest, RemapWithWriteBackReplacesEveryAssetInOrder)
{
    m_Data->m_Assets.push_back(PPtr<Object>::FromInstanceID(2));
    m_Data->m_Assets.push_back(PPtr<Object>::FromInstanceID(4));
    m_Data->m_Assets.push_back(PPtr<Object>::FromInstanceID(6));
    ReplaceFunctor functor;
    InstanceIDRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    m_Data->TransferRemap(transfer);
    EXPECT_EQ((std::vector<InstanceID>{2, 4, 6}), functor.seen);
    EXPECT_EQ(102, m_Data->m_Assets[0].GetInstanceID());
    EXPECT_EQ(104, m_Data->m_Assets[1].GetInstanceID());
    EXPECT_EQ(106, m_Data->m_Assets[2].GetInstanceID());
}

TEST_F(PreloadDataTest, LoaderListsTheStoredAssetsInOrder)
{
    CreatePersistentManager();
    m_Data->m_Assets.push_back(PPtr<Object>::FromInstanceID(8));
    m_Data->m_Assets.push_back(PPtr<Object>::FromInstanceID(0));
    m_Data->m_Assets.push_back(PPtr<Object>::FromInstanceID(12));
    PersistentManagerLoader loader(GetPersistentManager());
    dynamic_array<InstanceID> out;
    out.push_back(99);
    loader.GetPreloadAssets(m_Data, out);
    ASSERT_EQ(3u, out.size());
    EXPECT_EQ(8, out[0]);
    EXPECT_EQ(0, out[1]);
    EXPECT_EQ(12, out[2]);

    loader.GetPreloadAssets(nullptr, out);
    EXPECT_TRUE(out.empty());
    CleanupPersistentManager();
}
