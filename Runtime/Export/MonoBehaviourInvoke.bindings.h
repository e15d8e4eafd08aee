// The native side of the script component's delayed calls by name (Invoke, InvokeRepeating,
// CancelInvoke, IsInvoking). A null or destroyed component raises the null-reference exception.
#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

namespace MonoBehaviourBindings
{
void InvokeDelayed(ScriptingObjectPtr self, ScriptingObjectPtr methodName, float time, float repeatRate);
void CancelInvoke(ScriptingObjectPtr self, ScriptingObjectPtr methodName);
void Internal_CancelInvokeAll(ScriptingObjectPtr self);
bool IsInvoking(ScriptingObjectPtr self, ScriptingObjectPtr methodName);
bool Internal_IsInvokingAll(ScriptingObjectPtr self);
} // namespace MonoBehaviourBindings
