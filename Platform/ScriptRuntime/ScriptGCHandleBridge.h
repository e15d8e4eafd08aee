// Backs the engine's GC-handle records (Runtime/Scripting/ScriptingGCHandle.h) with this runtime's
// handles; Initialize installs it.
#pragma once

namespace ScriptRuntime
{
void InstallScriptingGCHandleBridge();
}
