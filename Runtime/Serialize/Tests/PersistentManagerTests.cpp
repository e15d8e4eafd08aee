#include "Runtime/Serialize/PersistentManager.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/Console.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferFunctions/ConvertingReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
class StoredThing : public Object
{
    DAVOR_DECLARE_OBJECT_CLASS(StoredThing, Object)
public:
    StoredThing(MemLabelId label, CreationMode mode) : Object(label, mode) {}
};

class ReadThing : public Object
{
    DAVOR_DECLARE_OBJECT_CLASS(ReadThing, Object)
    DAVOR_DECLARE_OBJECT_TRANSFERS()
public:
    ReadThing(MemLabelId label, CreationMode mode) : Object(label, mode) {}
    void AwakeAfterLoad(AwakeMode mode) override { m_AwakeMode = mode; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Other, "m_Other");
        transfer.Transfer(m_Ref, "m_Ref");
    }

    int32_t m_Value = 0;
    int32_t m_Other = 0;
    PPtr<Object> m_Ref;
    int m_AwakeMode = -1;
};
} // namespace

DAVOR_IMPLEMENT_OBJECT_CLASS(StoredThing, 30310, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(ReadThing, 30311, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(ReadThing)

namespace
{
std::vector<std::string> s_Console;

bool CaptureConsole(int, const char* format, va_list args)
{
    char text[512];
    vsnprintf(text, sizeof(text), format, args);
    s_Console.push_back(text);
    return false;
}

class PersistentManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StaticInitRegistry::InitializeAll();
        ASSERT_TRUE(RegisterCoreModuleClasses());
        ASSERT_TRUE(RegisterObjectClass<StoredThing>("SerializeTests"));
        ASSERT_TRUE(RegisterObjectClass<ReadThing>("SerializeTests"));
        ASSERT_TRUE(TypeRegistry::InitializeAllTypes());
        CreatePersistentManager();
        m_Dir = ::testing::TempDir() + "persistent_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_";
    }
    void TearDown() override
    {
        CleanupPersistentManager();
        for (const std::string& path : m_Written)
            remove(path.c_str());
    }

    // A file of StoredThing objects (and one of a placeholder class) with the given externals.
    std::string WriteFile(const char* name, std::vector<int64_t> pathIDs, std::vector<std::string> externals = {}, int64_t placeholderPathID = 0)
    {
        SerializedFileWriter writer(17);
        writer.SetTypeTreesEnabled(false);
        SerializedFileWriter::Type stored;
        stored.classID = 30310;
        writer.AddType(stored);
        SerializedFileWriter::Type unknown;
        unknown.classID = 93998;
        writer.AddType(unknown);
        for (int64_t pathID : pathIDs)
            writer.AddObject(pathID, 0, "abcd", 4);
        if (placeholderPathID != 0)
            writer.AddObject(placeholderPathID, 1, "abcd", 4);
        for (const std::string& external : externals)
        {
            SerializedFileWriter::External reference;
            reference.path = external.c_str();
            writer.AddExternal(reference);
        }
        dynamic_array<uint8_t> bytes;
        writer.Write(bytes);
        std::string path = m_Dir + name;
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        m_Written.push_back(path);
        return path;
    }

    std::string Save(const char* name, SerializedFileWriter& writer)
    {
        dynamic_array<uint8_t> bytes;
        writer.Write(bytes);
        std::string path = m_Dir + name;
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        m_Written.push_back(path);
        return path;
    }

    std::string m_Dir;
    std::vector<std::string> m_Written;
};
} // namespace

TEST_F(PersistentManagerTest, PathsDifferingInLetterCaseShareOneIndex)
{
    PersistentManager& manager = GetPersistentManager();
    EXPECT_EQ(-1, manager.InsertPathName("library/davor default resources", false));
    EXPECT_EQ(0, manager.GetFileCount());
    int32_t index = manager.InsertPathName("Library/Davor Default Resources", true);
    EXPECT_EQ(0, index);
    EXPECT_EQ(index, manager.InsertPathName("library/davor default resources", false));
    EXPECT_EQ(1, manager.InsertPathName("other", true));
    EXPECT_STREQ("Library/Davor Default Resources", manager.GetPathName(0).c_str());
    EXPECT_STREQ("Library/Davor Default Resources", manager.GetExternalReference(0).pathName.c_str());
    EXPECT_EQ(2, manager.GetFileCount());
}

