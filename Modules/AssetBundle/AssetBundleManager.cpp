#include "Modules/AssetBundle/AssetBundleManager.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "Modules/AssetBundle/AssetBundle.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"

namespace
{
AssetBundleManager* s_Manager = nullptr;

void CreateManager(void*)
{
    if (s_Manager == nullptr)
        s_Manager = DAVOR_NEW(AssetBundleManager, kMemManager)();
}

void DestroyManager(void*)
{
    if (s_Manager != nullptr)
    {
        DAVOR_DELETE(s_Manager, kMemManager);
        s_Manager = nullptr;
    }
}

StaticInitRegistration s_ManagerRegistration(&CreateManager, &DestroyManager);

class ReadLockScope
{
public:
    ReadLockScope(ReadWriteLock& lock, bool take) : m_Lock(take ? &lock : nullptr)
    {
        if (m_Lock != nullptr)
            m_Lock->ReadLock();
    }
    ~ReadLockScope()
    {
        if (m_Lock != nullptr)
            m_Lock->ReadUnlock();
    }

private:
    ReadWriteLock* m_Lock;
};

core::string ShortSceneName(core::string_ref path)
{
    return DeletePathNameExtension(GetLastPathNameComponent(path));
}
} // namespace

AssetBundleManager& GetAssetBundleManager()
{
    CreateManager(nullptr);
    return *s_Manager;
}

AssetBundleManager::AssetBundleManager()
    : m_BundlesByName(kMemManager), m_LoadingOperations(kMemManager), m_ScenesByPath(kMemManager), m_ScenesByShortName(kMemManager)
{
}

void AssetBundleManager::ComputeKeys(AssetBundle* bundle, core::string& fileKey, dynamic_array<core::string>& scenes)
{
    core::string path;
    if (PersistentManager* manager = GetPersistentManagerPtr())
        path = manager->GetPathOfInstanceID(bundle->GetInstanceID());
    fileKey = ToLower(DeletePathNameExtension(GetLastPathNameComponent(path)));
    if (bundle->m_IsStreamedSceneAssetBundle)
        for (const auto& entry : bundle->m_Container.entries)
            scenes.push_back(entry.first);
}

namespace
{
// The first entry whose name is not below the key (strcmp order).
template <class Table>
auto LowerBound(Table& table, const core::string& key)
{
    return std::lower_bound(table.begin(), table.end(), key,
                            [](const auto& e, const core::string& n) { return strcmp(e.name.c_str(), n.c_str()) < 0; });
}
} // namespace

void AssetBundleManager::SetEntry(dynamic_array<NamedBundle>& table, const core::string& name, AssetBundle* bundle, bool replace)
{
    auto at = LowerBound(table, name);
    if (at != table.end() && at->name == name)
    {
        if (replace)
            at->bundle = bundle;
        return;
    }
    table.insert(at, NamedBundle{name, bundle});
}

AssetBundle* AssetBundleManager::FindEntry(const dynamic_array<NamedBundle>& table, core::string_ref name)
{
    core::string key(name);
    auto at = LowerBound(table, key);
    return at != table.end() && at->name == key ? at->bundle : nullptr;
}

void AssetBundleManager::EraseEntry(dynamic_array<NamedBundle>& table, core::string_ref name, AssetBundle* bundle)
{
    core::string key(name);
    auto at = LowerBound(table, key);
    // Only the bundle's own entry goes: a newer bundle that took the name keeps it.
    if (at != table.end() && at->name == key && at->bundle == bundle)
        table.erase(at);
}

void AssetBundleManager::AddAssetBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    core::string fileKey;
    dynamic_array<core::string> scenes(kMemTempAlloc);
    ComputeKeys(bundle, fileKey, scenes);
    m_Lock.WriteLock();
    if (!bundle->m_IsStreamedSceneAssetBundle)
    {
        SetEntry(m_BundlesByName, bundle->m_AssetBundleName, bundle, true);
        SetEntry(m_BundlesByName, fileKey, bundle, true);
    }
    for (const core::string& scene : scenes)
    {
        AssetBundle* existing = FindEntry(m_ScenesByPath, scene);
        if (existing != nullptr)
        {
            WarningString(FormatString("Scene '%s' from AssetBundle '%s' is already registered with another AssetBundle '%s'.",
                                       scene.c_str(), bundle->GetName(), existing->GetName()));
            continue;
        }
        SetEntry(m_ScenesByPath, scene, bundle, false);
        SetEntry(m_ScenesByShortName, ShortSceneName(scene), bundle, false);
    }
    m_Lock.WriteUnlock();
}

void AssetBundleManager::RemoveAssetBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    core::string fileKey;
    dynamic_array<core::string> scenes(kMemTempAlloc);
    ComputeKeys(bundle, fileKey, scenes);
    m_Lock.WriteLock();
    if (!bundle->m_IsStreamedSceneAssetBundle)
    {
        EraseEntry(m_BundlesByName, bundle->m_AssetBundleName, bundle);
        EraseEntry(m_BundlesByName, fileKey, bundle);
    }
    for (const core::string& scene : scenes)
    {
        EraseEntry(m_ScenesByPath, scene, bundle);
        EraseEntry(m_ScenesByShortName, ShortSceneName(scene), bundle);
    }
    m_Lock.WriteUnlock();
}

AssetBundle* AssetBundleManager::FindBundleByName(const char* name)
{
    ReadLockScope lock(m_Lock, true);
    return FindEntry(m_BundlesByName, name);
}

void AssetBundleManager::AddLoadingOperation(IAssetBundleLoadingOperation* operation)
{
    if (operation == nullptr)
        return;
    m_Lock.WriteLock();
    m_LoadingOperations.push_back(operation);
    m_Lock.WriteUnlock();
}

