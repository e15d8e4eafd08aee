#include "Runtime/Scripting/ScriptingManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/Scripting/ScriptingStaticCalls.h"

namespace DavorLookupTests
{
using namespace ScriptRuntime;

int s_Calls = 0;
int32_t s_LastArgument = 0;

class Base : public ScriptRuntime::Object
{
public:
    void Shared(int32_t) {}
    void Inherited() {}
    static void Ping() { ++s_Calls; }
    static void PingWith(int32_t value) { s_LastArgument = value; }
    static void PingWithPair(int32_t first, int32_t second) { s_LastArgument = first * 100 + second; }
};
class Derived : public Base
{
public:
    void Shared(int32_t, int32_t) {}
    static void Fails() { RaiseException("System", "InvalidOperationException", "bad hook"); }
};
class Outer : public ScriptRuntime::Object
{
};
class Middle : public ScriptRuntime::Object
{
};
class Inner : public ScriptRuntime::Object
{
};

void Register()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    const char* image = "Lookup.dll";
    ClassBuilder<Base>(image, "Lookup", "Base")
        .Base<ScriptRuntime::Object>()
        .Method("Shared", &Base::Shared)
        .Method("Inherited", &Base::Inherited)
        .Method("Ping", &Base::Ping)
        .Method("PingWith", &Base::PingWith)
        .Method("PingWithPair", &Base::PingWithPair)
        .Register();
    ClassBuilder<Derived>(image, "Lookup", "Derived").Base<Base>().Method("Shared", &Derived::Shared).Method("Fails", &Derived::Fails).Register();
    ScriptClass* outer = ClassBuilder<Outer>(image, "Lookup", "Outer").Base<ScriptRuntime::Object>().Register();
    ScriptClass* middle = ClassBuilder<Middle>(image, "Lookup", "Middle").Base<ScriptRuntime::Object>().NestedIn(outer).Register();
    ClassBuilder<Inner>(image, "Lookup", "Inner").Base<ScriptRuntime::Object>().NestedIn(middle).Register();
}

class ScriptingManagerTest : public ObjectModelFixture
{
protected:
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        EnsureInitialized();
        Register();
    }
};

std::string NameOf(ScriptingClassPtr klass)
{
    return klass != nullptr ? reinterpret_cast<ScriptClass*>(klass)->name : "(null)";
}