TEST_F(PersistentManagerTest, InstanceIDsArePositiveEvenAndStable)
{
    Remapper remapper;
    EXPECT_EQ(2, remapper.KeyToInstanceID(GlobalObjectKey{0, 10}));
    EXPECT_EQ(4, remapper.KeyToInstanceID(GlobalObjectKey{0, 11}));
    EXPECT_EQ(2, remapper.KeyToInstanceID(GlobalObjectKey{0, 10}));
    EXPECT_EQ(0, remapper.KeyToInstanceID(GlobalObjectKey{-1, 10}));
    GlobalObjectKey key;
    ASSERT_TRUE(remapper.InstanceIDToKey(4, key));
    EXPECT_EQ((GlobalObjectKey{0, 11}), key);
    EXPECT_FALSE(remapper.InstanceIDToKey(6, key));
    EXPECT_EQ(-1, key.serializedFileIndex);
}

TEST_F(PersistentManagerTest, PreallocatedRangeMapsArithmetically)
{
    Remapper remapper;
    remapper.SetHighestInstanceIDForTests(98);
    ASSERT_TRUE(remapper.PreallocateRange(7, 20));
    EXPECT_EQ(110, remapper.KeyToInstanceID(GlobalObjectKey{7, 5}));
    GlobalObjectKey key;
    ASSERT_TRUE(remapper.InstanceIDToKey(110, key));
    EXPECT_EQ((GlobalObjectKey{7, 5}), key);
    EXPECT_EQ(0u, remapper.GetEntryCount());
    EXPECT_EQ(140, remapper.GetHighestInstanceID());
    remapper.ClearPreallocatedRange();
    EXPECT_FALSE(remapper.InstanceIDToKey(110, key));
    EXPECT_EQ(142, remapper.KeyToInstanceID(GlobalObjectKey{7, 5}));
}

TEST_F(PersistentManagerTest, HugePathIDsAndExhaustedIDsAreRefusedNotFatal)
{
    const char kOverflow[] = "The highest instance ID in the Remapper has overflown. The application will now exit.";
    ErrorRecorder errors;
    Remapper remapper;
    EXPECT_FALSE(remapper.PreallocateRange(3, int64_t(1) << 40));
    EXPECT_FALSE(remapper.HasPreallocatedRange());
    EXPECT_EQ(0u, CountErrors(errors, kOverflow)) << "a large path ID falls back to the table quietly";
    // Without the range the file's objects still get IDs one by one.
    EXPECT_EQ(2, remapper.KeyToInstanceID(GlobalObjectKey{3, int64_t(1) << 40}));

    remapper.SetHighestInstanceIDForTests(2147483646);
    EXPECT_EQ(0, remapper.KeyToInstanceID(GlobalObjectKey{3, 1}));
    EXPECT_EQ(1u, CountErrors(errors, kOverflow));
    EXPECT_EQ(2147483646, remapper.GetHighestInstanceID());
}

TEST_F(PersistentManagerTest, PlayerShutdownEmptiesTheConverterTableForGood)
{
    EXPECT_NE(nullptr, FindStoredTypeConverter("int", "UInt16"));
    GlobalCallbacks::Get().engineShutdown.Invoke();
    EXPECT_EQ(nullptr, FindStoredTypeConverter("int", "UInt16"));
    // A manager made again in the same process does not fill the table again.
    CleanupPersistentManager();
    CreatePersistentManager();
    EXPECT_EQ(nullptr, FindStoredTypeConverter("int", "UInt16"));
}

