#include "Runtime/Export/MonoBehaviourInvoke.bindings.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/ScriptingDelayedInvoke.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
Object& Self(ScriptingObjectPtr self)
{
    Object* object = GetCachedPtrFromScriptingWrapper(self);
    if (object == nullptr)
        RaiseNullReferenceExceptionNoMessage();
    return *object;
}
} // namespace

namespace MonoBehaviourBindings
{
void InvokeDelayed(ScriptingObjectPtr self, ScriptingObjectPtr methodName, float time, float repeatRate)
{
    Object& behaviour = Self(self);
    ::InvokeDelayed(behaviour, ScriptingStringToCoreString(methodName).c_str(), time, repeatRate);
}

void CancelInvoke(ScriptingObjectPtr self, ScriptingObjectPtr methodName)
{
    Object& behaviour = Self(self);
    ::CancelInvoke(behaviour, ScriptingStringToCoreString(methodName).c_str());
}

void Internal_CancelInvokeAll(ScriptingObjectPtr self)
{
    ::CancelInvokeAll(Self(self));
}

bool IsInvoking(ScriptingObjectPtr self, ScriptingObjectPtr methodName)
{
    Object& behaviour = Self(self);
    return ::IsInvoking(behaviour, ScriptingStringToCoreString(methodName).c_str());
}

bool Internal_IsInvokingAll(ScriptingObjectPtr self)
{
    return ::IsInvokingAll(Self(self));
}
} // namespace MonoBehaviourBindings
