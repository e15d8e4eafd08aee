// The hook through which the scripting bridge supplies stack traces for reports whose
// stack-trace setting is ScriptOnly. Kept apart from LogAssert.h so that header stays light.
#pragma once

#include <cstdint>
#include "Runtime/Core/Containers/String.h"

// Fills the stripped and full stack traces of a report and may rewrite its file and line.
typedef void (*ScriptStackTraceHook)(const core::string& message, core::string& strippedStackTrace,
    core::string& stackTrace, int32_t errorNumber, core::string& file, int32_t& line, uint32_t mode,
    int32_t instanceID);

// Installs the hook, or removes it with null.
void SetScriptStackTraceHook(ScriptStackTraceHook hook);
