// The script side of asset bundles: the script classes of the bundle module (the bundle's wrapper
// and the two request kinds, asynchronous operations whose native pointer word holds the load)
// and the internal calls that load bundles and their assets, wait for requests and unload.
#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Mono/MonoScriptClasses.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class AsyncOperation;

namespace DavorEngine
{
inline constexpr const char* kAssetBundleScriptClassesAssembly = "DavorEngine.AssetBundleModule.dll";

class AssetBundle : public Object
{
};

class AssetBundleCreateRequest : public AsyncOperation
{
};

class AssetBundleRequest : public AsyncOperation
{
};

class AssetBundleRecompressOperation : public AsyncOperation
{
};

// Registers the classes (and the engine classes they derive from) once; needs the script runtime.
void RegisterAssetBundleScriptClasses();
} // namespace DavorEngine

// A new script object of the request class bound to the operation: it holds the caller's
// reference, which its finalizer gives back on the main thread, and the operation keeps it alive
// until its completion event. Null (and the reference given back) without the class.
ScriptingObjectPtr CreateScriptAsyncOperation(ScriptingClassPtr klass, AsyncOperation* operation);
// The operation bound to a request object; null for null or an unbound object.
AsyncOperation* GetAsyncOperationFromScriptObject(ScriptingObjectPtr object);

namespace AssetBundleBindings
{
ScriptingObjectPtr LoadFromFileAsync_Internal(ScriptingObjectPtr path, uint32_t crc, uint64_t offset);
// Null for a null or empty array; else the loaded bundle's script object or null (logged).
ScriptingObjectPtr LoadFromMemory_Internal(ScriptingObjectPtr bytes, uint32_t crc);
// The instance calls raise NullReferenceException for a null or destroyed bundle and
// InvalidOperationException for a streamed-scene bundle. A null type means any type.
ScriptingObjectPtr LoadAsset_Internal(ScriptingObjectPtr self, ScriptingObjectPtr name, ScriptingObjectPtr type);
ScriptingObjectPtr LoadAssetAsync_Internal(ScriptingObjectPtr self, ScriptingObjectPtr name, ScriptingObjectPtr type);
// An array of DavorEngine.Object (every asset of the bundle for an empty name).
ScriptingObjectPtr LoadAssetWithSubAssets_Internal(ScriptingObjectPtr self, ScriptingObjectPtr name, ScriptingObjectPtr type);
void Unload(ScriptingObjectPtr self, bool unloadAllLoadedObjects);
// Request calls: a null or unbound request raises ArgumentNullException "_davor_self".
ScriptingObjectPtr AssetBundleCreateRequest_get_assetBundle(ScriptingObjectPtr self);
ScriptingObjectPtr AssetBundleRequest_get_asset(ScriptingObjectPtr self);
} // namespace AssetBundleBindings
