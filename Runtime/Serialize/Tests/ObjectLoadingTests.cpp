#include "Runtime/Serialize/PersistentManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
class LoadedThing : public Object
{
    DAVOR_DECLARE_OBJECT_CLASS(LoadedThing, Object)
    DAVOR_DECLARE_OBJECT_TRANSFERS()
public:
    LoadedThing(MemLabelId label, CreationMode mode) : Object(label, mode) {}

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
    }

    int32_t m_Value = 0;
};
} // namespace

DAVOR_IMPLEMENT_OBJECT_CLASS(LoadedThing, 94300, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(LoadedThing)

namespace
{
const char* const kMismatch8 = "Mismatched serialization in the builtin class 'LoadedThing'. (Read 4 bytes but expected 8 bytes)";

class ObjectLoadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StaticInitRegistry::InitializeAll();
        ASSERT_TRUE(RegisterCoreModuleClasses());
        ASSERT_TRUE(RegisterObjectClass<LoadedThing>("SerializeTests"));
        ASSERT_TRUE(TypeRegistry::InitializeAllTypes());
        CreatePersistentManager();
        m_Dir = ::testing::TempDir() + "loading_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_";
    }
    void TearDown() override
    {
        CleanupPersistentManager();
        for (const std::string& path : m_Written)
            remove(path.c_str());
    }

    // One LoadedThing at path ID 1 stored as the given bytes; the tree, when given, is stored.
    std::string Save(bool bigEndian, const TypeTree* tree, const std::vector<uint8_t>& data)
    {
        SerializedFileWriter writer(17, bigEndian);
        writer.SetTypeTreesEnabled(tree != nullptr);
        SerializedFileWriter::Type type;
        type.classID = 94300;
        type.tree = tree;
        writer.AddType(type);
        writer.AddObject(1, 0, data.data(), data.size());
        dynamic_array<uint8_t> bytes;
        writer.Write(bytes);
        std::string path = m_Dir + std::to_string(m_Written.size()) + ".assets";
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        m_Written.push_back(path);
        return path;
    }

    LoadedThing* Load(const std::string& path)
    {
        PersistentManager& manager = GetPersistentManager();
        return static_cast<LoadedThing*>(manager.ReadObject(manager.GetInstanceIDForPath(path.c_str(), 1)));
    }

    std::string m_Dir;
    std::vector<std::string> m_Written;
};

void BuildLiveTree(TypeTree& tree)
{
    LoadedThing* live = static_cast<LoadedThing*>(Object::CreateByType(Object::GetTypeStatic(), LoadedThing::GetTypeStatic()));
    BuildObjectTypeTree(*live, tree, kReadWriteFromSerializedFile);
    Object::DeleteRegisteredObject(live);
}
} // namespace

TEST_F(ObjectLoadingTest, BigEndianFileWithoutTypeTreesFailsTheObjectWithAnError)
{
    std::string path = Save(true, nullptr, {0, 0, 0, 7});
    ErrorRecorder errors;
    EXPECT_EQ(nullptr, Load(path));
    ASSERT_EQ(1u, errors.errors.size());
    EXPECT_NE(std::string::npos, errors.errors[0].find("big-endian and has no type trees"));
}

