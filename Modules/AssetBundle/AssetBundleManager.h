// Keeps every registered asset bundle: by name (so preload ranges can reach the bundles a bundle
// depends on), by scene path and short scene name, and the asset loads in progress so the unused
// asset collector keeps what they load. One per process, guarded by one read-write lock.
#pragma once

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Utilities/dynamic_array.h"

class AssetBundle;

// An asset load in progress: the objects it involves, read under its own lock.
class IAssetBundleLoadingOperation
{
public:
    virtual ~IAssetBundleLoadingOperation() = default;
    virtual void GetLoadingInstanceIDs(dynamic_array<InstanceID>& out) = 0;
};

class AssetBundleManager
{
public:
    AssetBundleManager();
    AssetBundleManager(const AssetBundleManager&) = delete;
    AssetBundleManager& operator=(const AssetBundleManager&) = delete;

    void AddAssetBundle(AssetBundle* bundle);
    void RemoveAssetBundle(AssetBundle* bundle);
    void AddLoadingOperation(IAssetBundleLoadingOperation* operation);
    void RemoveLoadingOperation(IAssetBundleLoadingOperation* operation);

    AssetBundle* FindBundleByName(const char* name);
    bool GetScenePaths(const char* sceneName, core::string& scenePath, core::string& sceneFilePath, core::string& sharedAssetsPath);
    void CollectPreloadData(AssetBundle* bundle, const dynamic_array<core::string>& dependencyNames, dynamic_array<InstanceID>& ids,
                            bool scriptsOnly, bool lockHeld);
    void CollectPreloadDataForBundle(InstanceID bundle, dynamic_array<InstanceID>& ids, bool scriptsOnly);
    AssetBundle* FindBundleWithPreloadData(InstanceID id, AssetBundle* first, const dynamic_array<core::string>& dependencyNames,
                                           dynamic_array<InstanceID>& out, bool lockHeld);
    void GetLoadingInstanceIDs(dynamic_array<InstanceID>& out);

private:
    struct NamedBundle
    {
        core::string name;
        AssetBundle* bundle;
    };
    static void ComputeKeys(AssetBundle* bundle, core::string& fileKey, dynamic_array<core::string>& scenes);
    static void SetEntry(dynamic_array<NamedBundle>& table, const core::string& name, AssetBundle* bundle, bool replace);
    static AssetBundle* FindEntry(const dynamic_array<NamedBundle>& table, core::string_ref name);
    static void EraseEntry(dynamic_array<NamedBundle>& table, core::string_ref name, AssetBundle* bundle);

    // Sorted by strcmp of the names.
    dynamic_array<NamedBundle> m_BundlesByName;
    dynamic_array<IAssetBundleLoadingOperation*> m_LoadingOperations;
    dynamic_array<NamedBundle> m_ScenesByPath;
    dynamic_array<NamedBundle> m_ScenesByShortName;
    ReadWriteLock m_Lock;
};

AssetBundleManager& GetAssetBundleManager();
