#include "Runtime/Scripting/ScriptingStaticCalls.h"

namespace
{
const ScriptingStaticCallRuntime* s_Runtime = nullptr;
}

void SetScriptingStaticCallRuntime(const ScriptingStaticCallRuntime* runtime)
{
    s_Runtime = runtime;
}

ScriptingClassPtr FindScriptingClassInAssembly(const char* assemblyFileName, const char* classNamespace, const char* className)
{
    if (s_Runtime == nullptr || s_Runtime->findClassInAssembly == nullptr)
        return nullptr;
    return s_Runtime->findClassInAssembly(assemblyFileName, classNamespace, className);
}

ScriptingMethodPtr GetScriptingMethodByName(ScriptingClassPtr klass, const char* methodName, int argumentCount)
{
    if (klass == nullptr || s_Runtime == nullptr || s_Runtime->getMethodByName == nullptr)
        return nullptr;
    return s_Runtime->getMethodByName(klass, methodName, argumentCount);
}

void InvokeStaticScriptingMethod(ScriptingMethodPtr method)
{
    if (method == nullptr || s_Runtime == nullptr || s_Runtime->invokeStatic == nullptr)
        return;
    s_Runtime->invokeStatic(method);
}

void InvokeStaticScriptingMethod(ScriptingMethodPtr method, int32_t argument)
{
    if (method == nullptr || s_Runtime == nullptr || s_Runtime->invokeStaticWithInt == nullptr)
        return;
    s_Runtime->invokeStaticWithInt(method, argument);
}

void InvokeStaticScriptingMethodWithArguments(ScriptingMethodPtr method, void** arguments)
{
    if (method == nullptr || s_Runtime == nullptr || s_Runtime->invokeStaticWithArguments == nullptr)
        return;
    s_Runtime->invokeStaticWithArguments(method, arguments);
}

bool InvokeStaticScriptingMethodReturningBool(ScriptingMethodPtr method, void** arguments, bool defaultResult)
{
    if (method == nullptr || s_Runtime == nullptr || s_Runtime->invokeStaticReturningBool == nullptr)
        return defaultResult;
    bool result = defaultResult;
    return s_Runtime->invokeStaticReturningBool(method, arguments, &result) ? result : defaultResult;
}

void ScriptingGarbageCollectStep()
{
    if (s_Runtime != nullptr && s_Runtime->collectGarbageStep != nullptr)
        s_Runtime->collectGarbageStep();
}
