// Two small records of the script runtime's start: the debugger agent's options (none: the agent
// is not started) and the profiler state made at the runtime's start and freed at its shutdown.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Utilities/dynamic_array.h"

core::string GetDebuggerAgentOptions();

struct ScriptingProfilerState
{
    SimpleLock sampleLock;
    SimpleLock bufferLock;
    dynamic_array<uint8_t> buffer{kMemProfiler};
    // The command line asked for deep profiling ("deepprofiling").
    bool deepProfiling = false;
};

// A second creation keeps the first state.
void CreateScriptingProfilerState();
void DestroyScriptingProfilerState();
// Null outside the runtime's life.
ScriptingProfilerState* GetScriptingProfilerState();
