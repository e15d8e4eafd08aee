#include "Runtime/Scripting/ScriptingStackTrace.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Platform/ScriptRuntime/ScriptBuiltins.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/Tests/ScriptingBridgeFixture.h"

namespace StackTraceTests
{
struct Report
{
    std::string message;
    std::string exceptionClass;
    std::string stripped;
    std::string full;
};
std::vector<Report> s_Reports;

void Record(void*, const LogEntry& entry, LogType, bool)
{
    s_Reports.push_back({entry.message, entry.exceptionClassName != nullptr ? entry.exceptionClassName : "",
                         entry.strippedStackTrace != nullptr ? entry.strippedStackTrace : "",
                         entry.stackTrace != nullptr ? entry.stackTrace : ""});
}

ScriptingMethodPtr Method(const char* name);

class Thrower : public ScriptRuntime::Object
{
public:
    void Inner(int32_t depth)
    {
        if (depth > 0)
            ScriptRuntime::RaiseException("System", "InvalidOperationException", "inner failed");
    }
    void Outer()
    {
        // A script calling back into script code through the boundary.
        ScriptingInvocation invocation(reinterpret_cast<ScriptingObjectPtr>(this), Method("Inner"));
        invocation.AddInt(1);
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
    }
    void Talk() { WarningString("from a script"); }
};

ScriptingMethodPtr Method(const char* name)
{
    return GetScriptingMethodByNameWithFlags(BridgeTestScripts::ClassPtr<Thrower>(), name, -1, 0);
}

class ScriptingStackTraceTest : public ScriptingBridgeFixture
{
protected:
    void RegisterScriptClasses() override
    {
        if (ScriptRuntime::ClassOf<Thrower>() == nullptr)
            ScriptRuntime::ClassBuilder<Thrower>("DavorGame.dll", "DavorGame", "Thrower")
                .Base<ScriptRuntime::Object>()
                .Method("Inner", &Thrower::Inner)
                .Method("Outer", &Thrower::Outer)
                .Method("Talk", &Thrower::Talk)
                .Register();
    }
    void SetUp() override
    {
        ScriptingBridgeFixture::SetUp();
        s_Reports.clear();
        RegisterLogCallback(&Record, nullptr);
        m_Thrower = reinterpret_cast<ScriptingObjectPtr>(ScriptRuntime::New<Thrower>());
    }
    void TearDown() override
    {
        UnregisterLogCallback(&Record, nullptr);
        ScriptingBridgeFixture::TearDown();
    }
    ScriptingObjectPtr m_Thrower = nullptr;
};

TEST_F(ScriptingStackTraceTest, AnExceptionIsReportedWithItsMessageClassAndTheScriptFramesItCrossed)
{
    ScriptingInvocation invocation(m_Thrower, Method("Outer"));
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    EXPECT_EQ(exception, nullptr); // caught at the inner boundary
    ASSERT_EQ(s_Reports.size(), 1u);
    EXPECT_EQ(s_Reports[0].message, "inner failed");
    EXPECT_EQ(s_Reports[0].exceptionClass, "InvalidOperationException");
    EXPECT_EQ(s_Reports[0].full, "DavorGame.Thrower:Inner (System.Int32)\nDavorGame.Thrower:Outer ()\n");
    EXPECT_EQ(s_Reports[0].stripped, s_Reports[0].full);

    // The frames are gone once the calls returned.
    core::string trace;
    GetScriptingShadowStackTrace(trace);
    EXPECT_TRUE(trace.empty());
}

TEST_F(ScriptingStackTraceTest, ACallerHandlingTheExceptionItselfStillGetsItsTrace)
{
    ScriptingInvocation invocation(m_Thrower, Method("Inner"));
    invocation.AddInt(1);
    invocation.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_TRUE(s_Reports.empty());
    ScriptingExceptionInfo info;
    ExtractExceptionInfo(exception, info);
    EXPECT_EQ(std::string(info.message.c_str()), "inner failed");
    EXPECT_EQ(std::string(info.rawStackTrace.c_str()), "DavorGame.Thrower:Inner (System.Int32)\n");
    EXPECT_EQ(std::string(info.file.c_str()), "currently not available on vo2diz");
    EXPECT_EQ(info.line, -1);
}

TEST_F(ScriptingStackTraceTest, LogReportsMadeWhileAScriptRunsCarryItsStack)
{
    ScriptingInvocation invocation(m_Thrower, Method("Talk"));
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    ASSERT_EQ(s_Reports.size(), 1u);
    EXPECT_EQ(s_Reports[0].message, "from a script");
    EXPECT_EQ(s_Reports[0].full.find("DavorGame.Thrower:Talk ()\n\n["), 0u) << s_Reports[0].full;
    // The "[file line n]" line is dropped from the cleaned trace.
    EXPECT_EQ(s_Reports[0].stripped, "DavorGame.Thrower:Talk ()\n");

    // Outside scripts, and on threads the runtime does not know, there is no script stack.
    s_Reports.clear();
    WarningString("native");
    std::thread([] { WarningString("unattached"); }).join();
    ASSERT_EQ(s_Reports.size(), 2u);
    EXPECT_EQ(s_Reports[0].full, "");
    EXPECT_EQ(s_Reports[1].full, "");
}

TEST_F(ScriptingStackTraceTest, AnAttachScopeLetsAThreadCallScriptsAndLeavesItAttached)
{
    std::thread([this] {
        EXPECT_EQ(ScriptRuntime::GetCurrentThread(), nullptr);
        {
            ScopedScriptingThreadAttach attach;
            ScriptingInvocation invocation(m_Thrower, Method("Inner"));
            invocation.AddInt(0);
            ScriptingExceptionPtr exception = nullptr;
            invocation.Invoke(&exception);
            EXPECT_EQ(exception, nullptr);
        }
        EXPECT_NE(ScriptRuntime::GetCurrentThread(), nullptr);
        ScriptRuntime::DetachThread();
    }).join();
}

TEST_F(ScriptingStackTraceTest, EngineExceptionsComeFromTheCoreModuleWhenItHasTheClass)
{
    ScriptingExceptionPtr fallback = CreateDavorException("code %d", 7);
    ASSERT_NE(fallback, nullptr);
    EXPECT_STREQ(ScriptingObjectGetClass(fallback) != nullptr
                     ? reinterpret_cast<ScriptRuntime::ScriptClass*>(ScriptingObjectGetClass(fallback))->name
                     : "",
                 "Exception");
    ScriptingExceptionInfo info;
    ExtractExceptionInfo(fallback, info);
    EXPECT_EQ(std::string(info.message.c_str()), "code 7");
}
} // namespace StackTraceTests

