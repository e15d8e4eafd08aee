// The script side of the bundle download handler: the script classes DownloadHandler (whose
// native pointer word holds the engine's handler) and DownloadHandlerAssetBundle, and the
// internal calls that create the native handler for a script handler and give its bundle.
#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Scripting/ScriptingTypes.h"

struct Hash128;

namespace DavorEngine::Networking
{
class DownloadHandler : public ScriptRuntime::Object
{
public:
    intptr_t m_Ptr = 0;
};

class DownloadHandlerAssetBundle : public DownloadHandler
{
};

// Registers both classes once; needs the script runtime.
void RegisterDownloadHandlerAssetBundleScriptClasses();
} // namespace DavorEngine::Networking

namespace DownloadHandlerAssetBundleBindings
{
// Make the native handler, store it in the script handler and return it; the script handler's
// finalizer deletes it on the main thread. A null script handler raises ArgumentNullException.
intptr_t Create(ScriptingObjectPtr obj, ScriptingObjectPtr url, uint32_t crc);
intptr_t CreateCached_Injected(ScriptingObjectPtr obj, ScriptingObjectPtr url, ScriptingObjectPtr name, const Hash128* hash, uint32_t crc);
// The bundle the download produced (waits for its load), or null; a null or unbound handler
// raises ArgumentNullException "_davor_self".
ScriptingObjectPtr get_assetBundle(ScriptingObjectPtr self);
} // namespace DownloadHandlerAssetBundleBindings