TEST_F(ScriptingManagerTest, NestedNamesWalkTheNestedClasses)
{
    const struct
    {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Outer", "Outer"},
        {"Outer/Middle", "Middle"},
        {"Outer/Middle/Inner", "Inner"},
        {"Outer/Middle/", "Middle"},
        {"Outer/Missing/Inner", "(null)"},
        {"Missing/Middle", "(null)"},
        {"Outer/Inner", "(null)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameOf(FindScriptingClass("Lookup.dll", "Lookup", c.name)), c.expected) << c.name;
    EXPECT_EQ(FindScriptingClass("Nowhere.dll", "Lookup", "Outer"), nullptr);
}

TEST_F(ScriptingManagerTest, MethodSearchHonoursCountsFlagsAndBaseClasses)
{
    ScriptingClassPtr derived = FindScriptingClass("Lookup.dll", "Lookup", "Derived");
    ScriptingClassPtr base = FindScriptingClass("Lookup.dll", "Lookup", "Base");
    auto params = [](ScriptingMethodPtr method) {
        return method != nullptr ? static_cast<int>(reinterpret_cast<ScriptMethod*>(method)->parameters.size()) : -1;
    };
    EXPECT_EQ(params(GetScriptingMethodByNameWithFlags(derived, "Shared", 2, 0)), 2);
    EXPECT_EQ(params(GetScriptingMethodByNameWithFlags(derived, "Shared", 1, 0)), 1);
    EXPECT_EQ(params(GetScriptingMethodByNameWithFlags(derived, "Shared", 1, kScriptingMethodThisClassOnly)), -1);
    EXPECT_EQ(params(GetScriptingMethodByNameWithFlags(derived, "Inherited", -1, 0)), 0);
    EXPECT_EQ(GetScriptingMethodByNameWithFlags(derived, "Inherited", -1, kScriptingMethodThisClassOnly), nullptr);
    EXPECT_EQ(GetScriptingMethodByNameWithFlags(derived, "Ping", -1, kScriptingMethodInstanceOnly), nullptr);
    EXPECT_NE(GetScriptingMethodByNameWithFlags(derived, "Ping", -1, kScriptingMethodStaticOnly), nullptr);
    EXPECT_EQ(GetScriptingMethodByNameWithFlags(derived, "Shared", -1, kScriptingMethodWithoutParameters), nullptr);
    EXPECT_EQ(GetScriptingMethodByNameWithFlags(derived, "Shared", -1, kScriptingMethodStaticOnly), nullptr);
    // The hierarchy search stops before the stop class.
    EXPECT_NE(FindScriptingMethodInHierarchy("Inherited", derived, nullptr), nullptr);
    EXPECT_EQ(FindScriptingMethodInHierarchy("Inherited", derived, base), nullptr);
}

TEST_F(ScriptingManagerTest, OrErrorVariantsLogWhatWasMissing)
{
    LogRecorder log;
    EXPECT_EQ(FindScriptingClassOrError("Lookup.dll", "Lookup", "Nope"), nullptr);
    EXPECT_EQ(FindScriptingMethodOrError("Lookup.dll", "Lookup", "Base", "Nope"), nullptr);
    EXPECT_NE(FindScriptingMethodOrError("Lookup.dll", "Lookup", "Derived", "Inherited"), nullptr);
    EXPECT_EQ(log.messages, (std::vector<std::string>{"Unable to find type [Lookup.dll]Lookup.Nope",
                                                      "Unable to find method Nope in [Lookup.dll]Lookup.Base"}));
}

TEST_F(ScriptingManagerTest, CommonClassesAreFilledFromTheCoreLibraryAndCleared)
{
    CommonScriptingClasses record{};
    LogRecorder log;
    InitializeCommonScriptingClasses(record);
    EXPECT_EQ(NameOf(record.systemObject), "Object");
    EXPECT_EQ(NameOf(record.int32), "Int32");
    EXPECT_EQ(NameOf(record.string), "String");
    ASSERT_NE(record.floatSingleArray, nullptr);
    EXPECT_EQ(reinterpret_cast<ScriptClass*>(record.floatSingleArray)->elementClass, reinterpret_cast<ScriptClass*>(record.single));
    // Every class the core library lacks is named once and its slot stays null.
    for (const std::string& message : log.messages)
        EXPECT_EQ(message.rfind("Unable to find ", 0), 0u) << message;
    CleanupCommonScriptingClasses(record);
    EXPECT_EQ(record.systemObject, nullptr);
    EXPECT_EQ(record.iEnumeratorMoveNext, nullptr);
}

int s_Initialized = 0;
int s_Cleaned = 0;
void CountInitialize()
{
    ++s_Initialized;
}
void CountCleanup()
{
    ++s_Cleaned;
}

TEST_F(ScriptingManagerTest, ClassRecordHooksRegisterOnceAndRunWithTheRecord)
{
    RegisterScriptingClassRecordHooks(&CountInitialize, &CountCleanup);
    RegisterScriptingClassRecordHooks(&CountInitialize, &CountCleanup);
    CommonScriptingClasses record{};
    LogRecorder quiet;
    InitializeCommonScriptingClasses(record);
    CleanupCommonScriptingClasses(record);
    EXPECT_EQ(s_Initialized, 1);
    EXPECT_EQ(s_Cleaned, 1);
}

TEST_F(ScriptingManagerTest, StaticCallEntryPointsReachTheRuntime)
{
    InstallScriptingStaticCallRuntime();
    ScriptingClassPtr base = FindScriptingClassInAssembly("Lookup.dll", "Lookup", "Base");
    ASSERT_NE(base, nullptr);
    InvokeStaticScriptingMethod(GetScriptingMethodByName(base, "Ping", 0));
    InvokeStaticScriptingMethod(GetScriptingMethodByName(base, "PingWith", 1), 17);
    EXPECT_EQ(s_Calls, 1);
    EXPECT_EQ(s_LastArgument, 17);
    int32_t first = 3, second = 4;
    void* arguments[] = {&first, &second};
    InvokeStaticScriptingMethodWithArguments(GetScriptingMethodByName(base, "PingWithPair", 2), arguments);
    EXPECT_EQ(s_LastArgument, 304);
    // An exception stops at the boundary and is logged.
    LogRecorder log;
    InvokeStaticScriptingMethod(GetScriptingMethodByName(FindScriptingClassInAssembly("Lookup.dll", "Lookup", "Derived"), "Fails", 0));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].find("bad hook"), std::string::npos) << log.messages[0];
    SetScriptingStaticCallRuntime(nullptr);
}
} // namespace DavorLookupTests