TEST_F(PersistentManagerTest, OpensFilesOnFirstUseAndMapsTheirExternals)
{
    PersistentManager& manager = GetPersistentManager();
    std::string other = WriteFile("other.assets", {3});
    std::string main = WriteFile("main.assets", {1, 2, int64_t(1) << 40}, {other});
    ErrorRecorder errors;
    EXPECT_EQ(nullptr, manager.GetLoadedFileByPath((m_Dir + "missing.assets").c_str()));
    EXPECT_TRUE(errors.errors.empty());
    EXPECT_FALSE(manager.IsFileLoaded(main.c_str()));
    SerializedFile* file = manager.GetLoadedFileByPath(main.c_str());
    ASSERT_NE(nullptr, file);
    EXPECT_TRUE(manager.IsFileLoaded(main.c_str()));
    int32_t mainIndex = manager.InsertPathName(main.c_str(), false);
    int32_t otherIndex = manager.InsertPathName(other.c_str(), false);
    ASSERT_GE(otherIndex, 0);

    EXPECT_EQ(0, manager.LocalKeyToInstanceID(mainIndex, LocalObjectKey{0, 0}));
    EXPECT_EQ(0, manager.LocalKeyToInstanceID(mainIndex, LocalObjectKey{2, 3}));
    InstanceID own = manager.LocalKeyToInstanceID(mainIndex, LocalObjectKey{0, 2});
    InstanceID foreign = manager.LocalKeyToInstanceID(mainIndex, LocalObjectKey{1, 3});
    EXPECT_EQ(own, manager.GetInstanceIDForPath(main.c_str(), 2));
    EXPECT_EQ(foreign, manager.GetInstanceIDForPath(other.c_str(), 3));
    EXPECT_STREQ(other.c_str(), manager.GetPathOfInstanceID(foreign).c_str());
    EXPECT_EQ(StoredThing::GetTypeStatic(), manager.GetStoredClass(foreign));
    EXPECT_TRUE(manager.IsObjectAvailable(own));
    EXPECT_TRUE(manager.HasStoredObject(manager.GetInstanceIDForPath(main.c_str(), int64_t(1) << 40)));
    EXPECT_FALSE(manager.IsObjectAvailable(manager.GetInstanceIDForPath(main.c_str(), 99)));
    const InstanceID listed[] = {own, foreign, 0, manager.GetInstanceIDForPath(main.c_str(), 99)};
    dynamic_array<const TypeRecord*> classes;
    dynamic_array<GlobalObjectKey> keys;
    manager.GetStoredClasses(listed, 4, classes, &keys);
    ASSERT_EQ(4u, classes.size());
    ASSERT_EQ(4u, keys.size());
    EXPECT_EQ(StoredThing::GetTypeStatic(), classes[0]);
    EXPECT_EQ(StoredThing::GetTypeStatic(), classes[1]);
    EXPECT_EQ(nullptr, classes[2]);
    EXPECT_EQ(nullptr, classes[3]);
    EXPECT_TRUE((GlobalObjectKey{otherIndex, 3}) == keys[1]);
    EXPECT_EQ(-1, keys[2].serializedFileIndex);
    EXPECT_TRUE((GlobalObjectKey{mainIndex, 99}) == keys[3]);

    // References made relative to the main file: its own objects are 0, the other file keeps 1
    // and a file it never referred to becomes a new external.
    std::string third = WriteFile("third.assets", {8});
    manager.SetActiveLocalKeyFile(mainIndex);
    LocalObjectKey local = manager.InstanceIDToLocalKey(foreign);
    EXPECT_EQ(1, local.localSerializedFileIndex);
    EXPECT_EQ(3, local.localIdentifierInFile);
    local = manager.InstanceIDToLocalKey(manager.GetInstanceIDForPath(third.c_str(), 8));
    EXPECT_EQ(2, local.localSerializedFileIndex);
    ASSERT_EQ(2u, file->GetExternalCount());
    EXPECT_STREQ(third.c_str(), file->GetExternal(1).pathName.c_str());
    EXPECT_EQ(0, manager.InstanceIDToLocalKey(0).localSerializedFileIndex);
}

