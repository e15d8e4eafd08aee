#include "Runtime/Logging/LogAssert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Logging/ScriptStackTraceHook.h"
#include "Runtime/Misc/RuntimeStatic.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
// Written during start-up (command line, player settings), read by every logging thread.
std::atomic<int32_t> s_ForcedStackTraceLogType[kLogTypeCount] = {-1, -1, -1, -1, -1, -1};
std::atomic<int32_t> s_StackTraceLogType[kLogTypeCount] = {
    kStackTraceLogScriptOnly, // Error
    kStackTraceLogScriptOnly, // Assert
    kStackTraceLogScriptOnly, // Warning
    kStackTraceLogNone,       // Log
    kStackTraceLogScriptOnly, // Exception
    kStackTraceLogScriptOnly, // Debug
};

const char* const kLogTypeNames[kLogTypeCount] = {"Error", "Assert", "Warning", "Log", "Exception", "Debug"};
const char* const kStackTraceLogTypeNames[] = {"None", "ScriptOnly", "Full"};

std::atomic<ScriptStackTraceHook> s_ScriptStackTraceHook{nullptr};

// A message logged while dispatching is still handled; one logged from within that is dropped.
constexpr int kMaxLogNestingDepth = 2;
thread_local int t_LogNestingDepth = 0;

// The log callbacks live in GlobalCallbacks::log. Callbacks run on every logging thread, so
// registration and invocation are serialised by one recursive lock: a callback may log (a
// nested dispatch) or change the list while it runs.
std::recursive_mutex s_LogListsMutex;

void InvokeLogCallbacks(const LogEntry& entry, LogType type)
{
    bool mainThread = CurrentThreadIsMainThread();
    std::lock_guard<std::recursive_mutex> lock(s_LogListsMutex);
    GlobalCallbacks::Get().log.Invoke(entry, type, mainThread);
}

// The log handler list: absent until the first handler is added, released at shutdown.
struct LogHandlerNode
{
    LogHandler handler;
    LogHandlerNode* next;
};

struct LogHandlerList
{
    LogHandlerNode* first;
    LogHandlerNode* last;
};

LogHandlerList* s_LogHandlers = nullptr;

void CallLogHandler(LogHandler handler, LogType type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    handler(type, format, args);
    va_end(args);
}

void BroadcastToLogHandlers(const LogEntry& entry, LogType type)
{
    std::lock_guard<std::recursive_mutex> lock(s_LogListsMutex);
    if (s_LogHandlers == nullptr)
        return;
    for (LogHandlerNode* node = s_LogHandlers->first; node != nullptr; node = node->next)
    {
        if (entry.errorNumber != 0)
            CallLogHandler(node->handler, type, "%s (Error: %d)\n\n", entry.message, entry.errorNumber);
        else if (type == kLogTypeAssert && entry.strippedStackTrace != nullptr)
            CallLogHandler(node->handler, type, "Assertion failed: %s\n\n\n%s", entry.message, entry.strippedStackTrace);
        else if (type == kLogTypeAssert)
            CallLogHandler(node->handler, type, "Assertion failed: %s\n\n", entry.message);
        else
            CallLogHandler(node->handler, type, "%s\n\n", entry.message);
    }
}

int ConsoleKindFromMode(uint32_t mode)
{
    if (mode & 0x404)
        return kConsoleKindLog;
    if (mode & 0x280)
        return kConsoleKindWarning;
    if (mode & 0x200002)
        return kConsoleKindAssert;
    return kConsoleKindPlain;
}

void ConsolePrintfKind(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ConsolePrintfKind(int kind, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleVPrintf(kind, format, args);
    va_end(args);
}

void PrintToConsole(const LogEntry& entry, LogType type)
{
    int kind = ConsoleKindFromMode(entry.mode);
    const char* message = entry.message;
    bool longForm = GetStackTraceLogType(type) != kStackTraceLogNone ||
        (entry.mode & (kLogModeScriptingError | kLogModeScriptingWarning)) != 0;
    if (!longForm)
    {
        ConsolePrintfKind(kind, "%s\n", message);
        return;
    }

    char errorPart[32] = "";
    if (entry.errorNumber != 0)
        snprintf(errorPart, sizeof(errorPart), "Error: %i ", entry.errorNumber);
    const char* stackTrace = entry.stackTrace;
    bool multiLine = stackTrace != nullptr || strchr(message, '\n') != nullptr;
    // The console text is the message followed by a line feed and the full stack trace.
    ConsolePrintfKind(kind, "%s%s%s %s(%sFilename: %s Line: %i)%s",
        message, stackTrace ? "\n" : "", stackTrace ? stackTrace : "",
        multiLine ? "\n" : "", errorPart, entry.file ? entry.file : "", entry.line,
        multiLine ? "\n\n" : "\n");
}

void DefaultLogBreakPolicy(const LogEntry&)
{
#if defined(DAVOR_ASSERTS) && DAVOR_ASSERTS
    abort();
#endif
}

std::atomic<LogBreakPolicy> s_LogBreakPolicy{DefaultLogBreakPolicy};
std::atomic<uint32_t> s_RecordedLogBreaks{0};

// The logged-once set, ordered by instance ID, then mode, then message bytes. Render and
// worker threads use it too, so it has its own lock.
struct LogOnceKey
{
    int32_t instanceID;
    uint32_t mode;
    core::string message;

    bool operator<(const LogOnceKey& other) const
    {
        if (instanceID != other.instanceID)
            return instanceID < other.instanceID;
        if (mode != other.mode)
            return mode < other.mode;
        return message < other.message;
    }
};

typedef std::set<LogOnceKey, std::less<LogOnceKey>, stl_allocator<LogOnceKey, kMemUtilityId>> LogOnceSet;

std::mutex s_LogOnceMutex;
// Created when the static registry initialises; before that every call logs.
RuntimeStatic<LogOnceSet> s_LogOnceSet(kMemUtility, 16, "Log System", "LogMessages");
}

