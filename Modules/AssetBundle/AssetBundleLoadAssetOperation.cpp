#include "Modules/AssetBundle/AssetBundleLoadAssetOperation.h"

#include <algorithm>

#include "Modules/AssetBundle/AssetBundle.h"
#include "Modules/AssetBundle/AssetBundleUtility.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/Format.h"

AssetBundleLoadAssetOperation::AssetBundleLoadAssetOperation(MemLabelId label, InstanceID bundleID, core::string_ref name, const AssetTypeFilter& type,
                                                             bool withSubAssets)
    : PreloadManagerOperation(label), m_Bundle(bundleID), m_AssetName(name), m_Type(type)
{
    GetAssetBundleManager().AddLoadingOperation(this);
    Object* object = Object::FindRegisteredObject(bundleID);
    if (object != nullptr && object->Is<AssetBundle>())
    {
        AssetBundle& bundle = *static_cast<AssetBundle*>(object);
        m_BundleName = bundle.m_AssetBundleName;
        AssetBundle::Range range = name.empty() ? bundle.GetAllAssets() : bundle.GetPathRange(name);
        Mutex::AutoLock lock(m_Mutex);
        CollectAssetsFromBundle(bundle, range, type, !withSubAssets, m_Objects, m_Candidates);
    }
    else
        WarningString(FormatString("AssetBundleRequest won't complete. Asset bundle %s was already unloaded.", m_BundleName.c_str()));
    GetPreloadManager().AddToQueue(this);
}

AssetBundleLoadAssetOperation::~AssetBundleLoadAssetOperation()
{
    GetAssetBundleManager().RemoveLoadingOperation(this);
}

void AssetBundleLoadAssetOperation::GetLoadingInstanceIDs(dynamic_array<InstanceID>& out)
{
    Mutex::AutoLock lock(m_Mutex);
    out.insert(out.end(), m_Objects.begin(), m_Objects.end());
}

void AssetBundleLoadAssetOperation::Perform()
{
    dynamic_array<InstanceID> loaded(kMemTempAlloc);
    dynamic_array<InstanceID> toLoad(kMemTempAlloc);
    {
        Mutex::AutoLock lock(m_Mutex);
        std::sort(m_Objects.begin(), m_Objects.end());
        m_Objects.erase(std::unique(m_Objects.begin(), m_Objects.end()), m_Objects.end());
        for (InstanceID id : m_Objects)
            (Object::FindRegisteredObject(id) != nullptr ? loaded : toLoad).push_back(id);
    }
    AssetBundleManager& manager = GetAssetBundleManager();
    manager.CollectPreloadDataForBundle(m_Bundle, toLoad, false);
    manager.CollectPreloadDataForBundle(m_Bundle, loaded, false);
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Objects.assign(toLoad.begin(), toLoad.end());
        m_Objects.insert(m_Objects.end(), loaded.begin(), loaded.end());
        m_ToLoad.assign(toLoad.begin(), toLoad.end());
    }
    SetProgress(0.9f);
}

void AssetBundleLoadAssetOperation::IntegrateMainThread()
{
    // Objects are read and awoken on the main thread.
    if (!m_ToLoad.empty())
        GetPersistentManager().LoadObjects(m_ToLoad);
    m_ToLoad.clear();
    SetProgress(1.0f);
}

Object* AssetBundleLoadAssetOperation::GetAsset()
{
    if (!IsDone())
        GetPreloadManager().WaitForAllOperations();
    for (InstanceID id : m_Candidates)
    {
        Object* object = Object::FindRegisteredObject(id);
        if (object == nullptr)
            object = GetPersistentManager().ReadObject(id);
        if (IsAssetOfType(object, m_Type))
            return object;
    }
    return nullptr;
}

void AssetBundleLoadAssetOperation::GetAllAssets(dynamic_array<Object*>& out)
{
    if (!IsDone())
        GetPreloadManager().WaitForAllOperations();
    for (InstanceID id : m_Candidates)
    {
        Object* object = Object::FindRegisteredObject(id);
        if (IsAssetOfType(object, m_Type))
            out.push_back(object);
    }
}

AssetBundleLoadAssetOperation* LoadAssetAsyncFromBundle(InstanceID bundleID, core::string_ref name, const AssetTypeFilter& type, bool withSubAssets)
{
    Object* object = Object::FindRegisteredObject(bundleID);
    if (object != nullptr && object->Is<AssetBundle>() && static_cast<AssetBundle*>(object)->m_IsStreamedSceneAssetBundle)
    {
        ErrorString("This method cannot be used on a streamed scene AssetBundle.");
        return nullptr;
    }
    return DAVOR_NEW(AssetBundleLoadAssetOperation, kMemDefault)(kMemDefault, bundleID, name, type, withSubAssets);
}
