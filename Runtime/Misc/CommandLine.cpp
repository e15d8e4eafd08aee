#include "Runtime/Misc/CommandLine.h"

#include <cctype>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Utilities/Word.h"

namespace
{
int s_Argc = 0;
const char* const* s_Argv = nullptr;

bool s_Batchmode = false;
bool s_Headless = false;
bool s_NoGraphics = false;
bool s_TestRun = false;
bool s_Automated = false;

bool MatchesOption(const char* arg, const char* name)
{
    return arg != nullptr && arg[0] == '-' && StrICmp(arg + 1, name) == 0;
}

bool EndsValueList(const char* arg)
{
    return arg == nullptr || arg[0] == '\0' || (arg[0] == '-' && arg[1] != '\0' && !isdigit(static_cast<unsigned char>(arg[1])));
}

void ApplyStackTraceOptions()
{
    if (HasCommandLineOption("stackTraceLogType"))
    {
        StackTraceLogType value;
        if (StackTraceLogTypeFromString(GetFirstValueForCommandLineOption("stackTraceLogType"), value))
            ForceStackTraceLogTypeAll(value);
    }
    if (HasCommandLineOption("forceFullStacktrace"))
    {
        for (const char* text : GetValuesForCommandLineOption("forceFullStacktrace"))
        {
            LogType type;
            if (LogTypeFromString(text, type))
                ForceStackTraceLogType(type, kStackTraceLogFull);
        }
    }
}
}

void SetupArgv(int argc, const char* const* argv)
{
    s_Argc = argv != nullptr && argc > 0 ? argc : 0;
    s_Argv = argv;
    s_Batchmode = HasCommandLineOption("batchmode");
    s_Headless = HasCommandLineOption("headless");
    s_NoGraphics = HasCommandLineOption("nographics");
    s_TestRun = HasCommandLineOption("runTests") || HasCommandLineOption("runEditorTests");
    s_Automated = HasCommandLineOption("automated");
    ApplyStackTraceOptions();
}

int GetArgc()
{
    return s_Argc;
}

const char* const* GetArgv()
{
    return s_Argv;
}

bool HasCommandLineOption(const char* name)
{
    if (name == nullptr)
        return false;
    for (int i = 0; i < s_Argc; ++i)
    {
        if (MatchesOption(s_Argv[i], name))
            return true;
    }
    return false;
}

std::span<const char* const> GetValuesForCommandLineOption(const char* name)
{
    if (name == nullptr)
        return {};
    for (int i = 0; i < s_Argc; ++i)
    {
        if (!MatchesOption(s_Argv[i], name))
            continue;
        int first = i + 1;
        int end = first;
        while (end < s_Argc && !EndsValueList(s_Argv[end]))
            ++end;
        return std::span<const char* const>(s_Argv + first, static_cast<size_t>(end - first));
    }
    return {};
}

const char* GetFirstValueForCommandLineOption(const char* name)
{
    std::span<const char* const> values = GetValuesForCommandLineOption(name);
    return values.empty() ? "" : values[0];
}

bool IsBatchmode()
{
    return s_Batchmode;
}

void SetIsBatchmode(bool batchmode)
{
    s_Batchmode = batchmode;
}

bool IsHeadless()
{
    return s_Headless || (s_Batchmode && s_NoGraphics) || BootConfig::HasKey("headless");
}

bool IsHumanControllingUs()
{
    return !(s_Batchmode || s_Automated || s_TestRun);
}