LogType LogTypeFromMode(uint32_t mode)
{
    if (mode & 0x20000)
        return kLogTypeException;
    if (mode & 0x2951)
        return kLogTypeError;
    if (mode & 0x200002)
        return kLogTypeAssert;
    if (mode & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

bool LogTypeFromString(const char* text, LogType& out)
{
    if (text == nullptr)
        return false;
    for (int i = 0; i < kLogTypeCount; ++i)
    {
        if (strcmp(text, kLogTypeNames[i]) == 0)
        {
            out = static_cast<LogType>(i);
            return true;
        }
    }
    return false;
}

bool StackTraceLogTypeFromString(const char* text, StackTraceLogType& out)
{
    if (text == nullptr)
        return false;
    for (int i = 0; i < 3; ++i)
    {
        if (strcmp(text, kStackTraceLogTypeNames[i]) == 0)
        {
            out = static_cast<StackTraceLogType>(i);
            return true;
        }
    }
    return false;
}

static bool IsValidLogType(LogType type)
{
    return type >= 0 && type < kLogTypeCount;
}

StackTraceLogType GetStackTraceLogType(LogType type)
{
    if (!IsValidLogType(type))
        return kStackTraceLogNone;
    return static_cast<StackTraceLogType>(s_StackTraceLogType[type].load(std::memory_order_relaxed));
}

StackTraceLogType GetForcedStackTraceLogType(LogType type)
{
    if (!IsValidLogType(type))
        return kStackTraceLogNotForced;
    return static_cast<StackTraceLogType>(s_ForcedStackTraceLogType[type].load(std::memory_order_relaxed));
}

void SetStackTraceLogTypeFromSettings(LogType type, StackTraceLogType value)
{
    if (!IsValidLogType(type))
        return;
    int32_t forced = s_ForcedStackTraceLogType[type].load(std::memory_order_relaxed);
    s_StackTraceLogType[type].store(forced != kStackTraceLogNotForced ? forced : value, std::memory_order_relaxed);
}

void ForceStackTraceLogType(LogType type, StackTraceLogType value)
{
    if (!IsValidLogType(type))
        return;
    s_ForcedStackTraceLogType[type].store(value, std::memory_order_relaxed);
    if (value != kStackTraceLogNotForced)
        s_StackTraceLogType[type].store(value, std::memory_order_relaxed);
}

void ForceStackTraceLogTypeAll(StackTraceLogType value)
{
    for (int i = 0; i < kLogTypeCount; ++i)
        ForceStackTraceLogType(static_cast<LogType>(i), value);
}

void SetScriptStackTraceHook(ScriptStackTraceHook hook)
{
    s_ScriptStackTraceHook.store(hook, std::memory_order_release);
}

void LogMessage(const LogEntry& entry)
{
    LogType type = LogTypeFromMode(entry.mode);
    StackTraceLogType setting = (entry.mode & kLogModeNoStackTrace) ? kStackTraceLogNone : GetStackTraceLogType(type);
    if (setting != kStackTraceLogNone && (entry.mode & kLogModeStackTraceAttached))
    {
        LogMessageDispatch(entry);
        return;
    }

    LogEntry copy = entry;
    if (copy.message == nullptr)
        copy.message = "";
    copy.strippedStackTrace = "";
    copy.stackTrace = "";

    if (setting == kStackTraceLogFull)
    {
        copy.strippedStackTrace = kStackTraceNotSupported;
        copy.stackTrace = kStackTraceNotSupported;
    }
    else if (setting == kStackTraceLogScriptOnly)
    {
        ScriptStackTraceHook hook = s_ScriptStackTraceHook.load(std::memory_order_acquire);
        if (hook != nullptr)
        {
            core::string message(copy.message, kMemTempAlloc);
            core::string stripped(kMemTempAlloc);
            core::string full(kMemTempAlloc);
            core::string file(entry.file ? entry.file : "", kMemTempAlloc);
            hook(message, stripped, full, entry.errorNumber, file, copy.line, entry.mode, entry.instanceID);
            copy.file = file.c_str();
            copy.strippedStackTrace = stripped.c_str();
            copy.stackTrace = full.c_str();
            LogMessageDispatch(copy);
            return;
        }
    }
    LogMessageDispatch(copy);
}

void LogMessageDispatch(const LogEntry& entry)
{
    struct NestingScope
    {
        NestingScope() { ++t_LogNestingDepth; }
        ~NestingScope() { --t_LogNestingDepth; }
    } nesting;
    if (t_LogNestingDepth > kMaxLogNestingDepth)
        return;

    LogType type = LogTypeFromMode(entry.mode);
    if (entry.callLogCallbacks)
        InvokeLogCallbacks(entry, type);
    BroadcastToLogHandlers(entry, type);
    PrintToConsole(entry, type);

    if (entry.mode & kLogModeBreak)
        s_LogBreakPolicy.load(std::memory_order_acquire)(entry);
}

void DebugStringToFile(const char* message, const char* file, int line, uint32_t mode, int32_t instanceID)
{
    LogEntry entry;
    entry.message = message ? message : "";
    entry.file = file ? file : "";
    entry.line = line;
    entry.mode = mode;
    entry.instanceID = instanceID;
    LogMessage(entry);
}

void LogMessageOnce(const char* message, uint32_t mode, int32_t instanceID)
{
    if (message == nullptr)
        message = "";
    {
        std::lock_guard<std::mutex> lock(s_LogOnceMutex);
        if (LogOnceSet* set = s_LogOnceSet.Get())
        {
            if (!set->insert(LogOnceKey{instanceID, mode, core::string(message, kMemUtility)}).second)
                return;
        }
    }
    LogEntry entry;
    entry.message = message;
    entry.mode = mode;
    entry.instanceID = instanceID;
    LogMessage(entry);
}

void ClearLogMessageOnceSet()
{
    std::lock_guard<std::mutex> lock(s_LogOnceMutex);
    if (LogOnceSet* set = s_LogOnceSet.Get())
        set->clear();
}

bool RegisterLogCallback(LogCallback callback)
{
    if (callback == nullptr)
        return false;
    std::lock_guard<std::recursive_mutex> lock(s_LogListsMutex);
    return GlobalCallbacks::Get().log.Register(callback);
}

bool RegisterLogCallback(LogCallbackWithUserData callback, void* userData)
{
    if (callback == nullptr)
        return false;
    std::lock_guard<std::recursive_mutex> lock(s_LogListsMutex);
    return GlobalCallbacks::Get().log.Register(callback, userData);
}

void UnregisterLogCallback(LogCallback callback)
{
    std::lock_guard<std::recursive_mutex> lock(s_LogListsMutex);
    GlobalCallbacks::Get().log.Unregister(callback);
}

void UnregisterLogCallback(LogCallbackWithUserData callback, void* userData)
{
    std::lock_guard<std::recursive_mutex> lock(s_LogListsMutex);
    GlobalCallbacks::Get().log.Unregister(callback, userData);
}

void RegisterLogHandler(LogHandler handler)
{
    if (handler == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(s_LogListsMutex);
    if (s_LogHandlers == nullptr)
    {
        s_LogHandlers = static_cast<LogHandlerList*>(DAVOR_MALLOC(kMemLog, sizeof(LogHandlerList)));
        s_LogHandlers->first = nullptr;
        s_LogHandlers->last = nullptr;
    }
    LogHandlerNode* node = static_cast<LogHandlerNode*>(DAVOR_MALLOC(kMemLog, sizeof(LogHandlerNode)));
    node->handler = handler;
    node->next = nullptr;
    if (s_LogHandlers->last != nullptr)
        s_LogHandlers->last->next = node;
    else
        s_LogHandlers->first = node;
    s_LogHandlers->last = node;
}

void ReleaseLogHandlers()
{
    std::lock_guard<std::recursive_mutex> lock(s_LogListsMutex);
    if (s_LogHandlers == nullptr)
        return;
    LogHandlerNode* node = s_LogHandlers->first;
    while (node != nullptr)
    {
        LogHandlerNode* next = node->next;
        DAVOR_FREE(kMemLog, node);
        node = next;
    }
    DAVOR_FREE(kMemLog, s_LogHandlers);
    s_LogHandlers = nullptr;
}

LogBreakPolicy SetLogBreakPolicy(LogBreakPolicy policy)
{
    return s_LogBreakPolicy.exchange(policy != nullptr ? policy : DefaultLogBreakPolicy, std::memory_order_acq_rel);
}

void RecordLogBreak(const LogEntry&)
{
    s_RecordedLogBreaks.fetch_add(1, std::memory_order_relaxed);
}

uint32_t GetRecordedLogBreakCount()
{
    return s_RecordedLogBreaks.load(std::memory_order_relaxed);
}
