#include "Modules/AssetBundle/AssetBundleUtility.h"

#include <algorithm>
#include <set>

#include "Modules/AssetBundle/AssetBundle.h"
#include "Modules/AssetBundle/AssetBundleFileSystem.h"
#include "Modules/AssetBundle/AssetBundleLoadFromAsyncOperation.h"
#include "Modules/AssetBundle/AssetBundleManager.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRecord.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/File.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
Object* DereferenceLoading(InstanceID id)
{
    if (id == kInstanceIDNone)
        return nullptr;
    Object* object = Object::FindRegisteredObject(id);
    return object != nullptr ? object : GetPersistentManager().ReadObject(id);
}

bool Matches(const TypeRecord* type, const TypeRecord* requested)
{
    return type != nullptr && (requested == nullptr || type->IsDerivedFrom(requested));
}

enum StoredClassMatch
{
    kNoMatch,
    kMatchByClass,
    kAdmittedAsScriptComponent,
};

StoredClassMatch MatchStoredClass(const TypeRecord* stored, const AssetTypeFilter& type)
{
    if (stored == nullptr || stored->IsAbstract())
        return kNoMatch;
    if (type.script == nullptr)
        return Matches(stored, type.native) ? kMatchByClass : kNoMatch;
    ScriptingClassPtr klass = GetScriptingClassForRuntimeTypeIndex(stored->GetRuntimeTypeIndex());
    if (klass != nullptr && ScriptingClassIsSubclassOf(klass, type.script))
        return kMatchByClass;
    return stored->IsDerivedFrom(MonoBehaviour::GetTypeStatic()) ? kAdmittedAsScriptComponent : kNoMatch;
}

} // namespace

void CollectAssetsFromBundle(const AssetBundle& bundle, const AssetBundleRange& range, const AssetTypeFilter& type, bool firstOnly,
                             dynamic_array<InstanceID>& objects, dynamic_array<InstanceID>& candidates)
{
    for (const AssetBundle::ContainerEntry* const* it = range.begin; it != range.end; ++it)
    {
        const AssetInfo& info = (*it)->second;
        const StoredClassMatch match = MatchStoredClass(bundle.GetStoredClass(info.asset.GetInstanceID()), type);
        if (match == kNoMatch)
            continue;
        candidates.push_back(info.asset.GetInstanceID());
        bundle.AppendPreloadRange(info.preloadIndex, info.preloadSize, objects);
        if (firstOnly && match == kMatchByClass)
            break;
    }
}

bool IsAssetOfType(Object* object, const AssetTypeFilter& type)
{
    if (object == nullptr)
        return false;
    if (type.script == nullptr)
        return Matches(object->GetTypeRecord(), type.native);
    ScriptingObjectPtr scriptObject = GetOrCreateScriptingWrapper(object);
    return scriptObject != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(scriptObject), type.script);
}

namespace
{
void LoadAssets(AssetBundle& bundle, AssetBundle::Range range, const AssetTypeFilter& type, bool firstOnly, dynamic_array<Object*>& out)
{
    dynamic_array<InstanceID> objects(kMemTempAlloc);
    dynamic_array<InstanceID> candidates(kMemTempAlloc);
    CollectAssetsFromBundle(bundle, range, type, firstOnly, objects, candidates);
    dynamic_array<InstanceID> toLoad(kMemTempAlloc);
    for (InstanceID id : objects)
        if (Object::FindRegisteredObject(id) == nullptr)
            toLoad.push_back(id);
    std::sort(toLoad.begin(), toLoad.end());
    toLoad.erase(std::unique(toLoad.begin(), toLoad.end()), toLoad.end());
    AssetBundleManager& manager = GetAssetBundleManager();
    dynamic_array<InstanceID> scripts(toLoad);
    manager.CollectPreloadData(&bundle, bundle.m_Dependencies, scripts, true, false);
    GetPersistentManager().LoadObjects(scripts);
    for (InstanceID id : candidates)
        DereferenceLoading(id);
    dynamic_array<InstanceID> everything(toLoad);
    manager.CollectPreloadData(&bundle, bundle.m_Dependencies, everything, false, false);
    GetPersistentManager().LoadObjects(everything);
    for (InstanceID id : candidates)
    {
        Object* object = DereferenceLoading(id);
        if (IsAssetOfType(object, type))
            out.push_back(object);
    }
}
} // namespace