void AssetBundleManager::RemoveLoadingOperation(IAssetBundleLoadingOperation* operation)
{
    if (operation == nullptr)
        return;
    m_Lock.WriteLock();
    auto at = std::find(m_LoadingOperations.begin(), m_LoadingOperations.end(), operation);
    if (at != m_LoadingOperations.end())
        m_LoadingOperations.erase(at);
    m_Lock.WriteUnlock();
}

void AssetBundleManager::GetLoadingInstanceIDs(dynamic_array<InstanceID>& out)
{
    ReadLockScope lock(m_Lock, true);
    if (m_LoadingOperations.empty())
        return;
    std::set<InstanceID> ids;
    dynamic_array<InstanceID> scratch(kMemTempAlloc);
    for (IAssetBundleLoadingOperation* operation : m_LoadingOperations)
    {
        scratch.clear();
        operation->GetLoadingInstanceIDs(scratch);
        ids.insert(scratch.begin(), scratch.end());
    }
    for (InstanceID id : ids)
        out.push_back(id);
}

bool AssetBundleManager::GetScenePaths(const char* sceneName, core::string& scenePath, core::string& sceneFilePath, core::string& sharedAssetsPath)
{
    ReadLockScope lock(m_Lock, true);
    core::string name(sceneName != nullptr ? sceneName : "");
    AssetBundle* bundle = nullptr;
    scenePath.clear();
    if (name.find('/') == core::string::npos)
    {
        bundle = FindEntry(m_ScenesByShortName, name);
        if (bundle != nullptr)
        {
            for (const auto& entry : bundle->m_Container.entries)
            {
                core::string shortName = ShortSceneName(entry.first);
                if (shortName.size() == name.size() && StrICmp(shortName.c_str(), name.c_str()) == 0)
                {
                    scenePath = entry.first;
                    break;
                }
            }
        }
    }
    else
    {
        core::string key = name;
        if (!BeginsWithCaseInsensitive(key, "Assets/"))
            key = "Assets/" + key;
        if (!EndsWith(key, ".davor"))
            key += ".davor";
        bundle = FindEntry(m_ScenesByPath, key);
        if (bundle != nullptr)
            scenePath = key;
    }
    if (bundle == nullptr)
        return false;
    ArchiveStorageReader* archive = bundle->m_Archive;
    if (archive == nullptr || !archive->IsDirectoryKnown() || archive->GetNodes().empty())
        return false;
    core::string folder = AppendPathName("archive:/", archive->GetMountPrefix());
    core::string fileName;
    if (!bundle->FindSceneFileName(scenePath, fileName))
    {
        core::string last = GetLastPathNameComponent(name);
        if (StrICmp(GetPathNameExtension(last).c_str(), "davor") == 0)
            last = DeletePathNameExtension(last);
        fileName = "BuildPlayer-" + last;
    }
    sceneFilePath = AppendPathName(folder, fileName);
    sharedAssetsPath = AppendPathNameExtension(sceneFilePath, "sharedAssets");
    return true;
}

AssetBundle* AssetBundleManager::FindBundleWithPreloadData(InstanceID id, AssetBundle* first, const dynamic_array<core::string>& dependencyNames,
                                                           dynamic_array<InstanceID>& out, bool lockHeld)
{
    ReadLockScope lock(m_Lock, !lockHeld);
    if (first != nullptr && first->AppendPreloadDataForAsset(id, out))
        return first;
    for (const core::string& name : dependencyNames)
    {
        AssetBundle* bundle = FindEntry(m_BundlesByName, name);
        if (bundle != nullptr && bundle->AppendPreloadDataForAsset(id, out))
            return bundle;
    }
    return nullptr;
}

void AssetBundleManager::CollectPreloadData(AssetBundle* bundle, const dynamic_array<core::string>& dependencyNames,
                                            dynamic_array<InstanceID>& ids, bool scriptsOnly, bool lockHeld)
{
    if (ids.empty())
        return;
    struct Pending
    {
        InstanceID id;
        AssetBundle* bundle;
        const dynamic_array<core::string>* names;
    };
    std::set<InstanceID> seen;
    dynamic_array<Pending> stack(kMemTempAlloc);
    dynamic_array<InstanceID> scratch(kMemTempAlloc);
    auto push = [&](const dynamic_array<InstanceID>& list, AssetBundle* owner, const dynamic_array<core::string>* names) {
        for (InstanceID id : list)
        {
            if (!seen.insert(id).second)
                continue;
            if (Object::FindRegisteredObject(id) == nullptr)
                stack.push_back(Pending{id, owner, names});
        }
    };
    push(ids, bundle, &dependencyNames);
    while (!stack.empty())
    {
        Pending next = stack.back();
        stack.pop_back();
        AssetBundle* found = FindBundleWithPreloadData(next.id, next.bundle, *next.names, scratch, lockHeld);
        if (found != nullptr)
            push(scratch, found, &found->m_Dependencies);
        scratch.clear();
    }
    ids.clear();
    for (InstanceID id : seen)
        ids.push_back(id);
    SortInstanceIDsForLoading(ids, scriptsOnly);
}

void AssetBundleManager::CollectPreloadDataForBundle(InstanceID bundleID, dynamic_array<InstanceID>& ids, bool scriptsOnly)
{
    ReadLockScope lock(m_Lock, true);
    Object* object = Object::FindRegisteredObject(bundleID);
    if (object == nullptr || !object->Is<AssetBundle>())
    {
        WarningString("Asset bundle was already unloaded.");
        return;
    }
    AssetBundle* bundle = static_cast<AssetBundle*>(object);
    CollectPreloadData(bundle, bundle->m_Dependencies, ids, scriptsOnly, true);
}
