#include "Runtime/Scripting/ScriptingInvocation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/File/File.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"

namespace DavorInvocationTests
{
int32_t s_Received = 0;
int s_Calls = 0;

class Target : public ScriptRuntime::Object
{
public:
    int32_t m_Base = 100;
    void Nothing() { ++s_Calls; }
    int32_t Add(int32_t value) { return m_Base + value; }
    bool IsPositive(int32_t value) { return value > 0; }
    void Fails() { ScriptRuntime::RaiseException("System", "InvalidOperationException", "broken target"); }
    static void Take(int32_t value) { s_Received = value; }
};

void Register()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    ScriptRuntime::ClassBuilder<Target>("Invocation.dll", "Invocation", "Target")
        .Base<ScriptRuntime::Object>()
        .Method("Nothing", &Target::Nothing)
        .Method("Add", &Target::Add)
        .Method("IsPositive", &Target::IsPositive)
        .Method("Fails", &Target::Fails)
        .Method("Take", &Target::Take)
        .Register();
}

class ScriptingInvocationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScriptRuntime::EnsureInitialized();
        Register();
        m_Target = reinterpret_cast<ScriptingObjectPtr>(ScriptRuntime::New<Target>());
    }
    ScriptingObjectPtr m_Target = nullptr;
};

TEST_F(ScriptingInvocationTest, ResultsAndExceptionsCrossTheBoundary)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation nothing(m_Target, "Nothing");
    EXPECT_EQ(nothing.Invoke(&exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(s_Calls, 1);

    ScriptingInvocation add(m_Target, "Add");
    add.AddInt(5);
    EXPECT_EQ(add.InvokeReturnInt(&exception), 105);

    ScriptingInvocation positive(m_Target, "IsPositive");
    positive.AddInt(-3);
    EXPECT_FALSE(positive.InvokeReturnBool(&exception));

    LogRecorder log;
    ScriptingInvocation fails(m_Target, "Fails");
    fails.objectInstanceIDContextForException = 42;
    EXPECT_EQ(fails.Invoke(&exception), nullptr);
    EXPECT_NE(exception, nullptr);
    EXPECT_EQ(log.messages, (std::vector<std::string>{"broken target"}));

    // Callers that handle the exception themselves clear the flag: nothing is logged.
    fails.logException = false;
    exception = nullptr;
    EXPECT_EQ(fails.InvokeReturnInt(&exception), 0);
    EXPECT_NE(exception, nullptr);
    EXPECT_EQ(log.messages.size(), 1u);
}

TEST_F(ScriptingInvocationTest, CheckedCallsRefuseMismatchedArgumentsUnlessLimited)
{
    ScriptingClassPtr klass = reinterpret_cast<ScriptingClassPtr>(reinterpret_cast<ScriptRuntime::Object*>(m_Target)->GetClass());
    ScriptingInvocation take(klass, "Take");
    take.AddInt(7);
    take.AddInt(8);
    s_Received = 0;
    LogRecorder log;
    EXPECT_EQ(take.InvokeChecked(nullptr), nullptr);
    EXPECT_EQ(s_Received, 0);
    EXPECT_TRUE(log.messages.empty());
    take.LimitArgumentCount();
    take.InvokeChecked(nullptr);
    EXPECT_EQ(s_Received, 7);

    ScriptingInvocation missing(klass, "NoSuchMethod");
    EXPECT_EQ(missing.InvokeChecked(nullptr), nullptr);
    EXPECT_EQ(log.messages, (std::vector<std::string>{"Failed to call function because it was null"}));
}

TEST_F(ScriptingInvocationTest, CopiedArgumentsPointAtTheirOwnValues)
{
    ScriptingArguments source;
    source.AddInt(3);
    source.AddObject(m_Target);
    source.AddBoolean(true);
    ScriptingArguments copy(source);
    source.values[0].int32 = 99;
    EXPECT_EQ(copy.count, 3);
    EXPECT_EQ(copy.arguments[0], &copy.values[0]);
    EXPECT_EQ(*static_cast<int32_t*>(copy.arguments[0]), 3);
    EXPECT_EQ(copy.arguments[1], m_Target);
    EXPECT_EQ(*static_cast<uint8_t*>(copy.arguments[2]), 1);
    copy = copy;
    EXPECT_EQ(copy.arguments[0], &copy.values[0]);
}

TEST_F(ScriptingInvocationTest, ExceptionMessagesAreCutToTheBuffer)
{
    const std::string longText(6000, 'x');
    ScriptingExceptionPtr built = CreateInvalidOperationException("%s", longText.c_str());
    ScriptingExceptionInfo info;
    ExtractExceptionInfo(built, info);
    EXPECT_EQ(info.message.size(), 5119u);
    EXPECT_EQ(info.line, -1);
    EXPECT_STREQ(reinterpret_cast<ScriptRuntime::Object*>(built)->GetClass()->name, "InvalidOperationException");
}
} // namespace DavorInvocationTests

namespace DavorInvocationTests
{
TEST(ScriptingStackTrace, FramesAreReducedToTheLogForm)
{
    const struct
    {
        const char* raw;
        const char* expected;
    } cases[] = {
        // An engine frame followed by a game frame: both kept, the engine frame without its location.
        {"DavorEngine.Debug:Log(Object) (at Debug.cs:10)\nGame.Player:Update()  in Player.cs:42\n",
         "DavorEngine.Debug:Log(Object)\nGame.Player:Update() (at Player.cs:42)\n"},
        // Consecutive engine frames keep only the second.
        {"DavorEngine.A:One()\nDavorEngine.B:Two()\nGame.C:Three()\n", "DavorEngine.B:Two()\nGame.C:Three()\n"},
        // Offsets and unknown files are removed.
        {"  at Game.Thing:Run () [0x0001c] in <filename unknown>:0 \n", "Game.Thing:Run ()\n"},
        // Runtime-internal lines are dropped.
        {"in (unmanaged) x\n(wrapper managed-to-native) y\n[Game.cs line 3]\nGame.D:E()\n", "Game.D:E()\n"},
        {"Game.F:G()\nDavorEditor.EditorGUIUtility:RenderGameViewCameras()\nGame.H:I()\n", "Game.F:G()\n"},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        core::string out;
        PostprocessScriptingStackTrace(c.raw, out);
        EXPECT_STREQ(out.c_str(), c.expected) << c.raw;
    }
    core::string untouched("kept");
    PostprocessScriptingStackTrace(nullptr, untouched);
    EXPECT_STREQ(untouched.c_str(), "kept");
}

TEST(ScriptingStackTrace, ProjectFolderIsStrippedAfterSeparatorsTurnForward)
{
    const core::string previous = GetCurrentDirectory();
    ASSERT_TRUE(SetCurrentDirectory("/tmp"));
    core::string out;
    PostprocessScriptingStackTrace("Game.P:Q()  in /tmp\\Assets\\Player.cs:7\n", out);
    EXPECT_STREQ(out.c_str(), "Game.P:Q() (at Assets/Player.cs:7)\n");
    SetCurrentDirectory(previous.c_str());
}
} // namespace DavorInvocationTests
