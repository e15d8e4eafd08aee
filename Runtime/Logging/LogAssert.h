// The engine's single reporting entry point: every error, assertion, warning, log line and
// script exception becomes one LogEntry passed to LogMessage, which attaches a stack trace and
// fans it out to the log callbacks, the log handlers and the console.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "Runtime/Logging/Console.h"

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
    kStackTraceLogNotForced = -1,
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
    kLogModeBreak = 0x10, // a fatal report: see SetLogBreakPolicy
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

// Callable from any thread.
void LogMessage(const LogEntry& entry);
// Fans an entry that already carries its stack traces out to callbacks, handlers and console.
void LogMessageDispatch(const LogEntry& entry);

// Fills a LogEntry for a native report and logs it.
void DebugStringToFile(const char* message, const char* file, int line, uint32_t mode, int32_t instanceID = 0);

// Logs each distinct (instance ID, mode, message) once until ClearLogMessageOnceSet.
void LogMessageOnce(const char* message, uint32_t mode, int32_t instanceID);
void ClearLogMessageOnceSet();

LogType LogTypeFromMode(uint32_t mode);
// Text forms: "Error", "Assert", "Warning", "Log", "Exception", "Debug"; false when unknown.
bool LogTypeFromString(const char* text, LogType& out);
// Text forms: "None", "ScriptOnly", "Full"; false when unknown.
bool StackTraceLogTypeFromString(const char* text, StackTraceLogType& out);

// Stack-trace settings per log type. A forced value (from the command line) wins over settings.
StackTraceLogType GetStackTraceLogType(LogType type);
StackTraceLogType GetForcedStackTraceLogType(LogType type);
void SetStackTraceLogTypeFromSettings(LogType type, StackTraceLogType value);
void ForceStackTraceLogTypeAll(StackTraceLogType value);
void ForceStackTraceLogType(LogType type, StackTraceLogType value);

inline constexpr const char* kStackTraceNotSupported = "Stacktrace is not supported on this platform.";

// The script stack-trace hook is declared in Runtime/Logging/ScriptStackTraceHook.h.

// Log callbacks run on the logging thread and are told whether it is the main thread.
// Registration and invocation are serialised, so any thread may register, unregister or log;
// a callback may itself log or change the list.
typedef void (*LogCallback)(const LogEntry& entry, LogType type, bool isMainThread);
typedef void (*LogCallbackWithUserData)(void* userData, const LogEntry& entry, LogType type, bool isMainThread);
bool RegisterLogCallback(LogCallback callback);
bool RegisterLogCallback(LogCallbackWithUserData callback, void* userData);
void UnregisterLogCallback(LogCallback callback);
void UnregisterLogCallback(LogCallbackWithUserData callback, void* userData);

// Log handlers receive each dispatched report as (log type, format, arguments).
typedef void (*LogHandler)(LogType type, const char* format, va_list args);
void RegisterLogHandler(LogHandler handler);
void ReleaseLogHandlers();

// What a report with the break flag does after it was dispatched. The default stops the
// process in builds with assertions and continues otherwise. Returns the previous policy.
typedef void (*LogBreakPolicy)(const LogEntry& entry);
LogBreakPolicy SetLogBreakPolicy(LogBreakPolicy policy);
// A policy that only counts break reports (test executables install it).
void RecordLogBreak(const LogEntry& entry);
uint32_t GetRecordedLogBreakCount();

namespace logdetail
{
inline const char* CStr(const char* text) { return text; }
template <size_t N>
inline const char* CStr(const char (&text)[N]) { return text; }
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