TEST_F(PersistentManagerTest, DestroyedObjectsStayForgottenWhileTheirFileIsLoaded)
{
    PersistentManager& manager = GetPersistentManager();
    std::string path = WriteFile("destroyed.assets", {1, 2, 3}, {}, 4);
    dynamic_array<int64_t> ids;
    manager.ListFileObjects(path.c_str(), ids);
    EXPECT_EQ((std::vector<int64_t>{1, 2, 3}), std::vector<int64_t>(ids.begin(), ids.end())); // the placeholder class is left out

    InstanceID id = manager.GetInstanceIDForPath(path.c_str(), 2);
    manager.ForgetObject(id, 1);
    manager.ListFileObjects(path.c_str(), ids);
    EXPECT_EQ((std::vector<int64_t>{1, 3}), std::vector<int64_t>(ids.begin(), ids.end()));
    EXPECT_EQ(nullptr, manager.GetStoredClass(path.c_str(), 2));
    InstanceID again = manager.GetInstanceIDForPath(path.c_str(), 2);
    EXPECT_NE(id, again);
    EXPECT_FALSE(manager.IsObjectAvailable(again));

    s_Console.clear();
    SetConsolePrintHook(&CaptureConsole);
    manager.UnloadUnusedFiles();
    SetConsolePrintHook(nullptr);
    EXPECT_TRUE(manager.IsFileLoaded(path.c_str()));
    ASSERT_EQ(1u, s_Console.size());
    EXPECT_EQ("Unloading 0 Unused Serialized files (Serialized files now loaded: 1)\n", s_Console[0]);
}

TEST_F(PersistentManagerTest, UnloadingUnusedFilesKeepsStreamsAndCountsBoth)
{
    PersistentManager& manager = GetPersistentManager();
    std::string a = WriteFile("a.assets", {1});
    std::string b = WriteFile("b.assets", {1});
    std::string host = WriteFile("host.assets", {5});
    ASSERT_NE(nullptr, manager.GetLoadedFileByPath(a.c_str()));
    ASSERT_NE(nullptr, manager.GetLoadedFileByPath(b.c_str()));
    ASSERT_TRUE(manager.LoadFileFromStream("archive:/cab/stream", host.c_str(), 0, 0));
    EXPECT_TRUE(manager.IsStreamLoaded("archive:/cab/stream"));
    InstanceID kept = manager.GetInstanceIDForPath(a.c_str(), 1);

    ErrorRecorder errors;
    EXPECT_FALSE(manager.LoadFileFromStream("archive:/cab/stream", host.c_str(), 0, 0));
    EXPECT_EQ(1u, CountErrors(errors, "Tryng to load a stream which is already loaded."));
    EXPECT_FALSE(manager.LoadFileFromStream("archive:/cab/missing", (m_Dir + "nothing").c_str(), 0, 0));

    s_Console.clear();
    SetConsolePrintHook(&CaptureConsole);
    manager.UnloadUnusedFiles();
    SetConsolePrintHook(nullptr);
    ASSERT_EQ(1u, s_Console.size());
    EXPECT_EQ("Unloading 2 Unused Serialized files (Serialized files now loaded: 1)\n", s_Console[0]);
    EXPECT_FALSE(manager.IsFileLoaded(a.c_str()));
    EXPECT_TRUE(manager.IsFileLoaded("archive:/cab/stream"));
    // A later use reopens the file under the same IDs.
    EXPECT_EQ(kept, manager.GetInstanceIDForPath(a.c_str(), 1));
    EXPECT_EQ(StoredThing::GetTypeStatic(), manager.GetStoredClass(kept));

    manager.UnloadFile("archive:/cab/stream", true);
    EXPECT_FALSE(manager.IsStreamLoaded("archive:/cab/stream"));
    EXPECT_FALSE(manager.IsFileLoaded("archive:/cab/stream"));
}

