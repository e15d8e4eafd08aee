#include "Runtime/Misc/CachingVersionBindings.h"

#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Utilities/Hash128.h"

namespace CachingBindings
{
namespace
{
Hash128 HashAt(const Hash128* hash)
{
    return hash != nullptr ? *hash : Hash128();
}
} // namespace

bool IsVersionCached_Injected(ScriptingObjectPtr url, ScriptingObjectPtr assetBundleName, const Hash128* hash)
{
    const core::string urlText = ScriptingStringToCoreString(url);
    const core::string nameText = ScriptingStringToCoreString(assetBundleName);
    return GetCachingManager().IsCached(urlText.c_str(), nameText.c_str(), HashAt(hash));
}

bool MarkAsUsed_Injected(ScriptingObjectPtr url, ScriptingObjectPtr assetBundleName, const Hash128* hash)
{
    const core::string urlText = ScriptingStringToCoreString(url);
    const core::string nameText = ScriptingStringToCoreString(assetBundleName);
    return GetCachingManager().MarkAsUsed(urlText.c_str(), nameText.c_str(), HashAt(hash));
}

void AddCache_Injected(ScriptingObjectPtr cachePath, bool isReadonly, int32_t* ret)
{
    ScriptingExceptionPtr exception = nullptr;
    {
        const core::string path = ScriptingStringToCoreString(cachePath);
        // An empty folder would put the cache's versions at the root of the file system.
        if (path.empty())
            exception = CreateArgumentException("Invalid empty input cache path.");
        else
        {
            const int32_t handle = GetCachingManager().AddCachePath(path.c_str(), isReadonly);
            if (ret != nullptr)
                *ret = handle;
        }
    }
    if (exception != nullptr)
        ScriptingRaiseException(exception);
}
} // namespace CachingBindings
