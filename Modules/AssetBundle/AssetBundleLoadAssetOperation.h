// An asynchronous asset load from a bundle: the matching assets and their preload ranges are
// collected when it is made, completed across the bundle's dependencies on the preload thread,
// and loaded when it integrates. While it exists its objects count as in use.
#pragma once

#include "Modules/AssetBundle/AssetBundleManager.h"
#include "Modules/AssetBundle/AssetBundleUtility.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/PreloadManager/PreloadManagerOperation.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

class AssetBundle;
class Object;

class AssetBundleLoadAssetOperation : public PreloadManagerOperation, public IAssetBundleLoadingOperation
{
public:
    // Queues itself on the preload manager; the caller keeps one reference. A bundle already
    // unloaded gives a request that completes with nothing.
    AssetBundleLoadAssetOperation(MemLabelId label, InstanceID bundle, core::string_ref name, const AssetTypeFilter& type, bool withSubAssets);
    ~AssetBundleLoadAssetOperation() override;

    void Perform() override;
    void IntegrateMainThread() override;
    void GetLoadingInstanceIDs(dynamic_array<InstanceID>& out) override;

    // Main thread: waits for the preload manager, then the first loaded candidate of the type.
    Object* GetAsset();
    // Every loaded candidate of the type, in container order.
    void GetAllAssets(dynamic_array<Object*>& out);

private:
    InstanceID m_Bundle;
    core::string m_BundleName;
    core::string m_AssetName;
    AssetTypeFilter m_Type;
    dynamic_array<InstanceID> m_Candidates;
    dynamic_array<InstanceID> m_Objects;
    dynamic_array<InstanceID> m_ToLoad;
    Mutex m_Mutex;
};

// The script entry: null when the bundle holds streamed scenes (which have no loadable assets).
AssetBundleLoadAssetOperation* LoadAssetAsyncFromBundle(InstanceID bundle, core::string_ref name, const AssetTypeFilter& type, bool withSubAssets);
