#include "Runtime/Misc/CachingBindings.h"

#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/PlayerSupport.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace CachingBindings
{
int32_t GetCacheByPath(ScriptingObjectPtr path)
{
    ScriptingExceptionPtr exception = nullptr;
    int32_t handle = -1;
    {
        const core::string text = ScriptingStringToCoreString(path);
        if (text.empty())
            exception = CreateArgumentException("Invalid empty input cache path.");
        else if (Cache* cache = GetCachingManager().GetCacheByPath(text.c_str()))
            handle = cache->GetHandle();
    }
    // Raised only once the engine's strings are gone.
    if (exception != nullptr)
        ScriptingRaiseException(exception);
    return handle;
}

void GetCacheByPath_Injected(ScriptingObjectPtr path, int32_t* ret)
{
    const int32_t handle = GetCacheByPath(path);
    if (ret != nullptr)
        *ret = handle;
}

void SetCurrentCacheForWriting(int32_t handle)
{
    ScriptingExceptionPtr exception = nullptr;
    {
        CachingManager& manager = GetCachingManager();
        Cache* cache = manager.GetCacheByHandle(handle);
        if (cache == nullptr)
            exception = CreateInvalidOperationException("The input cache is invalid.");
        else if (cache->IsReadOnly())
            exception = CreateInvalidOperationException("The input cache '%s' is readonly.", cache->GetFolder().c_str());
        else
            manager.SetCurrentCacheForWriting(cache);
    }
    if (exception != nullptr)
        ScriptingRaiseException(exception);
}

void set_currentCacheForWriting_Injected(const int32_t* cache)
{
    SetCurrentCacheForWriting(cache != nullptr ? *cache : 0);
}

bool Cache_IsValid(int32_t handle)
{
    return IsCacheValid(handle);
}
} // namespace CachingBindings

namespace PlayerSupportBindings
{
int32_t get_platform()
{
    return GetRuntimePlatform();
}

int32_t GetOperatingSystemFamily()
{
    return ::GetOperatingSystemFamily();
}
} // namespace PlayerSupportBindings
