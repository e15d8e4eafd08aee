#include "Runtime/Logging/LogAssert.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Logging/ScriptStackTraceHook.h"
#include "Runtime/Misc/StaticInitRegistry.h"

namespace
{
struct ConsoleLine
{
    int kind;
    std::string text;
};

std::vector<ConsoleLine> g_Console;
std::mutex g_ConsoleMutex;

bool CaptureConsole(int kind, const char* format, va_list args)
{
    char buffer[8192];
    vsnprintf(buffer, sizeof(buffer), format, args);
    std::lock_guard<std::mutex> lock(g_ConsoleMutex);
    g_Console.push_back({kind, buffer});
    return false;
}

class LogAssertTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Console.clear();
        SetConsolePrintHook(CaptureConsole);
    }
    void TearDown() override
    {
        SetConsolePrintHook(nullptr);
        ForceStackTraceLogTypeAll(kStackTraceLogNotForced);
        const StackTraceLogType defaults[kLogTypeCount] = {kStackTraceLogScriptOnly, kStackTraceLogScriptOnly,
            kStackTraceLogScriptOnly, kStackTraceLogNone, kStackTraceLogScriptOnly, kStackTraceLogScriptOnly};
        for (int i = 0; i < kLogTypeCount; ++i)
            SetStackTraceLogTypeFromSettings(static_cast<LogType>(i), defaults[i]);
    }

    static std::string AllConsoleText()
    {
        std::string all;
        for (const ConsoleLine& line : g_Console)
            all += line.text;
        return all;
    }
};

LogEntry MakeEntry(const char* message, uint32_t mode, int line = 0)
{
    LogEntry entry;
    entry.message = message;
    entry.mode = mode;
    entry.line = line;
    return entry;
}
}

TEST(LogTypeFromModeTest, ClassifiesModeBitsInPriorityOrder)
{
    struct Case
    {
        uint32_t mode;
        LogType type;
    } cases[] = {
        {0x20000 | 0x1, kLogTypeException},
        {0x420000, kLogTypeException},
        {0x1, kLogTypeError},
        {0x10, kLogTypeError},
        {0x2000 | 0x2, kLogTypeError},
        {0x100 | 0x4000, kLogTypeError},
        {0x2, kLogTypeAssert},
        {0x200000 | 0x200, kLogTypeAssert},
        {0x200 | 0x4000, kLogTypeWarning},
        {0x80, kLogTypeWarning},
        {0x1000, kLogTypeWarning},
        {0x4, kLogTypeLog},
        {0x400 | 0x4000, kLogTypeLog},
        {0, kLogTypeLog},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type, LogTypeFromMode(c.mode)) << std::hex << c.mode;
}

TEST(LogTypeFromModeTest, TextFormsRoundTripAndRejectOtherSpellings)
{
    const char* names[] = {"Error", "Assert", "Warning", "Log", "Exception", "Debug"};
    for (int i = 0; i < kLogTypeCount; ++i)
    {
        LogType type = kLogTypeLog;
        ASSERT_TRUE(LogTypeFromString(names[i], type));
        EXPECT_EQ(i, type);
    }
    LogType unused;
    EXPECT_FALSE(LogTypeFromString("error", unused));
    EXPECT_FALSE(LogTypeFromString("", unused));
    StackTraceLogType value;
    EXPECT_TRUE(StackTraceLogTypeFromString("ScriptOnly", value));
    EXPECT_EQ(kStackTraceLogScriptOnly, value);
    EXPECT_FALSE(StackTraceLogTypeFromString("full", value));
}

TEST_F(LogAssertTest, NativeErrorPrintsLongMultiLineForm)
{
    LogMessage(MakeEntry("Something broke", kLogModeError, 128));
    ASSERT_EQ(1u, g_Console.size());
    EXPECT_EQ("Something broke\n \n(Filename:  Line: 128)\n\n", g_Console[0].text);
    EXPECT_EQ(0, g_Console[0].kind);
}

TEST_F(LogAssertTest, PlainLogPrintsMessageAlone)
{
    LogMessage(MakeEntry("hello", kLogModeLog, 12));
    ASSERT_EQ(1u, g_Console.size());
    EXPECT_EQ("hello\n", g_Console[0].text);
    EXPECT_EQ(3, g_Console[0].kind);
}

TEST_F(LogAssertTest, ScriptWarningKeepsLongFormWhenForcedToNone)
{
    ForceStackTraceLogType(kLogTypeWarning, kStackTraceLogNone);
    LogMessage(MakeEntry("careful", kLogModeScriptingWarning | kLogModeScriptCall, 7));
    ASSERT_EQ(1u, g_Console.size());
    EXPECT_EQ("careful\n \n(Filename:  Line: 7)\n\n", g_Console[0].text);
    EXPECT_EQ(2, g_Console[0].kind);
}

