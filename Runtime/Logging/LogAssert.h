// The engine's single reporting entry point: every error, assertion, warning, log line and
// script exception becomes one LogEntry passed to LogMessage. Engine code never throws;
// it reports here with a fixed message text and returns a failure value.
#pragma once

#include <cstdint>

enum LogType : int32_t
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
    kLogTypeDebug = 5, // only an index of the stack-trace tables
    kLogTypeCount = 6,
};

enum StackTraceLogType : int32_t
{
    kStackTraceLogNone = 0,
    kStackTraceLogScriptOnly = 1,
    kStackTraceLogFull = 2,
};

// Mode bits of a LogEntry. The log type and console kind are derived from them.
enum LogMode : uint32_t
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeBreak = 0x10, // a fatal report: see the break policy of the logging unit
    kLogModeAssetError = 0x40,
    kLogModeAssetWarning = 0x80,
    kLogModeScriptingError = 0x100,
    kLogModeScriptingWarning = 0x200,
    kLogModeScriptingLog = 0x400,
    kLogModeCompileError = 0x800,
    kLogModeCompileWarning = 0x1000,
    kLogModeStickyError = 0x2000,
    kLogModeScriptCall = 0x4000,
    kLogModeMemoryReport = 0x8000,
    kLogModeScriptingException = 0x20000,
    kLogModeNoStackTrace = 0x40000,
    kLogModeScriptingAssertion = 0x200000,
    kLogModeStackTraceAttached = 0x400000,
};

// Native warnings share the script-warning bit: they always print the long console form.
inline constexpr uint32_t kLogModeWarning = kLogModeScriptingWarning;

struct LogEntry
{
    const char* message = "";
    const char* exceptionClassName = "";
    const char* strippedStackTrace = "";
    const char* stackTrace = nullptr;
    int32_t errorNumber = 0;
    const char* file = "";
    int32_t line = 0;
    uint32_t mode = 0;
    int32_t instanceID = 0;
    int32_t reserved32 = 0;
    int64_t reserved64 = 0;
    bool callLogCallbacks = true;
};

void LogMessage(const LogEntry& entry);

// Fills a LogEntry for a native report and logs it.
void DebugStringToFile(const char* message, const char* file, int line, uint32_t mode, int32_t instanceID = 0);

namespace logdetail
{
inline const char* CStr(const char* text) { return text; }
template <typename String>
inline const char* CStr(const String& text) { return text.c_str(); }
}

#define DAVOR_LOG_REPORT(message, mode, instanceID) \
    DebugStringToFile(::logdetail::CStr(message), "", __LINE__, mode, instanceID)

#define ErrorString(message) DAVOR_LOG_REPORT(message, kLogModeError, 0)
#define ErrorStringObjectID(message, instanceID) DAVOR_LOG_REPORT(message, kLogModeError, instanceID)
#define WarningString(message) DAVOR_LOG_REPORT(message, kLogModeWarning, 0)
#define WarningStringObjectID(message, instanceID) DAVOR_LOG_REPORT(message, kLogModeWarning, instanceID)
#define LogString(message) DAVOR_LOG_REPORT(message, kLogModeLog, 0)
#define AssertString(message) DAVOR_LOG_REPORT(message, kLogModeAssert, 0)
#define FatalErrorString(message) DAVOR_LOG_REPORT(message, kLogModeError | kLogModeBreak, 0)

// Assertions are checked in dev, asan and tsan builds and compile away in release.
#if defined(DAVOR_ASSERTS) && DAVOR_ASSERTS
#define AssertMsg(condition, message)              \
    do                                             \
    {                                              \
        if (!(condition))                          \
            AssertString(message);                 \
    } while (0)
#define Assert(condition) AssertMsg(condition, #condition)
#else
#define AssertMsg(condition, message) \
    do                                \
    {                                 \
        (void)sizeof(condition);      \
    } while (0)
#define Assert(condition) AssertMsg(condition, "")
#endif
