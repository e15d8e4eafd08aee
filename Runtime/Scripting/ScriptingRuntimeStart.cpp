#include "Runtime/Scripting/ScriptingRuntimeStart.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/CommandLine.h"

namespace
{
ScriptingProfilerState* s_ProfilerState = nullptr;
}

core::string GetDebuggerAgentOptions()
{
    return core::string(kMemString);
}

void CreateScriptingProfilerState()
{
    if (s_ProfilerState != nullptr)
        return;
    s_ProfilerState = DAVOR_NEW(ScriptingProfilerState, kMemProfiler)();
    s_ProfilerState->deepProfiling = HasCommandLineOption("deepprofiling");
}

void DestroyScriptingProfilerState()
{
    DAVOR_DELETE(s_ProfilerState, kMemProfiler);
    s_ProfilerState = nullptr;
}

ScriptingProfilerState* GetScriptingProfilerState()
{
    return s_ProfilerState;
}
