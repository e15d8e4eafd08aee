// The native side of the script class Caching's version queries and cache folders: whether a
// version of a bundle is cached, marking it used, and adding a folder as a cache.
#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

struct Hash128;

namespace CachingBindings
{
// The hash comes by address (all zero when none is given).
bool IsVersionCached_Injected(ScriptingObjectPtr url, ScriptingObjectPtr assetBundleName, const Hash128* hash);
bool MarkAsUsed_Injected(ScriptingObjectPtr url, ScriptingObjectPtr assetBundleName, const Hash128* hash);
// Adds the folder as a cache and writes its handle; an empty path raises ArgumentException
// "Invalid empty input cache path." and adds nothing.
void AddCache_Injected(ScriptingObjectPtr cachePath, bool isReadonly, int32_t* ret);
} // namespace CachingBindings
