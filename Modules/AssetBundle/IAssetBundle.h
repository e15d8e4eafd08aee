// The operations through which the engine core reaches the asset bundle module (installed with
// SetIAssetBundle when the module loads): the archive prefix, scene lookups, preload collection
// across bundles and the objects of asset loads in progress.
#pragma once

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
struct TypeRecord;

class IAssetBundle
{
public:
    IAssetBundle() = default;
    IAssetBundle(const IAssetBundle&) = delete;
    IAssetBundle& operator=(const IAssetBundle&) = delete;
    virtual ~IAssetBundle() = default;

    virtual const char* GetArchivePrefix() = 0;
    virtual bool GetScenePaths(const char* sceneName, core::string& scenePath, core::string& sceneFilePath, core::string& sharedAssetsPath) = 0;
    virtual void CollectPreloadDataFor(const dynamic_array<core::string>& dependencyNames, dynamic_array<InstanceID>& ids, bool scriptsOnly) = 0;
    virtual void GetLoadingInstanceIDs(dynamic_array<InstanceID>& out) = 0;
    virtual bool IsAssetBundleType(const TypeRecord* type) = 0;
    virtual bool GetPreloadDataForPath(Object* object, const char* assetPath, dynamic_array<InstanceID>& out) = 0;
};