namespace StackTraceTests
{
// The script side's own formatting of exceptions, and the engine's exception class.
class DavorException : public ScriptRuntime::Exception
{
};
// An out argument: the runtime passes the address of the caller's slot.
struct StringSlot
{
    ScriptRuntime::String* value;
};
class StackTraceUtility : public ScriptRuntime::Object
{
public:
    static void ExtractStringFromExceptionInternal(ScriptRuntime::Object* exception, StringSlot& message, StringSlot& stackTrace)
    {
        core::string text("formatted: ");
        text += ScriptRuntime::GetExceptionMessage(exception);
        message.value = ScriptRuntime::NewString(text.c_str());
        stackTrace.value = ScriptRuntime::NewString("DavorGame.Thrower:Inner (System.Int32) [0x00012] in <filename unknown>:0\n");
    }
};

class ScriptSideFormattingTest : public ScriptingStackTraceTest
{
protected:
    void RegisterScriptClasses() override
    {
        ScriptingStackTraceTest::RegisterScriptClasses();
        using namespace ScriptRuntime;
        if (ClassOf<StackTraceUtility>() != nullptr)
            return;
        ClassBuilder<DavorException>("DavorEngine.CoreModule.dll", "DavorEngine", "DavorException").Base<Exception>().Register();
        ClassBuilder<StackTraceUtility>("DavorEngine.CoreModule.dll", "DavorEngine", "StackTraceUtility")
            .Base<ScriptRuntime::Object>()
            .Method("ExtractStringFromExceptionInternal", &StackTraceUtility::ExtractStringFromExceptionInternal)
            .Register();
    }
};

TEST_F(ScriptSideFormattingTest, TheScriptSideFormatsExceptionsWhenItCanAndEngineExceptionsUseItsClass)
{
    ScriptingInvocation invocation(m_Thrower, Method("Inner"));
    invocation.AddInt(1);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    ASSERT_EQ(s_Reports.size(), 1u);
    EXPECT_EQ(s_Reports[0].message, "formatted: inner failed");
    EXPECT_EQ(s_Reports[0].stripped, "DavorGame.Thrower:Inner (System.Int32)\n");

    ScriptingExceptionPtr engine = CreateDavorException("bad %s", "state");
    EXPECT_EQ(ScriptingObjectGetClass(engine), BridgeTestScripts::ClassPtr<DavorException>());
    ScriptingExceptionInfo info;
    ExtractExceptionInfo(engine, info);
    EXPECT_EQ(std::string(info.message.c_str()), "formatted: bad state");
}
} // namespace StackTraceTests