Object* LoadAssetFromBundle(AssetBundle& bundle, core::string_ref name, const AssetTypeFilter& type)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    LoadAssets(bundle, bundle.GetPathRange(name), type, true, objects);
    return objects.empty() ? nullptr : objects[0];
}

void LoadAssetWithSubAssetsFromBundle(AssetBundle& bundle, core::string_ref name, const AssetTypeFilter& type, dynamic_array<Object*>& out)
{
    LoadAssets(bundle, name.empty() ? bundle.GetAllAssets() : bundle.GetPathRange(name), type, false, out);
}

void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllLoadedObjects, bool unloadFiles)
{
    if (bundle == nullptr)
        return;
    GetAssetBundleManager().RemoveAssetBundle(bundle);
    ArchiveStorageReader* archive = bundle->m_Archive;
    if (archive == nullptr)
    {
        ErrorString("Resource file has already been unloaded.");
        return;
    }
    core::string storageFolder = bundle->m_StorageFolder;
    bool storageInCache = bundle->m_StorageInCache;
    const dynamic_array<ArchiveNode>& nodes = archive->GetNodes();
    core::string folder = "archive:/" + (nodes.empty() ? core::string() : GetArchiveMountPrefix(nodes[0].path));
    PersistentManager& manager = GetPersistentManager();
    dynamic_array<core::string> serializedFiles(kMemTempAlloc);
    for (const ArchiveNode& node : nodes)
    {
        core::string path = AppendPathName(folder, node.path);
        if ((node.flags & 4) != 0)
        {
            serializedFiles.push_back(path);
            if (unloadAllLoadedObjects)
            {
                std::set<InstanceID> loaded;
                manager.CollectLoadedInstanceIDs(path.c_str(), loaded);
                loaded.erase(bundle->GetInstanceID());
                // Components added at run time to the bundle's game objects go with them.
                for (InstanceID id : loaded)
                {
                    Object* object = Object::FindRegisteredObject(id);
                    if (object == nullptr || !object->Is<GameObject>())
                        continue;
                    GameObject* gameObject = static_cast<GameObject*>(object);
                    for (int32_t i = static_cast<int32_t>(gameObject->GetComponentCount()) - 1; i >= 0; --i)
                    {
                        Davor::Component* component = gameObject->GetComponentAtIndex(static_cast<uint32_t>(i));
                        if (component != nullptr && !component->IsPersistent())
                        {
                            gameObject->RemoveComponentAtIndex(static_cast<uint32_t>(i));
                            Object::DeleteRegisteredObject(component);
                        }
                    }
                }
                for (InstanceID id : loaded)
                    Object::DeleteObjectWithInstanceID(id);
            }
            if (unloadFiles)
                manager.ForgetFileInstanceIDs(path.c_str());
        }
        if (AsyncReadManager* reads = GetAsyncReadManager())
            reads->CloseCachedFile(path.c_str());
    }
    InstanceID bundleID = bundle->GetInstanceID();
    if (unloadFiles)
        manager.ForgetObject(bundleID, 1);
    Object::DeleteObjectWithInstanceID(bundleID);
    for (const core::string& path : serializedFiles)
        manager.UnloadFile(path.c_str(), true);
    GetAssetBundleFileSystem().UnmountArchive(archive);
    archive->Release();
    if (!storageFolder.empty())
    {
        if (storageInCache)
            GetCachingManager().ReleaseInUse(storageFolder.c_str());
        else
        {
            DeleteFileOrDirectory(storageFolder.c_str());
            GetFileSystem().ReleaseMemoryFileSystem();
        }
    }
}