TEST_F(PersistentManagerTest, ForgettingAFileDropsItsIDsOnly)
{
    PersistentManager& manager = GetPersistentManager();
    std::string a = WriteFile("a.assets", {1, 2});
    std::string b = WriteFile("b.assets", {1});
    InstanceID a1 = manager.GetInstanceIDForPath(a.c_str(), 1);
    manager.GetInstanceIDForPath(a.c_str(), 2);
    InstanceID b1 = manager.GetInstanceIDForPath(b.c_str(), 1);
    EXPECT_FALSE(manager.ForgetFileInstanceIDs((m_Dir + "unknown").c_str()));
    EXPECT_TRUE(manager.ForgetFileInstanceIDs(a.c_str()));
    GlobalObjectKey key;
    EXPECT_FALSE(manager.InstanceIDToKey(a1, key));
    EXPECT_TRUE(manager.InstanceIDToKey(b1, key));
    EXPECT_EQ(1u, manager.GetRemapper().GetEntryCount());
}

TEST_F(PersistentManagerTest, RemappedPathsOpenTheirTarget)
{
    PersistentManager& manager = GetPersistentManager();
    std::string real = WriteFile("real.assets", {1});
    manager.SetPathRemap("Resources/Builtin", real.c_str());
    manager.SetPathRemap("resources/builtin", "ignored");
    EXPECT_STREQ(real.c_str(), manager.ResolvePath("RESOURCES/BUILTIN").c_str());
    EXPECT_NE(nullptr, manager.GetLoadedFileByPath("resources/builtin"));
    manager.SetPathRemap("resources/builtin", "");
    // Without a remapping the path is the one the file system resolves.
    EXPECT_STREQ(GetFileSystem().ResolvePath("resources/builtin").c_str(), manager.ResolvePath("resources/builtin").c_str());
    EXPECT_STREQ(real.c_str(), manager.ResolvePath(real.c_str()).c_str());
}

TEST_F(PersistentManagerTest, CorruptFilesLeaveTheSlotClosedWithTheirResult)
{
    PersistentManager& manager = GetPersistentManager();
    std::string path = m_Dir + "corrupt.assets";
    FILE* f = fopen(path.c_str(), "wb");
    const uint8_t zeros[28] = {};
    fwrite(zeros, 1, sizeof(zeros), f);
    fclose(f);
    m_Written.push_back(path);
    ErrorRecorder errors;
    EXPECT_EQ(nullptr, manager.GetLoadedFileByPath(path.c_str()));
    EXPECT_EQ(1u, CountErrors(errors, "Unknown error occurred while loading '" + path + "'."));
    EXPECT_EQ(nullptr, manager.GetStoredClass(path.c_str(), 1));
}

TEST_F(PersistentManagerTest, ReadsStoredObjectsIntoLiveOnes)
{
    PersistentManager& manager = GetPersistentManager();
    SerializedFileWriter writer(17);
    for (int i = 1; i <= 3; ++i)
    {
        ReadThing* source = static_cast<ReadThing*>(Object::CreateByType(Object::GetTypeStatic(), ReadThing::GetTypeStatic()));
        ASSERT_NE(nullptr, source);
        source->m_Value = 40 + i;
        source->m_Other = -i;
        writer.AddObject(i, *source);
        Object::DeleteRegisteredObject(source);
    }
    std::string path = Save("read.assets", writer);

    InstanceID id = manager.GetInstanceIDForPath(path.c_str(), 2);
    ReadThing* read = static_cast<ReadThing*>(manager.ReadObject(id));
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(id, read->GetInstanceID());
    EXPECT_EQ(42, read->m_Value);
    EXPECT_EQ(-2, read->m_Other);
    EXPECT_TRUE(read->IsPersistent());
    EXPECT_EQ(kAwakeLoadedFromFile, read->m_AwakeMode);
    EXPECT_EQ(read, manager.ReadObject(id));
    EXPECT_EQ(nullptr, manager.ReadObject(manager.GetInstanceIDForPath(path.c_str(), 9)));
    EXPECT_EQ(nullptr, manager.ReadObject(0));

    ASSERT_TRUE(manager.LoadRemainingObjects(path.c_str()));
    ReadThing* first = static_cast<ReadThing*>(Object::FindRegisteredObject(manager.GetInstanceIDForPath(path.c_str(), 1)));
    ReadThing* third = static_cast<ReadThing*>(Object::FindRegisteredObject(manager.GetInstanceIDForPath(path.c_str(), 3)));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, third);
    EXPECT_EQ(41, first->m_Value);
    EXPECT_EQ(43, third->m_Value);
    EXPECT_FALSE(manager.LoadRemainingObjects((m_Dir + "absent.assets").c_str()));

    std::set<InstanceID> loaded;
    manager.CollectLoadedInstanceIDs(path.c_str(), loaded);
    EXPECT_EQ(3u, loaded.size());
}

