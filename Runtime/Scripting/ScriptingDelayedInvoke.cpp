#include "Runtime/Scripting/ScriptingDelayedInvoke.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
void FreeName(void* name)
{
    std::free(name);
}

bool SameName(void* stored, void* wanted)
{
    const char* a = stored != nullptr ? static_cast<const char*>(stored) : "";
    const char* b = wanted != nullptr ? static_cast<const char*>(wanted) : "";
    return std::strcmp(a, b) == 0;
}
} // namespace

void InvokeDelayed(Object& behaviour, const char* methodName, float time, float repeatRate)
{
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (calls == nullptr)
        return;
    void* copy = methodName != nullptr ? strdup(methodName) : nullptr;
    calls->CallDelayed(&InvokeDelayedCallback, behaviour.GetInstanceID(), copy, &FreeName,
                       DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate, time, repeatRate);
}

void CancelInvoke(Object& behaviour, const char* methodName)
{
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallDelayed(behaviour.GetInstanceID(), &InvokeDelayedCallback, &SameName, const_cast<char*>(methodName));
}

void CancelInvokeAll(Object& behaviour)
{
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallDelayed(behaviour.GetInstanceID(), &InvokeDelayedCallback, nullptr, nullptr);
}

bool IsInvoking(Object& behaviour, const char* methodName)
{
    const DelayedCallManager* calls = GetDelayedCallManagerPtr();
    return calls != nullptr &&
           calls->HasDelayedCall(behaviour.GetInstanceID(), &InvokeDelayedCallback, &SameName, const_cast<char*>(methodName));
}

bool IsInvokingAll(Object& behaviour)
{
    const DelayedCallManager* calls = GetDelayedCallManagerPtr();
    return calls != nullptr && calls->HasDelayedCall(behaviour.GetInstanceID(), &InvokeDelayedCallback, nullptr, nullptr);
}

bool InvokeDelayedCallback(Object* behaviour, void* methodName)
{
    if (behaviour == nullptr || methodName == nullptr)
        return true;
    ScriptingObjectPtr instance = behaviour->GetCachedScriptingObject();
    if (instance == nullptr)
        return true;
    ScriptingMethodPtr method = GetScriptingMethodByNameWithFlags(ScriptingObjectGetClass(instance),
                                                                  static_cast<const char*>(methodName), -1,
                                                                  kScriptingMethodWithoutParameters);
    if (method == nullptr)
        return true;
    ScriptingInvocation invocation(instance, method);
    invocation.objectInstanceIDContextForException = static_cast<int32_t>(behaviour->GetInstanceID());
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    return true;
}