TEST_F(LogAssertTest, NoStackTraceBitKeepsErrorLongForm)
{
    LogMessage(MakeEntry("quiet", kLogModeError | kLogModeNoStackTrace, 3));
    ASSERT_EQ(1u, g_Console.size());
    EXPECT_EQ("quiet\n \n(Filename:  Line: 3)\n\n", g_Console[0].text);
}

TEST_F(LogAssertTest, ErrorNumberAppearsBeforeFilename)
{
    LogEntry entry = MakeEntry("open failed", kLogModeError, 5);
    entry.errorNumber = 2;
    entry.file = "File.cpp";
    LogMessage(entry);
    ASSERT_EQ(1u, g_Console.size());
    EXPECT_EQ("open failed\n \n(Error: 2 Filename: File.cpp Line: 5)\n\n", g_Console[0].text);
}

TEST_F(LogAssertTest, ForcedFullStackTraceSurvivesSettings)
{
    ForceStackTraceLogType(kLogTypeWarning, kStackTraceLogFull);
    SetStackTraceLogTypeFromSettings(kLogTypeWarning, kStackTraceLogNone);
    EXPECT_EQ(kStackTraceLogFull, GetStackTraceLogType(kLogTypeWarning));
    LogMessage(MakeEntry("w", kLogModeAssetWarning, 1));
    ASSERT_EQ(1u, g_Console.size());
    EXPECT_EQ("w\nStacktrace is not supported on this platform. \n(Filename:  Line: 1)\n\n", g_Console[0].text);
}

TEST_F(LogAssertTest, SettingsApplyWhenNothingIsForced)
{
    SetStackTraceLogTypeFromSettings(kLogTypeError, kStackTraceLogNone);
    LogMessage(MakeEntry("short", kLogModeError, 9));
    ASSERT_EQ(1u, g_Console.size());
    EXPECT_EQ("short\n", g_Console[0].text);

    ForceStackTraceLogTypeAll(kStackTraceLogNotForced);
    SetStackTraceLogTypeFromSettings(kLogTypeError, kStackTraceLogFull);
    EXPECT_EQ(kStackTraceLogFull, GetStackTraceLogType(kLogTypeError));
}

TEST_F(LogAssertTest, AttachedStackTraceIsUsedUnchanged)
{
    LogEntry entry = MakeEntry("exc", kLogModeScriptingException | kLogModeStackTraceAttached, 4);
    entry.stackTrace = "at Foo()";
    LogMessage(entry);
    ASSERT_EQ(1u, g_Console.size());
    EXPECT_EQ("exc\nat Foo() \n(Filename:  Line: 4)\n\n", g_Console[0].text);
}

TEST_F(LogAssertTest, SingleLineMessageWithoutStackTraceUsesOneLineForm)
{
    // Dispatching directly with no stack trace pointer gives the single-line long form.
    LogEntry entry = MakeEntry("direct", kLogModeError, 11);
    entry.stackTrace = nullptr;
    LogMessageDispatch(entry);
    ASSERT_EQ(1u, g_Console.size());
    EXPECT_EQ("direct (Filename:  Line: 11)\n", g_Console[0].text);
}

namespace
{
std::string g_HookMessage;
void FakeScriptStackTrace(const core::string& message, core::string& stripped, core::string& full, int32_t, core::string& file,
    int32_t& line, uint32_t, int32_t)
{
    g_HookMessage = message.c_str();
    stripped = "Stripped()";
    full = "Full()\nMore()";
    file = "Script.cs";
    line = 77;
}
}

TEST_F(LogAssertTest, ScriptStackTraceHookFillsTracesFileAndLine)
{
    SetScriptStackTraceHook(FakeScriptStackTrace);
    LogMessage(MakeEntry("from script", kLogModeScriptingError, 1));
    SetScriptStackTraceHook(nullptr);
    EXPECT_EQ("from script", g_HookMessage);
    ASSERT_EQ(1u, g_Console.size());
    EXPECT_EQ("from script\nFull()\nMore() \n(Filename: Script.cs Line: 77)\n\n", g_Console[0].text);
}

namespace
{
int g_CallbackCalls = 0;
void LoggingCallback(const LogEntry& entry, LogType, bool)
{
    ++g_CallbackCalls;
    if (strcmp(entry.message, "outer") == 0)
        LogMessage(MakeEntry("inner", kLogModeLog));
    else if (strcmp(entry.message, "inner") == 0)
        LogMessage(MakeEntry("innermost", kLogModeLog));
}
}

