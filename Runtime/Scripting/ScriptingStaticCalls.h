// Lookups of script classes and methods by name, calls of static script methods and a step of the
// script collector, as engine code that runs scripted hooks (start-up, scene events) needs them.
// The script runtime installs its implementation when it starts; while none is installed there
// are no script classes, so every lookup answers null and nothing is called.
#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

struct ScriptingStaticCallRuntime
{
    ScriptingClassPtr (*findClassInAssembly)(const char* assemblyFileName, const char* classNamespace, const char* className);
    ScriptingMethodPtr (*getMethodByName)(ScriptingClassPtr klass, const char* methodName, int argumentCount);
    // Calls a static method with no arguments; an exception is logged by the runtime and not passed on.
    void (*invokeStatic)(ScriptingMethodPtr method);
    // The same with one 32-bit integer argument.
    void (*invokeStaticWithInt)(ScriptingMethodPtr method, int32_t argument);
    // The same with the method's own arguments: each entry is the address of a value (for a
    // value type, of its data) or, for a reference argument, the script object itself.
    void (*invokeStaticWithArguments)(ScriptingMethodPtr method, void** arguments) = nullptr;
    // A step of the script collector's work.
    void (*collectGarbageStep)() = nullptr;
    // Calls a static method that answers a boolean; false when it raised (logged) or answered nothing.
    bool (*invokeStaticReturningBool)(ScriptingMethodPtr method, void** arguments, bool* result) = nullptr;
};

// Null uninstalls.
void SetScriptingStaticCallRuntime(const ScriptingStaticCallRuntime* runtime);

// The class, or null when absent. A nested class is named with '/' between the names.
ScriptingClassPtr FindScriptingClassInAssembly(const char* assemblyFileName, const char* classNamespace, const char* className);
// The method of that name, with any argument count when argumentCount is -1; null when absent.
ScriptingMethodPtr GetScriptingMethodByName(ScriptingClassPtr klass, const char* methodName, int argumentCount);
void InvokeStaticScriptingMethod(ScriptingMethodPtr method);
void InvokeStaticScriptingMethod(ScriptingMethodPtr method, int32_t argument);
// arguments holds one entry per parameter of the method (see invokeStaticWithArguments).
void InvokeStaticScriptingMethodWithArguments(ScriptingMethodPtr method, void** arguments);
// The method's boolean answer; defaultResult when there is no method or runtime, or the call
// raised (the runtime logs it).
bool InvokeStaticScriptingMethodReturningBool(ScriptingMethodPtr method, void** arguments, bool defaultResult);
// A step of the script runtime's garbage collection; nothing without a runtime.
void ScriptingGarbageCollectStep();
