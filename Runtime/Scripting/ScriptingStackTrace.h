// Script stack traces. Scripts are native code, so the bridge keeps a per-thread shadow stack of
// the script methods entered through the invocation boundary; it gives the stack trace of an
// exception caught at the boundary and of log reports made while scripts run. Also the scope that
// lets other threads call scripts.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// Marks a script method as running on this thread for its lifetime.
class ScriptingFrameScope
{
public:
    explicit ScriptingFrameScope(ScriptingMethodPtr method);
    ~ScriptingFrameScope();
    ScriptingFrameScope(const ScriptingFrameScope&) = delete;
    ScriptingFrameScope& operator=(const ScriptingFrameScope&) = delete;
};

// The running script methods of this thread, innermost first, one "Namespace.Class:Method (Types)"
// line each; empty when none runs.
void GetScriptingShadowStackTrace(core::string& out);

// Remembers this thread's stack for the exception just caught (the boundary calls it while the
// raising method's frame is still marked); the last one per thread is kept.
void RecordScriptingExceptionStackTrace(ScriptingObjectPtr exception);
// The stack remembered for the exception on this thread; false when none.
bool GetRecordedScriptingExceptionStackTrace(ScriptingObjectPtr exception, core::string& out);

// The log's stack-trace hook: nothing for reports that ask for none or for threads not attached
// to the script runtime; otherwise the script side's StackTraceUtility.ExtractStackTrace when the
// engine assembly has it, else the shadow stack; then "[file line n]" appended and the trace
// cleaned for the log.
void ScriptingLogStackTraceHook(const core::string& message, core::string& strippedStackTrace, core::string& stackTrace,
                                int32_t errorNumber, core::string& file, int32_t& line, uint32_t mode, int32_t instanceID);
void InstallScriptingLogStackTraceHook();
void UninstallScriptingLogStackTraceHook();

// Attaches a thread other than the main thread to the script runtime for script calls; the thread
// stays attached after the scope.
class ScopedScriptingThreadAttach
{
public:
    ScopedScriptingThreadAttach();
    ScopedScriptingThreadAttach(const ScopedScriptingThreadAttach&) = delete;
    ScopedScriptingThreadAttach& operator=(const ScopedScriptingThreadAttach&) = delete;
};