TEST_F(LogAssertTest, NestingDeeperThanTwoIsDropped)
{
    RegisterLogCallback(LoggingCallback);
    LogMessage(MakeEntry("outer", kLogModeLog));
    UnregisterLogCallback(LoggingCallback);
    EXPECT_EQ(2, g_CallbackCalls);
    EXPECT_EQ("inner\nouter\n", AllConsoleText());
}

namespace
{
struct CallbackRecord
{
    std::vector<std::string> calls;
};
void RecordingCallback(void* userData, const LogEntry& entry, LogType type, bool isMainThread)
{
    static_cast<CallbackRecord*>(userData)->calls.push_back(std::string(entry.message) + ":" + std::to_string(type) +
        (isMainThread ? ":main" : ":other"));
}
void SelfRemovingCallback(void* userData, const LogEntry& entry, LogType type, bool isMainThread)
{
    RecordingCallback(userData, entry, type, isMainThread);
    UnregisterLogCallback(SelfRemovingCallback, userData);
}
}

TEST_F(LogAssertTest, CallbacksSeeEntryTypeAndThreadUnlessDisabled)
{
    CallbackRecord record;
    RegisterLogCallback(RecordingCallback, &record);
    LogMessage(MakeEntry("a", kLogModeAssert));
    LogEntry silent = MakeEntry("b", kLogModeLog);
    silent.callLogCallbacks = false;
    LogMessage(silent);
    std::thread([] { LogMessage(MakeEntry("c", kLogModeError)); }).join();
    UnregisterLogCallback(RecordingCallback, &record);
    LogMessage(MakeEntry("d", kLogModeLog));
    EXPECT_EQ((std::vector<std::string>{"a:1:main", "c:0:other"}), record.calls);
}

TEST_F(LogAssertTest, CallbackRemovingItselfRunsOnceAndLaterOnesStillRun)
{
    CallbackRecord first;
    CallbackRecord second;
    RegisterLogCallback(SelfRemovingCallback, &first);
    RegisterLogCallback(RecordingCallback, &second);
    LogMessage(MakeEntry("x", kLogModeLog));
    LogMessage(MakeEntry("y", kLogModeLog));
    UnregisterLogCallback(RecordingCallback, &second);
    EXPECT_EQ((std::vector<std::string>{"x:3:main"}), first.calls);
    EXPECT_EQ((std::vector<std::string>{"x:3:main", "y:3:main"}), second.calls);
}

TEST_F(LogAssertTest, UnregisterWithOtherUserDataKeepsCallback)
{
    CallbackRecord record;
    CallbackRecord other;
    RegisterLogCallback(RecordingCallback, &record);
    UnregisterLogCallback(RecordingCallback, &other);
    LogMessage(MakeEntry("kept", kLogModeLog));
    UnregisterLogCallback(RecordingCallback, &record);
    EXPECT_EQ(1u, record.calls.size());
}

namespace
{
void NoopCallback(const LogEntry&, LogType, bool) {}
}

TEST_F(LogAssertTest, FullCallbackListRefusesWithBreakReport)
{
    std::vector<CallbackRecord> records(128);
    for (CallbackRecord& r : records)
        ASSERT_TRUE(RegisterLogCallback(RecordingCallback, &r));
    uint32_t breaksBefore = GetRecordedLogBreakCount();
    LogBreakPolicy previous = SetLogBreakPolicy(RecordLogBreak);
    EXPECT_FALSE(RegisterLogCallback(NoopCallback));
    SetLogBreakPolicy(previous);
    EXPECT_EQ(breaksBefore + 1, GetRecordedLogBreakCount());
    EXPECT_NE(std::string::npos, AllConsoleText().find("Callback registration failed. Increase kMaxCallback."));
    for (CallbackRecord& r : records)
        UnregisterLogCallback(RecordingCallback, &r);
}

