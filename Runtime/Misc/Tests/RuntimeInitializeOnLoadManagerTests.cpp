#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/Scripting/ScriptingStaticCalls.h"

namespace
{
// A script runtime that knows a few classes and methods and records the calls.
std::vector<std::string> s_Classes;                           // "assembly|namespace|class"
std::vector<std::pair<size_t, std::string>> s_Methods;        // (class, method)
std::vector<std::string> s_Calls;                             // "class.method"
RuntimeInitializeOnLoadManager* s_Manager = nullptr;

ScriptingClassPtr FindClass(const char* assembly, const char* ns, const char* name)
{
    const std::string key = std::string(assembly) + "|" + ns + "|" + name;
    for (size_t i = 0; i < s_Classes.size(); ++i)
        if (s_Classes[i] == key)
            return reinterpret_cast<ScriptingClassPtr>(i + 1);
    return nullptr;
}

ScriptingMethodPtr FindMethod(ScriptingClassPtr klass, const char* name, int argumentCount)
{
    EXPECT_EQ(argumentCount, -1);
    const size_t classIndex = reinterpret_cast<uintptr_t>(klass) - 1;
    for (size_t i = 0; i < s_Methods.size(); ++i)
        if (s_Methods[i].first == classIndex && s_Methods[i].second == name)
            return reinterpret_cast<ScriptingMethodPtr>(i + 1);
    return nullptr;
}

void Invoke(ScriptingMethodPtr method)
{
    const auto& entry = s_Methods[reinterpret_cast<uintptr_t>(method) - 1];
    const std::string& klass = s_Classes[entry.first];
    s_Calls.push_back(klass.substr(klass.rfind('|') + 1) + "." + entry.second);
    // A method that rewrites the table must not change the run in progress.
    if (entry.second == "Rewrite")
    {
        s_Manager->m_BeforeMethodExecutionOrders.clear();
        s_Manager->m_ClassMethodInfos.clear();
    }
}

const ScriptingStaticCallRuntime kRuntime = {&FindClass, &FindMethod, &Invoke, nullptr};

class RuntimeInitializeOnLoadManagerTest : public ObjectModelFixture
{
protected:
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        s_Classes = {"DavorEngine.dll|DavorEngine|EngineHooks", "Game.dll|Baseball|Boot", "Game.dll||Outer/Inner"};
        s_Methods = {{0, "First"}, {0, "Second"}, {1, "Setup"}, {1, "Late"}, {2, "Nested"}, {1, "Rewrite"}};
        s_Calls.clear();
        SetScriptingStaticCallRuntime(&kRuntime);

        Object* object = Object::CreateByType(RuntimeInitializeOnLoadManager::GetTypeStatic(),
                                              RuntimeInitializeOnLoadManager::GetTypeStatic());
        ASSERT_NE(object, nullptr);
        m = static_cast<RuntimeInitializeOnLoadManager*>(object);
        s_Manager = m;
        m->m_AssemblyNames = {core::string("DavorEngine.dll"), core::string("Game.dll")};
        m->m_NamespaceNames = {core::string("DavorEngine"), core::string("Baseball"), core::string("")};
        AddClass(0, 0, "EngineHooks", true);
        AddClass(1, 1, "Boot", false);
        AddClass(1, 2, "Outer/Inner", false);
        AddClass(1, 1, "Stripped", false);
    }
    void TearDown() override
    {
        SetScriptingStaticCallRuntime(nullptr);
        DeleteObjectImmediately(m);
        ObjectModelFixture::TearDown();
    }

    void AddClass(int32_t assembly, int32_t ns, const char* name, bool engine)
    {
        RuntimeInitializeOnLoadManager::ClassInfo info;
        info.m_AssemblyNameIndex = assembly;
        info.m_NamespaceIndex = ns;
        info.m_ClassName = name;
        info.m_IsDavorClass = engine;
        m->m_ClassInfos.push_back(info);
    }
    int32_t AddMethod(int32_t klass, const char* name)
    {
        RuntimeInitializeOnLoadManager::ClassMethodInfo info;
        info.m_ClassIndex = klass;
        info.m_MethodName = name;
        m->m_ClassMethodInfos.push_back(info);
        return static_cast<int32_t>(m->m_ClassMethodInfos.size() - 1);
    }

