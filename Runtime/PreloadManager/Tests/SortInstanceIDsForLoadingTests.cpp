#include "Runtime/PreloadManager/PreloadManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"

namespace
{
class SortedThing : public Object
{
    DAVOR_DECLARE_OBJECT_CLASS(SortedThing, Object)
public:
    SortedThing(MemLabelId label, CreationMode mode) : Object(label, mode) {}
};

class MonoScript : public Object
{
    DAVOR_DECLARE_OBJECT_CLASS(MonoScript, Object)
public:
    MonoScript(MemLabelId label, CreationMode mode) : Object(label, mode) {}
};
} // namespace

DAVOR_IMPLEMENT_OBJECT_CLASS(SortedThing, 93100, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS(MonoScript, 93101, kTypeNoFlags)

namespace
{
class SortInstanceIDsForLoadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StaticInitRegistry::InitializeAll();
        ASSERT_TRUE(RegisterCoreModuleClasses());
        ASSERT_TRUE(RegisterObjectClass<SortedThing>("Test"));
        ASSERT_TRUE(RegisterObjectClass<MonoScript>("Test"));
        ASSERT_TRUE(TypeRegistry::InitializeAllTypes());
        CreatePersistentManager();
        m_Dir = ::testing::TempDir() + "sortids_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_";
    }
    void TearDown() override
    {
        CleanupPersistentManager();
        for (const std::string& path : m_Written)
            remove(path.c_str());
        StaticInitRegistry::CleanupAll();
    }

    // Objects (path ID, is script) of one file.
    std::string WriteFile(const char* name, std::vector<std::pair<int64_t, bool>> objects)
    {
        SerializedFileWriter writer(17);
        writer.SetTypeTreesEnabled(false);
        SerializedFileWriter::Type thing;
        thing.classID = 93100;
        writer.AddType(thing);
        SerializedFileWriter::Type script;
        script.classID = 93101;
        writer.AddType(script);
        for (const auto& object : objects)
            writer.AddObject(object.first, object.second ? 1 : 0, "abcd", 4);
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

TEST_F(SortInstanceIDsForLoadingTest, ScriptsFirstThenFileThenLocalIdentifier)
{
    std::string first = WriteFile("first", {{1, false}, {5, true}, {9, false}});
    std::string second = WriteFile("second", {{2, true}, {3, false}});
    PersistentManager& manager = GetPersistentManager();
    InstanceID a1 = manager.GetInstanceIDForPath(first.c_str(), 1);
    InstanceID a5 = manager.GetInstanceIDForPath(first.c_str(), 5);
    InstanceID a9 = manager.GetInstanceIDForPath(first.c_str(), 9);
    InstanceID b2 = manager.GetInstanceIDForPath(second.c_str(), 2);
    InstanceID b3 = manager.GetInstanceIDForPath(second.c_str(), 3);

    const struct
    {
        bool scriptsOnly;
        std::vector<InstanceID> expected;
    } kCases[] = {
        {false, {a5, b2, a1, a9, b3}},
        {true, {a5, b2}},
    };
    for (const auto& c : kCases)
    {
        dynamic_array<InstanceID> ids(kMemTest);
        for (InstanceID id : {b3, a9, b2, a1, a5})
            ids.push_back(id);
        SortInstanceIDsForLoading(ids, c.scriptsOnly);
        EXPECT_EQ(std::vector<InstanceID>(ids.begin(), ids.end()), c.expected) << c.scriptsOnly;
    }
}
} // namespace