TEST_F(ObjectLoadingTest, ReadPathAndLayoutMessagePerStoredForm)
{
    struct Case
    {
        const char* name;
        bool bigEndian;
        bool withTree;
        std::vector<uint8_t> data;
        int32_t value;
        const char* error; // null: none
    };
    const Case cases[] = {
        {"little-endian binary read", false, true, {7, 0, 0, 0}, 7, nullptr},
        {"big-endian through its tree", true, true, {0, 0, 0, 7}, 7, nullptr},
        {"binary read of fewer bytes than stored", false, false, {7, 0, 0, 0, 1, 1, 1, 1}, 7, kMismatch8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TypeTree tree;
        BuildLiveTree(tree);
        std::string path = Save(c.bigEndian, c.withTree ? &tree : nullptr, c.data);
        ErrorRecorder errors;
        LoadedThing* thing = Load(path);
        ASSERT_NE(nullptr, thing);
        EXPECT_EQ(c.value, thing->m_Value);
        if (c.error == nullptr)
            EXPECT_TRUE(errors.errors.empty());
        else
            EXPECT_EQ(1u, CountErrors(errors, c.error));
    }
}

TEST_F(ObjectLoadingTest, ConvertingReadOfAnOlderLongerLayoutReportsNothing)
{
    // The stored layout has a member the class no longer has: fewer bytes are read than stored.
    TypeTree tree;
    tree.SetTypeName(tree.Root(), "LoadedThing");
    tree.SetMemberName(tree.Root(), "Base");
    tree.GetNode(tree.Root()).m_ByteSize = 8;
    for (const char* name : {"m_Value", "m_Removed"})
    {
        TypeTreeIterator child = tree.AddChild(tree.Root());
        tree.SetTypeName(child, "int");
        tree.SetMemberName(child, name);
        tree.GetNode(child).m_ByteSize = 4;
        tree.GetNode(child).m_Level = 1;
    }
    std::string path = Save(false, &tree, {5, 0, 0, 0, 9, 9, 9, 9});
    ErrorRecorder errors;
    LoadedThing* thing = Load(path);
    ASSERT_NE(nullptr, thing);
    EXPECT_EQ(5, thing->m_Value);
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(ObjectLoadingTest, ReloadReadsTheStoredBytesIntoTheSameObject)
{
    std::string path = Save(false, nullptr, {7, 0, 0, 0});
    LoadedThing* thing = Load(path);
    ASSERT_NE(nullptr, thing);
    thing->m_Value = 99;
    ErrorRecorder errors;
    EXPECT_TRUE(GetPersistentManager().ReloadObject(*thing));
    EXPECT_EQ(7, thing->m_Value);
    EXPECT_EQ(thing, Object::FindRegisteredObject(thing->GetInstanceID()));
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(ObjectLoadingTest, ReloadOfAnObjectThatIsNotStoredOrWhoseRowIsGoneFails)
{
    LoadedThing* runtime = static_cast<LoadedThing*>(Object::CreateByType(Object::GetTypeStatic(), LoadedThing::GetTypeStatic()));
    ASSERT_NE(nullptr, runtime);
    ErrorRecorder errors;
    EXPECT_FALSE(GetPersistentManager().ReloadObject(*runtime));
    EXPECT_EQ(1u, CountErrors(errors, "Trying to reload asset from disk that is not stored on disk"));

    std::string path = Save(false, nullptr, {7, 0, 0, 0});
    LoadedThing* thing = Load(path);
    ASSERT_NE(nullptr, thing);
    thing->m_Value = 99;
    // Path ID 2 maps to an instance ID but the file has no row for it.
    InstanceID missing = GetPersistentManager().GetInstanceIDForPath(path.c_str(), 2);
    LoadedThing* stray = static_cast<LoadedThing*>(Object::CreateByType(Object::GetTypeStatic(), LoadedThing::GetTypeStatic(), missing));
    ASSERT_NE(nullptr, stray);
    EXPECT_FALSE(GetPersistentManager().ReloadObject(*stray));
    EXPECT_EQ(1u, CountErrors(errors, "Trying to reload asset but can't find object on disk"));
    EXPECT_EQ(99, thing->m_Value);
}

TEST_F(ObjectLoadingTest, StoredClassThisBuildLacksIsReportedAndGivesNull)
{
    SerializedFileWriter writer(17);
    writer.SetTypeTreesEnabled(false);
    SerializedFileWriter::Type type;
    type.classID = 94399; // registered by no one
    writer.AddType(type);
    writer.AddObject(1, 0, "abcd", 4);
    dynamic_array<uint8_t> bytes;
    writer.Write(bytes);
    std::string path = m_Dir + "stripped.assets";
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    m_Written.push_back(path);

    ErrorRecorder errors;
    EXPECT_EQ(nullptr, Load(path));
    EXPECT_EQ(1u, CountErrors(errors, "Could not produce class with ID 94399.\nThis could be caused by a class being stripped from the build even "
                                      "though it is needed. Try disabling 'Strip Engine Code' in Player Settings."));
}