    RuntimeInitializeOnLoadManager* m = nullptr;
};

using Calls = std::vector<std::string>;

TEST_F(RuntimeInitializeOnLoadManagerTest, EngineMethodsRunBeforeGameMethodsOfTheSameMoment)
{
    const int32_t first = AddMethod(0, "First");
    const int32_t second = AddMethod(0, "Second");
    const int32_t setup = AddMethod(1, "Setup");
    const int32_t late = AddMethod(1, "Late");
    const int32_t nested = AddMethod(2, "Nested");
    m->m_BeforeMethodExecutionOrders = {nested, setup};
    m->m_BeforeDavorMethodExecutionOrders = {second, first};
    m->m_AfterMethodExecutionOrders = {late};
    m->m_AfterDavorMethodExecutionOrders = {first};

    ExecuteInitializeOnLoad(m, true);
    EXPECT_EQ(s_Calls, (Calls{"EngineHooks.Second", "EngineHooks.First", "Outer/Inner.Nested", "Boot.Setup"}));
    s_Calls.clear();
    ExecuteInitializeOnLoad(m, false);
    EXPECT_EQ(s_Calls, (Calls{"EngineHooks.First", "Boot.Late"}));
    ExecuteInitializeOnLoad(nullptr, true); // no manager: nothing
}

TEST_F(RuntimeInitializeOnLoadManagerTest, MissingClassesAndMethodsAreSkippedQuietly)
{
    const int32_t stripped = AddMethod(3, "Setup");
    const int32_t missingMethod = AddMethod(1, "NotThere");
    const int32_t setup = AddMethod(1, "Setup");
    m->m_BeforeMethodExecutionOrders = {stripped, missingMethod, setup};
    LogRecorder log;
    ExecuteInitializeOnLoad(m, true);
    EXPECT_EQ(s_Calls, Calls{"Boot.Setup"});
    EXPECT_TRUE(log.messages.empty());

    // Without a script runtime there are no classes at all.
    SetScriptingStaticCallRuntime(nullptr);
    s_Calls.clear();
    ExecuteInitializeOnLoad(m, true);
    EXPECT_TRUE(s_Calls.empty());
}

TEST_F(RuntimeInitializeOnLoadManagerTest, IndicesOutsideTheirTablesAreReportedAndSkipped)
{
    const int32_t setup = AddMethod(1, "Setup");
    const int32_t badClass = AddMethod(99, "Setup");
    const int32_t negativeClass = AddMethod(-1, "Setup");
    AddClass(7, 0, "BadAssembly", false);
    const int32_t badAssembly = AddMethod(4, "Setup");
    AddClass(0, -3, "BadNamespace", false);
    const int32_t badNamespace = AddMethod(5, "Setup");

    const struct
    {
        const char* what;
        int32_t entry;
        const char* message;
    } kCases[] = {
        {"order past the methods", 1000, "names method 1000, outside the 5 stored methods"},
        {"negative order", -1, "names method -1, outside the 5 stored methods"},
        {"class past the classes", badClass, "names class 99, outside the 6 stored classes"},
        {"negative class", negativeClass, "names class -1, outside the 6 stored classes"},
        {"assembly past the assemblies", badAssembly, "names assembly 7 and namespace 0"},
        {"negative namespace", badNamespace, "names assembly 0 and namespace -3"},
    };
    for (const auto& c : kCases)
    {
        m->m_AfterMethodExecutionOrders = {c.entry, setup};
        s_Calls.clear();
        LogRecorder log;
        ExecuteInitializeOnLoad(m, false);
        EXPECT_EQ(s_Calls, Calls{"Boot.Setup"}) << c.what;
        ASSERT_EQ(log.messages.size(), 1u) << c.what;
        EXPECT_NE(log.messages[0].find(c.message), std::string::npos) << c.what << ": " << log.messages[0];
    }
}

