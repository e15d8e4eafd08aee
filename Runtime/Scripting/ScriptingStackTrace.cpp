#include "Runtime/Scripting/ScriptingStackTrace.h"

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Logging/Console.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/ScriptStackTraceHook.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/Word.h"

namespace
{
using ScriptRuntime::ScriptMethod;

// Deeper frames are counted but not named.
constexpr int kMaxShadowFrames = 256;
// A recorded trace is kept in a fixed buffer: threads end without telling the bridge.
constexpr size_t kRecordedTraceSize = 4096;

struct ShadowStack
{
    const ScriptMethod* frames[kMaxShadowFrames];
    int depth = 0;
    ScriptingObjectPtr recordedException = nullptr;
    char recordedTrace[kRecordedTraceSize];
};

thread_local ShadowStack t_Stack;

void AppendFrame(const ScriptMethod& method, core::string& out)
{
    const ScriptRuntime::ScriptClass* klass = method.declaringClass;
    if (klass != nullptr)
    {
        if (klass->nameSpace[0] != '\0')
        {
            out += klass->nameSpace;
            out += '.';
        }
        out += klass->name;
    }
    out += ':';
    out += method.name;
    out += " (";
    for (size_t i = 0; i < method.parameters.size(); ++i)
    {
        if (i != 0)
            out += ',';
        char* typeName = ScriptRuntime::GetTypeName(&method.parameters[i]);
        out += typeName != nullptr ? typeName : "";
        ScriptRuntime::FreeText(typeName);
    }
    out += ")\n";
}
} // namespace

ScriptingFrameScope::ScriptingFrameScope(ScriptingMethodPtr method)
{
    if (t_Stack.depth < kMaxShadowFrames)
        t_Stack.frames[t_Stack.depth] = reinterpret_cast<const ScriptMethod*>(method);
    ++t_Stack.depth;
}

ScriptingFrameScope::~ScriptingFrameScope()
{
    --t_Stack.depth;
}

void GetScriptingShadowStackTrace(core::string& out)
{
    out.clear();
    for (int i = (t_Stack.depth < kMaxShadowFrames ? t_Stack.depth : kMaxShadowFrames) - 1; i >= 0; --i)
    {
        if (t_Stack.frames[i] != nullptr)
            AppendFrame(*t_Stack.frames[i], out);
    }
}

void RecordScriptingExceptionStackTrace(ScriptingObjectPtr exception)
{
    core::string trace(kMemTempAlloc);
    GetScriptingShadowStackTrace(trace);
    t_Stack.recordedException = exception;
    strcpy_truncate(t_Stack.recordedTrace, trace.c_str(), kRecordedTraceSize, trace.size());
}

bool GetRecordedScriptingExceptionStackTrace(ScriptingObjectPtr exception, core::string& out)
{
    if (exception == nullptr || exception != t_Stack.recordedException)
        return false;
    out = t_Stack.recordedTrace;
    return true;
}

void ScriptingLogStackTraceHook(const core::string&, core::string& strippedStackTrace, core::string& stackTrace, int32_t,
                                core::string& file, int32_t& line, uint32_t mode, int32_t)
{
    if ((mode & kLogModeNoStackTrace) != 0 || ScriptRuntime::GetCurrentThread() == nullptr)
        return;

    core::string raw(kMemTempAlloc);
    ScriptingMethodPtr extract = nullptr;
    if (ScriptingClassPtr utility = FindScriptingClass("DavorEngine.dll", "DavorEngine", "StackTraceUtility"))
        extract = GetScriptingMethodByNameWithFlags(utility, "ExtractStackTrace", 0, 0);
    if (extract != nullptr)
    {
        ScriptingInvocation invocation(extract);
        invocation.logException = false;
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = invocation.Invoke(&exception);
        if (exception != nullptr)
        {
            ConsolePrintf("Failed to extract vo2diz stacktrace from Log message\n");
            return;
        }
        raw = ScriptingStringToCoreString(result);
    }
    else
        GetScriptingShadowStackTrace(raw);
    if (raw.empty())
        return;
    if ((mode & 0x4000u) == 0)
        raw = FormatString("%s\n[%s line %d]", raw.c_str(), file.c_str(), line);
    stackTrace = raw;
    PostprocessScriptingStackTrace(raw.c_str(), strippedStackTrace);
}

void InstallScriptingLogStackTraceHook()
{
    SetScriptStackTraceHook(&ScriptingLogStackTraceHook);
}

void UninstallScriptingLogStackTraceHook()
{
    SetScriptStackTraceHook(nullptr);
}

ScopedScriptingThreadAttach::ScopedScriptingThreadAttach()
{
    if (ScriptRuntime::IsInitialized() && ScriptRuntime::GetCurrentThread() == nullptr)
        ScriptRuntime::AttachThread(ScriptRuntime::GetCurrentDomain());
}
