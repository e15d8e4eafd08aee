#include "Runtime/Mono/ScriptLoadingContext.h"

namespace
{
thread_local ScriptLoadingContext t_Context;
}

void SetScriptLoadingContext(void* first, void* second)
{
    t_Context.first = first;
    t_Context.second = second;
}

ScriptLoadingContext GetScriptLoadingContext()
{
    return t_Context;
}