TEST_F(PersistentManagerTest, SceneLoadWithAHugePathIDFallsBackToTheTable)
{
    PersistentManager& manager = GetPersistentManager();
    SerializedFileWriter writer(17);
    const int64_t pathIDs[] = {1, int64_t(1) << 40};
    for (int64_t pathID : pathIDs)
    {
        ReadThing* source = static_cast<ReadThing*>(Object::CreateByType(Object::GetTypeStatic(), ReadThing::GetTypeStatic()));
        ASSERT_NE(nullptr, source);
        source->m_Value = pathID == 1 ? 10 : 20;
        writer.AddObject(pathID, *source);
        Object::DeleteRegisteredObject(source);
    }
    std::string path = Save("huge.assets", writer);

    ErrorRecorder errors;
    dynamic_array<InstanceID> ids;
    ASSERT_FALSE(manager.LoadFileCompletely(path.c_str(), nullptr, &ids, kLoadFileSceneRange, nullptr));
    ASSERT_EQ(2u, ids.size());
    EXPECT_GT(ids[0], 0);
    EXPECT_GT(ids[1], 0);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_FALSE(manager.GetRemapper().HasPreallocatedRange());
    EXPECT_TRUE(errors.errors.empty());
    manager.IntegratePending();
    ReadThing* far = static_cast<ReadThing*>(Object::FindRegisteredObject(ids[1]));
    ASSERT_NE(nullptr, far);
    EXPECT_EQ(20, far->m_Value);
}

TEST_F(PersistentManagerTest, OtherLayoutsAndByteOrdersReadThroughTheStoredTree)
{
    // Stored with the members in the other order, big-endian, plus a member the class lacks.
    TypeTree tree;
    TypeTreeIterator root = tree.Root();
    tree.SetTypeName(root, "ReadThing");
    tree.SetMemberName(root, "Base");
    tree.GetNode(root).m_ByteSize = 12;
    const char* names[] = {"m_Other", "m_Gone", "m_Value"};
    for (const char* name : names)
    {
        TypeTreeIterator child = tree.AddChild(root);
        tree.SetTypeName(child, "int");
        tree.SetMemberName(child, name);
        tree.GetNode(child).m_ByteSize = 4;
        tree.GetNode(child).m_Level = 1;
    }
    SerializedFileWriter writer(17, true);
    SerializedFileWriter::Type type;
    type.classID = 30311;
    type.tree = &tree;
    writer.AddType(type);
    const uint8_t data[] = {0xFF, 0xFF, 0xFF, 0xF9, 0, 0, 0, 1, 0, 0, 1, 0};
    writer.AddObject(1, 0, data, sizeof(data));
    std::string path = Save("converted.assets", writer);

    PersistentManagerLoader loader(GetPersistentManager());
    ReadThing* read = static_cast<ReadThing*>(loader.LoadObject(path.c_str(), 1));
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(256, read->m_Value);
    EXPECT_EQ(-7, read->m_Other);
    EXPECT_EQ(1, GetPersistentManager().GetLoadedFileByPath(path.c_str())->GetTypes()[0].m_EqualState);
}