TEST_F(LogAssertTest, CallbacksAndLogOnceAreSafeAcrossThreads)
{
    StaticInitRegistry::InitializeAll();
    static std::atomic<int> calls{0};
    auto count = [](const LogEntry&, LogType, bool) { calls.fetch_add(1); };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([t, count] {
            for (int i = 0; i < 200; ++i)
            {
                LogCallback cb = count;
                RegisterLogCallback(cb);
                LogMessageOnce(("once " + std::to_string(i % 10)).c_str(), kLogModeLog, t);
                UnregisterLogCallback(cb);
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    // Each thread's ten distinct keys were printed exactly once.
    EXPECT_EQ(40u, g_Console.size());
}

// Runs in a freshly started process, where the runtime statics were not created yet.
TEST(LogMessageOnceDeathTest, LogsEveryCallBeforeTheSetExists)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            g_Console.clear();
            SetConsolePrintHook(CaptureConsole);
            LogMessageOnce("early", kLogModeLog, 1);
            LogMessageOnce("early", kLogModeLog, 1);
            ClearLogMessageOnceSet();
            _exit(g_Console.size() == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LogAssertTest, LogMessageOnceKeysOnInstanceModeAndText)
{
    StaticInitRegistry::InitializeAll();
    LogMessageOnce("dup", kLogModeLog, 1);
    LogMessageOnce("dup", kLogModeLog, 1);
    LogMessageOnce("dup", kLogModeLog, 2);
    LogMessageOnce("dup", kLogModeError | kLogModeLog, 1);
    LogMessageOnce("dup2", kLogModeLog, 1);
    EXPECT_EQ(4u, g_Console.size());
    ClearLogMessageOnceSet();
    LogMessageOnce("dup", kLogModeLog, 1);
    EXPECT_EQ(5u, g_Console.size());
}

namespace
{
std::vector<std::string> g_Handled;
void RecordingHandler(LogType type, const char* format, va_list args)
{
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_Handled.push_back(std::to_string(type) + "|" + buffer);
}
}

TEST_F(LogAssertTest, HandlersGetTheirFormatsAndAreReleased)
{
    RegisterLogHandler(RecordingHandler);
    LogEntry withError = MakeEntry("io", kLogModeError);
    withError.errorNumber = 5;
    LogMessage(withError);
    LogMessage(MakeEntry("failed check", kLogModeAssert));
    LogMessage(MakeEntry("note", kLogModeLog));
    ReleaseLogHandlers();
    LogMessage(MakeEntry("after", kLogModeLog));
    EXPECT_EQ((std::vector<std::string>{"0|io (Error: 5)\n\n", "1|Assertion failed: failed check\n\n\n", "3|note\n\n"}),
        g_Handled);
}

TEST_F(LogAssertTest, BreakFlagRunsPolicyAfterPrinting)
{
    LogBreakPolicy previous = SetLogBreakPolicy(RecordLogBreak);
    uint32_t before = GetRecordedLogBreakCount();
    LogMessage(MakeEntry("fatal", kLogModeError | kLogModeBreak, 1));
    LogMessage(MakeEntry("not fatal", kLogModeError, 1));
    SetLogBreakPolicy(previous);
    EXPECT_EQ(before + 1, GetRecordedLogBreakCount());
    EXPECT_EQ(2u, g_Console.size());
}

#if defined(DAVOR_ASSERTS) && DAVOR_ASSERTS
TEST(LogBreakDeathTest, DefaultPolicyStopsTheProcess)
{
    EXPECT_DEATH(
        {
            SetLogBreakPolicy(nullptr);
            LogMessage(MakeEntry("fatal", kLogModeError | kLogModeBreak, 1));
        },
        "");
}
#endif

TEST_F(LogAssertTest, ConsoleKindsFollowModeBits)
{
    struct Case
    {
        uint32_t mode;
        int kind;
    } cases[] = {{0x4, 3}, {0x400 | 0x2, 3}, {0x80, 2}, {0x200, 2}, {0x2, 1}, {0x200000, 1}, {0x1, 0}, {0x20000, 0}};
    for (const Case& c : cases)
    {
        g_Console.clear();
        LogMessage(MakeEntry("k", c.mode));
        ASSERT_EQ(1u, g_Console.size());
        EXPECT_EQ(c.kind, g_Console[0].kind) << std::hex << c.mode;
    }
}

TEST_F(LogAssertTest, ConsolePrintfUsesKindFiveAndHookCanPassThrough)
{
    ConsolePrintf("value %d", 42);
    ASSERT_EQ(1u, g_Console.size());
    EXPECT_EQ(5, g_Console[0].kind);
    EXPECT_EQ("value 42", g_Console[0].text);
}

TEST_F(LogAssertTest, ConsolePrintLinesSplitsOnBreaksAndLength)
{
    ConsolePrintLines("\r\nab\n\ncd");
    EXPECT_EQ(2u, g_Console.size());
    EXPECT_EQ("ab\ncd\n", AllConsoleText());

    g_Console.clear();
    std::string longLine(3000, 'x');
    ConsolePrintLines(longLine.c_str(), -1);
    ASSERT_EQ(3u, g_Console.size());
    EXPECT_EQ(1024u, g_Console[0].text.size());
    EXPECT_EQ(1024u, g_Console[1].text.size());
    EXPECT_EQ(955u, g_Console[2].text.size());

    g_Console.clear();
    ConsolePrintLines(std::string(2500, 'y').c_str(), 2000);
    ASSERT_EQ(2u, g_Console.size());
    EXPECT_EQ(2001u, g_Console[0].text.size());
}
