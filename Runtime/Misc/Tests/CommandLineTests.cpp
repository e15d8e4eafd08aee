#include "Runtime/Misc/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"

namespace
{
std::vector<std::string> ValuesOf(const char* name)
{
    std::vector<std::string> values;
    for (const char* v : GetValuesForCommandLineOption(name))
        values.push_back(v);
    return values;
}
typedef std::vector<std::string> Strings;
}

TEST(CommandLineTest, OptionsMatchWholeArgumentIgnoringCase)
{
    static const char* args[] = {"player", "-BatchMode", "-nographics", "-debugallocator", "-seed", "-5", "-x"};
    SetupArgv(7, args);
    EXPECT_TRUE(HasCommandLineOption("batchmode"));
    EXPECT_TRUE(HasCommandLineOption("DEBUGALLOCATOR"));
    EXPECT_FALSE(HasCommandLineOption("debug"));
    EXPECT_FALSE(HasCommandLineOption("player"));
    EXPECT_TRUE(IsBatchmode());
    EXPECT_TRUE(IsHeadless());
    EXPECT_FALSE(IsHumanControllingUs());
    EXPECT_EQ((Strings{"-5"}), ValuesOf("seed"));
    EXPECT_STREQ("-5", GetFirstValueForCommandLineOption("seed"));
    EXPECT_TRUE(ValuesOf("x").empty());
    EXPECT_STREQ("", GetFirstValueForCommandLineOption("absent"));
}

TEST(CommandLineTest, ValueListsStopAtOptionsAndEmptyArguments)
{
    static const char* args[] = {"p", "-list", "a", "-", "-3", "", "b", "-list", "c"};
    SetupArgv(9, args);
    EXPECT_EQ((Strings{"a", "-", "-3"}), ValuesOf("list"));
    static const char* nonAscii[] = {"p", "-list", "a", "-\xC3\xA9"};
    SetupArgv(4, nonAscii);
    EXPECT_EQ((Strings{"a"}), ValuesOf("list"));
}

TEST(CommandLineTest, RunModesFromFlags)
{
    struct Case
    {
        std::vector<const char*> args;
        bool batch;
        bool headless;
        bool human;
    } cases[] = {
        {{"p"}, false, false, true},
        {{"p", "-batchmode"}, true, false, false},
        {{"p", "-headless"}, false, true, true},
        {{"p", "-nographics"}, false, false, true},
        {{"p", "-automated"}, false, false, false},
        {{"p", "-runEditorTests"}, false, false, false},
    };
    for (Case& c : cases)
    {
        SetupArgv(static_cast<int>(c.args.size()), c.args.data());
        EXPECT_EQ(c.batch, IsBatchmode()) << c.args.back();
        EXPECT_EQ(c.headless, IsHeadless()) << c.args.back();
        EXPECT_EQ(c.human, IsHumanControllingUs()) << c.args.back();
    }
    SetIsBatchmode(true);
    EXPECT_TRUE(IsBatchmode());
}

TEST(CommandLineTest, StackTraceLogTypeNeedsExactSpelling)
{
    static const char* lower[] = {"p", "-stackTraceLogType", "full"};
    SetupArgv(3, lower);
    EXPECT_EQ(kStackTraceLogNotForced, GetForcedStackTraceLogType(kLogTypeError));

    static const char* exact[] = {"p", "-stackTraceLogType", "None"};
    SetupArgv(3, exact);
    for (int i = 0; i < kLogTypeCount; ++i)
        EXPECT_EQ(kStackTraceLogNone, GetStackTraceLogType(static_cast<LogType>(i)));
    SetStackTraceLogTypeFromSettings(kLogTypeError, kStackTraceLogFull);
    EXPECT_EQ(kStackTraceLogNone, GetStackTraceLogType(kLogTypeError));
}

TEST(CommandLineTest, ForceFullStacktraceForListedTypes)
{
    ForceStackTraceLogTypeAll(kStackTraceLogNotForced);
    static const char* args[] = {"p", "-forceFullStacktrace", "Warning", "Log", "error", "-other", "Assert"};
    SetupArgv(7, args);
    EXPECT_EQ(kStackTraceLogFull, GetStackTraceLogType(kLogTypeWarning));
    EXPECT_EQ(kStackTraceLogFull, GetStackTraceLogType(kLogTypeLog));
    EXPECT_EQ(kStackTraceLogNotForced, GetForcedStackTraceLogType(kLogTypeError));
    EXPECT_EQ(kStackTraceLogNotForced, GetForcedStackTraceLogType(kLogTypeAssert));
    SetStackTraceLogTypeFromSettings(kLogTypeWarning, kStackTraceLogNone);
    EXPECT_EQ(kStackTraceLogFull, GetStackTraceLogType(kLogTypeWarning));
}
