#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/ResourceManagerBindings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializationUtility.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Serialize/ObjectTransfers.h"

namespace
{
std::vector<InstanceID> s_Loaded;

#define BUILTIN_TEST_CLASS(Name, Base)                                   \
    class Name : public Base                                             \
    {                                                                    \
        DAVOR_DECLARE_OBJECT_CLASS(Name, Base)                           \
    public:                                                              \
        Name(MemLabelId label, CreationMode mode) : Base(label, mode) {} \
        void AwakeAfterLoad(AwakeMode) override { s_Loaded.push_back(GetInstanceID()); } \
    };

BUILTIN_TEST_CLASS(Texture, NamedObject)
BUILTIN_TEST_CLASS(Texture2D, Texture)
BUILTIN_TEST_CLASS(Material, NamedObject)
BUILTIN_TEST_CLASS(Font, NamedObject)
BUILTIN_TEST_CLASS(Mesh, NamedObject)
BUILTIN_TEST_CLASS(MonoScript, NamedObject)

DAVOR_IMPLEMENT_OBJECT_CLASS(Texture, 95100, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(Texture2D, 95101, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(Material, 95102, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(Font, 95103, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(Mesh, 95104, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(MonoScript, 95105, kTypeNoFlags)

std::vector<std::string> s_Errors;
void RecordErrors(void*, const LogEntry& entry, LogType type, bool)
{
    if (type == kLogTypeError)
        s_Errors.push_back(entry.message);
}

class ResourceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StaticInitRegistry::InitializeAll();
        ASSERT_TRUE(RegisterCoreModuleClasses());
        ASSERT_TRUE(RegisterObjectClass<Texture>("Test"));
        ASSERT_TRUE(RegisterObjectClass<Texture2D>("Test"));
        ASSERT_TRUE(RegisterObjectClass<Material>("Test"));
        ASSERT_TRUE(RegisterObjectClass<Font>("Test"));
        ASSERT_TRUE(RegisterObjectClass<Mesh>("Test"));
        ASSERT_TRUE(RegisterObjectClass<MonoScript>("Test"));
        ASSERT_TRUE(TypeRegistry::InitializeAllTypes());
        CreatePersistentManager();
        char pattern[] = "/tmp/davor-resources-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Dir = pattern;
        RegisterLogCallback(&RecordErrors, nullptr);
    }
    void TearDown() override
    {
        UnregisterLogCallback(&RecordErrors, nullptr);
        CleanupPersistentManager();
        for (const std::string& path : m_Written)
            std::remove(path.c_str());
        rmdir(m_Dir.c_str());
    }

    // A file holding one object of each (path ID, class ID) pair, without stored layouts.
    std::string Write(const char* name, const std::vector<std::pair<int64_t, int32_t>>& objects)
    {
        SerializedFileWriter writer(17);
        writer.SetTypeTreesEnabled(false);
        std::vector<int32_t> classes;
        for (const auto& object : objects)
        {
            uint32_t index = 0;
            while (index < classes.size() && classes[index] != object.second)
                ++index;
            if (index == classes.size())
            {
                SerializedFileWriter::Type type;
                type.classID = object.second;
                writer.AddType(type);
                classes.push_back(object.second);
            }
            writer.AddObject(object.first, index, "", 0);
        }
        dynamic_array<uint8_t> bytes;
        writer.Write(bytes);
        std::string path = m_Dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        m_Written.push_back(path);
        return path;
    }

    std::string m_Dir;
    std::vector<std::string> m_Written;
};

InstanceID IDOf(const char* path, int64_t pathID)
{
    return GetPersistentManager().GetInstanceIDForPath(path, pathID);
}

ResourceManager* NewResourceManager()
{
    return static_cast<ResourceManager*>(Object::CreateByType(ResourceManager::GetTypeStatic(), ResourceManager::GetTypeStatic()));
}
} // namespace

TEST_F(ResourceManagerTest, BuiltinResourcesAreFoundByNameAndExactClass)
{
    const std::string file = Write("default resources", {{10001, 95101}, {10100, 95102}, {10102, 95103}, {10103, 95101}});
    GetPersistentManager().SetPathRemap("library/davor default resources", file.c_str());
    BuiltinResourceManager manager(kMemResource);

    // Before the table is filled only two names may be asked for, silently.
    EXPECT_EQ(manager.GetResource(Texture2D::GetTypeStatic(), "Arial.ttf"), nullptr);
    EXPECT_TRUE(s_Errors.empty());

    manager.InitializeResources();
    EXPECT_EQ(manager.GetResourcePath(), "Library/davor default resources");
    Object* font = manager.GetResource(Font::GetTypeStatic(), "Arial.ttf");
    Object* material = manager.GetResource(Material::GetTypeStatic(), "Arial.ttf");
    Object* texture = manager.GetResource(Texture2D::GetTypeStatic(), "Arial.ttf");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(material, nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(font, material);
    EXPECT_NE(font, texture);
    EXPECT_EQ(manager.GetResource(Font::GetTypeStatic(), "Arial.ttf"), font);
    EXPECT_TRUE(s_Errors.empty());

    // Classes match exactly, not by derivation; a missing entry and an unknown name fail alike.
    EXPECT_EQ(manager.GetResource(Mesh::GetTypeStatic(), "Arial.ttf"), nullptr);
    EXPECT_EQ(manager.GetResource(Texture::GetTypeStatic(), "Soft.psd"), nullptr);
    EXPECT_NE(manager.GetResource(Texture2D::GetTypeStatic(), "Soft.psd"), nullptr);
    EXPECT_EQ(manager.GetResource(Mesh::GetTypeStatic(), "Cube.fbx"), nullptr); // listed, not in the file
    EXPECT_EQ(s_Errors, (std::vector<std::string>{"The resource Arial.ttf could not be loaded from the resource file!",
                                                  "The resource Soft.psd could not be loaded from the resource file!",
                                                  "The resource Cube.fbx could not be loaded from the resource file!"}));

    EXPECT_EQ(manager.FindInstanceID(Font::GetTypeStatic(), "Arial.ttf"), IDOf("library/davor default resources", 10102));
    EXPECT_EQ(manager.FindInstanceID(Font::GetTypeStatic(), "Nothing"), kInstanceIDNone);

    // A released resource is destroyed and loads again on the next request.
    const InstanceID fontID = font->GetInstanceID();
    manager.ReleaseResource(Font::GetTypeStatic(), "Arial.ttf");
    EXPECT_EQ(Object::FindRegisteredObject(fontID), nullptr);
    Object* again = manager.GetResource(Font::GetTypeStatic(), "Arial.ttf");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetInstanceID(), fontID);

    manager.UnloadAll();
    EXPECT_EQ(Object::FindRegisteredObject(fontID), nullptr);
    EXPECT_TRUE(manager.GetResources().empty());
}

TEST_F(ResourceManagerTest, TableIsSortedByNameThenClassWithEveryListedAsset)
{
    BuiltinResourceManager manager(kMemResource);
    manager.InitializeResources();
    const auto& resources = manager.GetResources();
    EXPECT_EQ(resources.size(), 62u);
    for (size_t i = 1; i < resources.size(); ++i)
    {
        const int byName = std::strcmp(resources[i - 1].name, resources[i].name);
        EXPECT_TRUE(byName < 0 || (byName == 0 && (resources[i - 1].type == nullptr ? -1 : resources[i - 1].type->GetClassID()) <
                                                      (resources[i].type == nullptr ? -1 : resources[i].type->GetClassID())))
            << resources[i].name;
    }
}

TEST_F(ResourceManagerTest, ContainerLookupIgnoresCaseAndKeepsEqualPathsInReadOrder)
{
    ResourceManager* source = NewResourceManager();
    ASSERT_NE(source, nullptr);
    const InstanceID a = IDOf("x.assets", 1), b = IDOf("x.assets", 2), c = IDOf("x.assets", 3);
    // Written in stream order: "ui/ball", "bats", "ui/ball".
    ResourceContainer& written = source->GetContainer();
    ResourceContainerEntry entry;
    entry.first = "ui/ball";
    entry.second = PPtr<Object>::FromInstanceID(a);
    written.entries.push_back(entry);
    entry.first = "bats";
    entry.second = PPtr<Object>::FromInstanceID(b);
    written.entries.push_back(entry);
    entry.first = "ui/ball";
    entry.second = PPtr<Object>::FromInstanceID(c);
    written.entries.push_back(entry);

    dynamic_array<uint8_t> bytes;
    SerializeObjectToBytes(*source, bytes, 0);
    ResourceManager* read = NewResourceManager();
    DeserializeObjectFromBytes(*read, bytes, 0);

    ResourceManager::Range all = read->GetAll();
    ASSERT_EQ(all.second - all.first, 3);
    EXPECT_EQ(all.first[0].first, "bats");
    ResourceManager::Range balls = read->GetPathRange("UI/Ball");
    ASSERT_EQ(balls.second - balls.first, 2);
    EXPECT_EQ(balls.first[0].second.GetInstanceID(), a);
    EXPECT_EQ(balls.first[1].second.GetInstanceID(), c);
    ResourceManager::Range lower = read->GetPathRange("ui/ball");
    EXPECT_EQ(lower.first, balls.first);
    EXPECT_EQ(lower.second, balls.second);
    ResourceManager::Range none = read->GetPathRange("ui");
    EXPECT_EQ(none.first, none.second);
    Object::DeleteRegisteredObject(source);
    Object::DeleteRegisteredObject(read);
}

TEST_F(ResourceManagerTest, StoredFormIsTheContainerThenTheDependencies)
{
    ResourceManager* manager = NewResourceManager();
    manager->GetContainer().Insert(core::string("ab"), PPtr<Object>::FromInstanceID(6));
    ResourceManager_Dependency record;
    record.m_Object = PPtr<Object>::FromInstanceID(6);
    record.m_Dependencies.push_back(PPtr<Object>::FromInstanceID(8));
    manager->GetDependentAssets().push_back(record);

    dynamic_array<uint8_t> bytes;
    SerializeObjectToBytes(*manager, bytes, 0);
    const std::vector<uint8_t> expected = {
        1, 0, 0, 0,                                      // one path
        2, 0, 0, 0, 'a', 'b', 0, 0,                      // "ab", padded
        6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,              // its asset
        1, 0, 0, 0,                                      // one dependency record
        6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,              // m_Object
        1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; // m_Dependencies
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);

    TypeTree tree;
    BuildObjectTypeTree(*manager, tree, 0);
    TypeTreeIterator container = tree.Root().FindChildByPath("m_Container");
    EXPECT_STREQ(container.TypeName(), "map");
    TypeTreeIterator pair = container.FindChildByPath("Array").FindChildByPath("data");
    ASSERT_FALSE(pair.IsNull());
    EXPECT_STREQ(pair.TypeName(), "pair");
    EXPECT_STREQ(pair.FindChildByPath("first").TypeName(), "string");
    EXPECT_STREQ(pair.FindChildByPath("second").TypeName(), "PPtr<Object>");
    TypeTreeIterator dependencies = tree.Root().FindChildByPath("m_DependentAssets");
    EXPECT_STREQ(dependencies.TypeName(), "vector");
    TypeTreeIterator dependency = dependencies.FindChildByPath("Array").FindChildByPath("data");
    ASSERT_FALSE(dependency.IsNull());
    EXPECT_STREQ(dependency.TypeName(), "ResourceManager_Dependency");
    EXPECT_STREQ(dependency.FindChildByPath("m_Object").TypeName(), "PPtr<Object>");
    EXPECT_STREQ(dependency.FindChildByPath("m_Dependencies").TypeName(), "vector");
    EXPECT_EQ(container.NextSibling(), dependencies);
    Object::DeleteRegisteredObject(manager);
}

TEST_F(ResourceManagerTest, DependenciesAreSortedAfterReadingAndCollectedOnceThroughCycles)
{
    ResourceManager* source = NewResourceManager();
    auto add = [source](InstanceID object, std::vector<InstanceID> dependencies) {
        ResourceManager_Dependency record;
        record.m_Object = PPtr<Object>::FromInstanceID(object);
        for (InstanceID d : dependencies)
            record.m_Dependencies.push_back(PPtr<Object>::FromInstanceID(d));
        source->GetDependentAssets().push_back(record);
    };
    // 10 -> 8 -> 6 -> 10 (a cycle), 10 -> 4.
    add(10, {8, 4});
    add(6, {10});
    add(8, {6});
    dynamic_array<uint8_t> bytes;
    SerializeObjectToBytes(*source, bytes, 0);
    ResourceManager* read = NewResourceManager();
    DeserializeObjectFromBytes(*read, bytes, 0);
    ASSERT_EQ(read->GetDependentAssets().size(), 3u);
    EXPECT_EQ(read->GetDependentAssets()[0].m_Object.GetInstanceID(), 6);
    EXPECT_EQ(read->GetDependentAssets()[2].m_Object.GetInstanceID(), 10);

    dynamic_array<InstanceID> ids;
    read->CollectDependencies(10, ids);
    EXPECT_EQ(std::vector<InstanceID>(ids.begin(), ids.end()), (std::vector<InstanceID>{10, 8, 6, 4}));
    Object::DeleteRegisteredObject(source);
    Object::DeleteRegisteredObject(read);
}

TEST_F(ResourceManagerTest, PreloadLoadsScriptDependenciesBeforeOthers)
{
    // The resource 1 needs 2 (a texture), which needs 3 (a script).
    const std::string file = Write("res.assets", {{1, 95101}, {2, 95101}, {3, 95105}});
    const InstanceID resource = IDOf(file.c_str(), 1), texture = IDOf(file.c_str(), 2), script = IDOf(file.c_str(), 3);
    ResourceManager* manager = NewResourceManager();
    ResourceManager_Dependency first;
    first.m_Object = PPtr<Object>::FromInstanceID(resource);
    first.m_Dependencies.push_back(PPtr<Object>::FromInstanceID(texture));
    ResourceManager_Dependency second;
    second.m_Object = PPtr<Object>::FromInstanceID(texture);
    second.m_Dependencies.push_back(PPtr<Object>::FromInstanceID(script));
    manager->GetDependentAssets().push_back(first);
    manager->GetDependentAssets().push_back(second);
    manager->SortDependentAssets();

    s_Loaded.clear();
    manager->PreloadDependencies(resource);
    EXPECT_EQ(s_Loaded, (std::vector<InstanceID>{script, texture}));
    EXPECT_EQ(Object::FindRegisteredObject(resource), nullptr);
    Object::DeleteRegisteredObject(manager);
}

TEST_F(ResourceManagerTest, ReferenceCountsDropTheirEntryAtZero)
{
    AssetReferenceStorage& storage = GetAssetReferenceStorage();
    storage.Acquire(12);
    storage.Acquire(12);
    storage.Acquire(12);
    storage.Acquire(14);
    storage.Release(12);
    EXPECT_EQ(storage.GetCount(12), 2u);
    storage.Release(0);
    storage.Release(99);
    storage.Release(14);
    EXPECT_EQ(storage.GetCount(14), 0u);
    std::vector<InstanceID> counted;
    storage.ForEach([&counted](InstanceID id) { counted.push_back(id); });
    EXPECT_EQ(counted, (std::vector<InstanceID>{12}));
}

TEST(ResourcePathTest, LowersOnlyAsciiCapitals)
{
    core::string text("AbZ-\xC3\x89t\xC3\xA9/Q");
    ToLowerInPlace(text);
    EXPECT_EQ(text, "abz-\xC3\x89t\xC3\xA9/q");
}

TEST_F(ResourceManagerTest, ScriptLookupOfABuiltinResourceRefusesAnEmptyPath)
{
    ScriptRuntime::EnsureInitialized();
    std::string raised;
    try
    {
        ResourcesBindings::GetBuiltinResource(nullptr, ScriptingStringNew(""));
    }
    catch (const ScriptRuntime::ManagedException& exception)
    {
        raised = std::string(exception.GetException()->GetClass()->name) + ": " +
                 ScriptRuntime::GetExceptionMessage(exception.GetException()).c_str();
    }
    EXPECT_EQ(raised, "ArgumentException: Invalid path");

    // Without a script type behind a native class nothing matches: the error line and null.
    GetBuiltinResourceManager().InitializeResources();
    EXPECT_EQ(ResourcesBindings::GetBuiltinResource(nullptr, ScriptingStringNew("Arial.ttf")), nullptr);
    EXPECT_EQ(s_Errors, (std::vector<std::string>{"The resource Arial.ttf could not be loaded from the resource file!"}));
}
