#include "Runtime/Scripting/InternalCalls.h"

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
dynamic_array<InternalCallHook>& Hooks()
{
    static dynamic_array<InternalCallHook> s_Hooks(kMemDynamicArray);
    return s_Hooks;
}

StaticInitRegistration s_HooksRegistration([](void*) {}, [](void*) { Hooks().clear_dealloc(); }, 1);
} // namespace

void RegisterInternalCall(const char* name, const void* implementation)
{
    for (InternalCallHook hook : Hooks())
        hook(name, implementation);
    ScriptRuntime::AddInternalCall(name, implementation);
}

void RegisterInternalCallHook(InternalCallHook hook)
{
    Hooks().push_back(hook);
}
