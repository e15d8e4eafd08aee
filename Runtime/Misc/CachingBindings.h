// The native side of the script class Caching's cache selection: finding a download cache by its
// folder and choosing the cache new downloads are written to. Misuse raises script exceptions.
#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

namespace CachingBindings
{
// The handle of the first cache whose folder equals the path (backslashes as slashes, letter case
// ignored), -1 when none; an empty path raises ArgumentException "Invalid empty input cache path.".
int32_t GetCacheByPath(ScriptingObjectPtr path);
// The script side receives the cache structure (its handle) through ret.
void GetCacheByPath_Injected(ScriptingObjectPtr path, int32_t* ret);
// Makes the cache of that handle the one downloads are written to; an unknown handle or a
// read-only cache raises InvalidOperationException and leaves the choice as it was.
void SetCurrentCacheForWriting(int32_t handle);
void set_currentCacheForWriting_Injected(const int32_t* cache);
// Whether the handle names a known cache.
bool Cache_IsValid(int32_t handle);
} // namespace CachingBindings

namespace PlayerSupportBindings
{
int32_t get_platform();
int32_t GetOperatingSystemFamily();
} // namespace PlayerSupportBindings
