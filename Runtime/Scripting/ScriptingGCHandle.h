// Taking and releasing GC handles on script objects, and the one script call engine-side
// asynchronous operations make. The scripting bridge installs its implementation with
// SetScriptingGCHandleBridge; until then a strong handle is only the direct record and no script
// method can be called (there are no script objects without the bridge).
#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

struct ScriptingGCHandleBridge
{
    ScriptingGCHandle (*acquireStrong)(ScriptingObjectPtr object);
    void (*release)(ScriptingGCHandle& handle);
    ScriptingObjectPtr (*getTarget)(const ScriptingGCHandle& handle);
    // Calls DavorEngine.AsyncOperation::InvokeCompletionEvent on the object; exceptions are logged.
    void (*invokeAsyncOperationCompletion)(ScriptingObjectPtr object);
};

// Null restores the built-in direct records.
void SetScriptingGCHandleBridge(const ScriptingGCHandleBridge* bridge);

ScriptingGCHandle AcquireStrongScriptingGCHandle(ScriptingObjectPtr object);
// A handle that does not keep the object alive: its target reads null once the object is
// collected. Without the runtime's bridge there are no script objects to refer to: the handle stays
// empty.
ScriptingGCHandle AcquireWeakScriptingGCHandle(ScriptingObjectPtr object);
// Leaves the handle empty (handle -1, no object).
void ReleaseScriptingGCHandle(ScriptingGCHandle& handle);
// A strong handle's stored object, otherwise the handle's target; null when none.
ScriptingObjectPtr GetScriptingGCHandleTarget(const ScriptingGCHandle& handle);
void InvokeScriptAsyncOperationCompletion(ScriptingObjectPtr object);