TEST_F(RuntimeInitializeOnLoadManagerTest, ARunKeepsTheOrderItStartedWith)
{
    const int32_t rewrite = AddMethod(1, "Rewrite");
    const int32_t setup = AddMethod(1, "Setup");
    m->m_BeforeMethodExecutionOrders = {rewrite, setup};
    LogRecorder log;
    ExecuteInitializeOnLoad(m, true);
    // The second entry's method was removed by the first call: reported, not read past the end.
    EXPECT_EQ(s_Calls, Calls{"Boot.Rewrite"});
    EXPECT_EQ(log.messages.size(), 1u);
}

TEST_F(RuntimeInitializeOnLoadManagerTest, ManagerIsFoundInItsTableEntry)
{
    EXPECT_EQ(GetRuntimeInitializeOnLoadManager(), nullptr);
    SetGlobalManager(kRuntimeInitializeOnLoadManagerIndex, m);
    EXPECT_EQ(GetRuntimeInitializeOnLoadManager(), m);
    EXPECT_STREQ(m->GetName(), "RuntimeInitializeOnLoadManager");
    SetGlobalManager(kRuntimeInitializeOnLoadManagerIndex, nullptr);
}
} // namespace

#include "Runtime/BaseClasses/Tests/TestTransferVisitors.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// Little-endian bytes as the stored form lays them out.
struct Bytes
{
    std::vector<uint8_t> data;
    Bytes& Int(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Bytes& Byte(uint8_t v)
    {
        data.push_back(v);
        return *this;
    }
    Bytes& Text(const char* text)
    {
        const std::string s(text);
        Int(static_cast<int32_t>(s.size()));
        data.insert(data.end(), s.begin(), s.end());
        return Align();
    }
    Bytes& Align()
    {
        while (data.size() % 4 != 0)
            data.push_back(0);
        return *this;
    }
};

TEST_F(RuntimeInitializeOnLoadManagerTest, StoredFormIsLaidOutFieldByFieldAndReadsBack)
{
    m->m_AssemblyNames = {core::string("Game.dll")};
    m->m_NamespaceNames = {core::string("A")};
    m->m_ClassInfos.clear();
    AddClass(0, 0, "Boot", false);
    m->m_ClassInfos[0].m_NumOfMethods = 1;
    AddMethod(0, "Setup");
    m->m_ClassMethodInfos[0].m_OrderNumber = 7;
    m->m_BeforeMethodExecutionOrders = {0};
    m->m_AfterDavorMethodExecutionOrders = {0, 0};

    transfertest::Writer writer;
    m->Transfer(writer);

    Bytes expected;
    expected.Int(1).Text("Game.dll").Align();
    expected.Int(1).Text("A").Align();
    expected.Int(1).Int(0).Int(0).Text("Boot").Int(1).Int(0).Align().Byte(0).Align().Align();
    expected.Int(1).Int(0).Text("Setup").Int(7).Align().Align();
    expected.Int(0);               // m_BeforeDavorMethodExecutionOrders
    expected.Int(2).Int(0).Int(0); // m_AfterDavorMethodExecutionOrders
    expected.Int(1).Int(0);        // m_BeforeMethodExecutionOrders
    expected.Int(0);               // m_AfterMethodExecutionOrders
    EXPECT_EQ(writer.bytes, expected.data);

    const std::vector<std::string> kTopLevel = {"m_AssemblyNames", "m_NamespaceNames", "m_ClassInfos", "m_ClassMethodInfos",
                                                "m_BeforeDavorMethodExecutionOrders", "m_AfterDavorMethodExecutionOrders",
                                                "m_BeforeMethodExecutionOrders", "m_AfterMethodExecutionOrders"};
    size_t next = 0;
    for (const std::string& field : writer.fields)
        if (next < kTopLevel.size() && field == kTopLevel[next])
            ++next;
    EXPECT_EQ(next, kTopLevel.size());

    Object* object = Object::CreateByType(RuntimeInitializeOnLoadManager::GetTypeStatic(),
                                          RuntimeInitializeOnLoadManager::GetTypeStatic());
    auto* copy = static_cast<RuntimeInitializeOnLoadManager*>(object);
    transfertest::Reader reader(writer.bytes);
    copy->Transfer(reader);
    EXPECT_FALSE(reader.failed);
    EXPECT_TRUE(reader.AtEnd());
    ASSERT_EQ(copy->m_ClassInfos.size(), 1u);
    EXPECT_EQ(copy->m_ClassInfos[0].m_ClassName, "Boot");
    EXPECT_EQ(copy->m_ClassInfos[0].m_NumOfMethods, 1);
    ASSERT_EQ(copy->m_ClassMethodInfos.size(), 1u);
    EXPECT_EQ(copy->m_ClassMethodInfos[0].m_MethodName, "Setup");
    EXPECT_EQ(copy->m_ClassMethodInfos[0].m_OrderNumber, 7);
    EXPECT_EQ(copy->m_AfterDavorMethodExecutionOrders.size(), 2u);
    DeleteObjectImmediately(copy);
}

TEST_F(RuntimeInitializeOnLoadManagerTest, EngineVisitorsDescribeWriteAndReadTheTable)
{
    const int32_t setup = AddMethod(1, "Setup");
    m->m_AfterMethodExecutionOrders = {setup};

    TypeTree tree;
    BuildObjectTypeTree(*m, tree, 0);
    EXPECT_STREQ(tree.Root().TypeName(), "RuntimeInitializeOnLoadManager");
    const struct
    {
        const char* path;
        const char* type;
    } kNodes[] = {
        {"m_AssemblyNames", "vector"},
        {"m_ClassInfos", "vector"},
        {"m_ClassInfos.Array.data", "ClassInfo"},
        {"m_ClassInfos.Array.data.m_ClassName", "string"},
        {"m_ClassInfos.Array.data.m_IsDavorClass", "bool"},
        {"m_ClassMethodInfos.Array.data", "ClassMethodInfo"},
        {"m_ClassMethodInfos.Array.data.m_OrderNumber", "int"},
        {"m_AfterMethodExecutionOrders.Array.data", "int"},
    };
    for (const auto& node : kNodes)
    {
        TypeTreeIterator found = tree.Root().FindChildByPath(node.path);
        ASSERT_FALSE(found.IsNull()) << node.path;
        EXPECT_STREQ(found.TypeName(), node.type) << node.path;
    }

    // Members followed by an alignment step carry the alignment flag.
    const char* kAligned[] = {"m_AssemblyNames", "m_ClassInfos.Array.data.m_MethodIndex",
                              "m_ClassInfos.Array.data.m_IsDavorClass", "m_ClassMethodInfos.Array.data.m_OrderNumber",
                              "m_BeforeDavorMethodExecutionOrders"};
    for (const char* path : kAligned)
        EXPECT_NE(tree.Root().FindChildByPath(path).GetNode().m_MetaFlag & 0x4000, 0) << path;
    EXPECT_EQ(tree.Root().FindChildByPath("m_ClassInfos.Array.data.m_NumOfMethods").GetNode().m_MetaFlag & 0x4000, 0);

    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cache(bytes);
        BinaryWriteTransfer writer;
        writer.GetCachedWriter().Start(cache);
        m->TransferWrite(writer);
        writer.GetCachedWriter().Finish();
    }
    auto* copy = static_cast<RuntimeInitializeOnLoadManager*>(
        Object::CreateByType(RuntimeInitializeOnLoadManager::GetTypeStatic(), RuntimeInitializeOnLoadManager::GetTypeStatic()));
    MemoryCacheReader cache(bytes);
    ConvertingReadTransfer reader;
    reader.SetupConvertingRead(tree.Root(), 0, bytes.size()).Start(cache, 0, bytes.size());
    copy->TransferConvertingRead(reader);
    reader.GetCachedReader().Finish();
    ASSERT_EQ(copy->m_ClassInfos.size(), m->m_ClassInfos.size());
    EXPECT_EQ(copy->m_ClassInfos[2].m_ClassName, "Outer/Inner");
    EXPECT_EQ(copy->m_NamespaceNames.size(), 3u);
    ExecuteInitializeOnLoad(copy, false);
    EXPECT_EQ(s_Calls, Calls{"Boot.Setup"});
    DeleteObjectImmediately(copy);
}
} // namespace
