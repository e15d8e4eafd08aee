// Test helpers for internal calls: reaching them the way script code does (by signature in the
// runtime's table) and reading the script exception a call raised.
#pragma once

#include <string>

#include "Platform/ScriptRuntime/ScriptRuntime.h"

namespace scriptcalltest
{
template<typename Function>
Function ICall(const char* signature)
{
    return reinterpret_cast<Function>(const_cast<void*>(ScriptRuntime::ResolveInternalCall(signature)));
}

// "Class: message" of the script exception the call raised, or "" when it raised none.
template<typename Call>
std::string Raised(Call call)
{
    try
    {
        call();
    }
    catch (const ScriptRuntime::ManagedException& exception)
    {
        return std::string(exception.GetException()->GetClass()->name) + ": " + ScriptRuntime::GetExceptionMessage(exception.GetException()).c_str();
    }
    return "";
}
} // namespace scriptcalltest