TEST_F(PersistentManagerTest, StoredReferencesBecomeInstanceIDsOfTheirFiles)
{
    PersistentManager& manager = GetPersistentManager();
    std::string other = WriteFile("other.assets", {3});
    ReadThing* live = static_cast<ReadThing*>(Object::CreateByType(Object::GetTypeStatic(), ReadThing::GetTypeStatic()));
    ASSERT_NE(nullptr, live);
    TypeTree tree;
    BuildObjectTypeTree(*live, tree, kReadWriteFromSerializedFile);
    Object::DeleteRegisteredObject(live);

    SerializedFileWriter writer(17);
    SerializedFileWriter::Type type;
    type.classID = 30311;
    type.tree = &tree;
    writer.AddType(type);
    ByteBuilder foreign, own, dangling;
    foreign.Put<int32_t>(1).Put<int32_t>(0).Put<int32_t>(1).Put<int64_t>(3);
    own.Put<int32_t>(2).Put<int32_t>(0).Put<int32_t>(0).Put<int64_t>(1);
    dangling.Put<int32_t>(3).Put<int32_t>(0).Put<int32_t>(5).Put<int64_t>(1);
    writer.AddObject(1, 0, foreign.bytes.data(), foreign.bytes.size());
    writer.AddObject(2, 0, own.bytes.data(), own.bytes.size());
    writer.AddObject(3, 0, dangling.bytes.data(), dangling.bytes.size());
    SerializedFileWriter::External external;
    external.path = other.c_str();
    writer.AddExternal(external);
    std::string path = Save("refs.assets", writer);

    ReadThing* a = static_cast<ReadThing*>(manager.ReadObject(manager.GetInstanceIDForPath(path.c_str(), 1)));
    ReadThing* b = static_cast<ReadThing*>(manager.ReadObject(manager.GetInstanceIDForPath(path.c_str(), 2)));
    ReadThing* c = static_cast<ReadThing*>(manager.ReadObject(manager.GetInstanceIDForPath(path.c_str(), 3)));
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    EXPECT_EQ(0, manager.GetLoadedFileByPath(path.c_str())->GetTypes()[0].m_EqualState);
    EXPECT_EQ(manager.GetInstanceIDForPath(other.c_str(), 3), a->m_Ref.GetInstanceID());
    EXPECT_EQ(a->GetInstanceID(), b->m_Ref.GetInstanceID());
    EXPECT_EQ(0, c->m_Ref.GetInstanceID());
    EXPECT_EQ(-1, manager.GetReadingFileIndex());
}

TEST_F(PersistentManagerTest, BuiltinResourcesSkipTheVersionCheckAndOpenTheirCompanions)
{
    PersistentManager& manager = GetPersistentManager();
    SerializedFileWriter writer(17);
    writer.SetTypeTreesEnabled(false);
    writer.SetEngineVersion("1.0.0");
    SerializedFileWriter::Type type;
    type.classID = 30310;
    writer.AddType(type);
    writer.AddObject(1, 0, "abcd", 4);
    std::string path = Save("builtin.assets", writer);
    std::string companion = path + ".res";
    FILE* f = fopen(companion.c_str(), "wb");
    fwrite("resource", 1, 8, f);
    fclose(f);
    m_Written.push_back(companion);

    // Under its own name the file fails the version check; as the default resources it opens.
    ErrorRecorder errors;
    EXPECT_EQ(nullptr, manager.GetLoadedFileByPath(path.c_str()));
    EXPECT_EQ(1u, CountErrors(errors, "Invalid serialized file version. File: \"" + path + "\". Expected version: 2018.4.15v1. Actual version: 1.0.0."));
    manager.SetPathRemap("Library/Davor Default Resources", path.c_str());
    SerializedFile* file = manager.GetLoadedFileByPath("library/davor default resources");
    ASSERT_NE(nullptr, file);
    EXPECT_NE(0u, file->GetOptions() & kSerializedFileSkipVersionCheck);
    EXPECT_EQ(nullptr, file->GetResourceImage(0));
    ASSERT_NE(nullptr, file->GetResourceImage(1));
    EXPECT_EQ(8u, file->GetResourceImage(1)->GetSize());
    EXPECT_EQ(0, memcmp(file->GetResourceImage(1)->GetData(), "resource", 8));
}
