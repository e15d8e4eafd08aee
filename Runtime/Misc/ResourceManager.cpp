#include "Runtime/Misc/ResourceManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/RuntimeStatic.h"
#include "Runtime/Misc/UnusedAssetCollector.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

DAVOR_IMPLEMENT_OBJECT_CLASS(ResourceManager, kResourceManagerClassID, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(ResourceManager)

namespace
{
constexpr const char* kBuiltinResourcesFile = "Library/davor default resources";

bool KeyLess(const core::string& a, const core::string& b)
{
    return std::strcmp(a.c_str(), b.c_str()) < 0;
}

// Loaded from the persistent manager when not live.
Object* ResolveInstanceID(InstanceID id)
{
    if (id == kInstanceIDNone)
        return nullptr;
    Object* object = Object::FindRegisteredObject(id);
    if (object == nullptr && GetPersistentManagerPtr() != nullptr)
        object = GetPersistentManager().ReadObject(id);
    return object;
}

bool Contains(const dynamic_array<InstanceID>& ids, InstanceID id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

struct BuiltinRow
{
    int64_t localIdentifier;
    const char* name;
    const char* className;
};

// Filled in this order, then sorted by (name, ClassID).
constexpr BuiltinRow kBuiltinRows[] = {
    {17, "Internal-ErrorShader.shader", "Shader"},
    {68, "Internal-Clear.shader", "Shader"},
    {69, "Internal-Colored.shader", "Shader"},
    {300, "Internal-Skinning.compute", "ComputeShader"},
    {301, "Internal-BlendShape.compute", "ComputeShader"},
    {10001, "Soft.psd", "Texture2D"},
    {10100, "Arial.ttf", "Material"},
    {10101, "Font.shader", "Shader"},
    {10102, "Arial.ttf", "Font"},
    {10103, "Arial.ttf", "Texture2D"},
    {10202, "Cube.fbx", "Mesh"},
    {10206, "New-Cylinder.fbx", "Mesh"},
    {10207, "New-Sphere.fbx", "Mesh"},
    {10208, "New-Capsule.fbx", "Mesh"},
    {10209, "New-Plane.fbx", "Mesh"},
    {10210, "Quad.fbx", "Mesh"},
    {10211, "icosphere.fbx", "Mesh"},
    {10212, "icosahedron.fbx", "Mesh"},
    {10213, "pyramid.fbx", "Mesh"},
    {10200, "Sphere.fbx", "Mesh"},
    {10203, "Cylinder.fbx", "Mesh"},
    {10204, "Plane.fbx", "Mesh"},
    {10205, "Capsule.fbx", "Mesh"},
    {10401, "EscToExit_back.png", "Texture2D"},
    {10402, "EscToExit_text.png", "Texture2D"},
    {10411, "WarningSign.psd", "Texture2D"},
    {10403, "DavorSplash-cube.png", "Texture2D"},
    {10404, "DavorSplash-cube.png", "Sprite"},
    {11000, "GameSkin/GameSkin.guiskin", "MonoBehaviour"},
    {11001, "GameSkin/box.png", "Texture2D"},
    {11002, "GameSkin/button active.png", "Texture2D"},
    {11003, "GameSkin/button hover.png", "Texture2D"},
    {11004, "GameSkin/button on hover.png", "Texture2D"},
    {11005, "GameSkin/button on.png", "Texture2D"},
    {11006, "GameSkin/button.png", "Texture2D"},
    {11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D"},
    {11008, "GameSkin/horizontal scrollbar.png", "Texture2D"},
    {11009, "GameSkin/horizontalslider.png", "Texture2D"},
    {11010, "GameSkin/slider thumb active.png", "Texture2D"},
    {11011, "GameSkin/slider thumb.png", "Texture2D"},
    {11012, "GameSkin/slidert humb hover.png", "Texture2D"},
    {11013, "GameSkin/toggle active.png", "Texture2D"},
    {11014, "GameSkin/toggle hover.png", "Texture2D"},
    {11015, "GameSkin/toggle on hover.png", "Texture2D"},
    {11016, "GameSkin/toggle on.png", "Texture2D"},
    {11017, "GameSkin/toggle on active.png", "Texture2D"},
    {11018, "GameSkin/toggle.png", "Texture2D"},
    {11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D"},
    {11020, "GameSkin/vertical scrollbar.png", "Texture2D"},
    {11021, "GameSkin/verticalslider.png", "Texture2D"},
    {11022, "GameSkin/window on.png", "Texture2D"},
    {11023, "GameSkin/window.png", "Texture2D"},
    {11024, "GameSkin/textfield.png", "Texture2D"},
    {11025, "GameSkin/textfield on.png", "Texture2D"},
    {11026, "GameSkin/textfield hover.png", "Texture2D"},
    {11994, "TemplateAsset", "MonoScript"},
    {11996, "VisualTreeAsset", "MonoScript"},
    {11997, "StyleSheet", "MonoScript"},
    {12001, "GUISkin", "MonoScript"},
    {15000, "VR/DavorSplash-HolographicTrackingLoss.png", "Texture2D"},
    {13312, "Tile", "MonoScript"},
    {13313, "TileBase", "MonoScript"},
};

// No class sorts before any class.
int32_t ClassOrder(const TypeRecord* type)
{
    return type != nullptr ? type->GetClassID() : -1;
}

bool ResourceLess(const BuiltinResourceManager::Resource& a, const char* name, const TypeRecord* type)
{
    const int byName = std::strcmp(a.name, name);
    return byName != 0 ? byName < 0 : ClassOrder(a.type) < ClassOrder(type);
}

RuntimeStatic<BuiltinResourceManager> s_BuiltinResourceManager(kMemResource, alignof(BuiltinResourceManager), "Managers",
                                                                "BuiltinResourceManager");
RuntimeStatic<AssetReferenceStorage> s_AssetReferenceStorage(kMemAssetReference, 16, "Managers", "AssetReferenceStorage");

// The player data folder, computed on first use.
struct PlayerDataFolder
{
    explicit PlayerDataFolder(MemLabelId label) : path(label) {}
    Mutex lock;
    core::string path;
    bool known = false;
};
RuntimeStatic<PlayerDataFolder> s_PlayerDataFolder(kMemUtility, alignof(PlayerDataFolder), "Utility", "PlayerDataFolder");
} // namespace

// ---- ResourceManager ----

void ResourceContainer::Insert(const core::string& path, PPtr<Object> asset)
{
    ResourceContainerEntry* position = std::upper_bound(entries.begin(), entries.end(), path,
                                                        [](const core::string& key, const ResourceContainerEntry& entry) { return KeyLess(key, entry.first); });
    const size_t index = static_cast<size_t>(position - entries.begin());
    ResourceContainerEntry entry;
    entry.first = path;
    entry.second = asset;
    entries.insert(entries.begin() + index, entry);
}

ResourceManager::ResourceManager(MemLabelId label, CreationMode mode) : GlobalGameManager(label, mode), m_DependentAssets(label)
{
}

ResourceManager::Range ResourceManager::GetPathRange(const char* path) const
{
    core::string key(path != nullptr ? path : "", kMemTempAlloc);
    ToLowerInPlace(key);
    auto range = std::equal_range(m_Container.entries.begin(), m_Container.entries.end(), key,
                                  [](const auto& a, const auto& b) {
                                      if constexpr (std::is_same_v<std::decay_t<decltype(a)>, core::string>)
                                          return KeyLess(a, b.first);
                                      else
                                          return KeyLess(a.first, b);
                                  });
    return Range(range.first, range.second);
}

ResourceManager::Range ResourceManager::GetAll() const
{
    return Range(m_Container.entries.begin(), m_Container.entries.end());
}

void ResourceManager::SortDependentAssets()
{
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), [](const ResourceManager_Dependency& a, const ResourceManager_Dependency& b) {
        return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
    });
}

const ResourceManager_Dependency* ResourceManager::FindDependency(InstanceID id) const
{
    auto found = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), id,
                                  [](const ResourceManager_Dependency& record, InstanceID key) { return record.m_Object.GetInstanceID() < key; });
    return found != m_DependentAssets.end() && found->m_Object.GetInstanceID() == id ? &*found : nullptr;
}

void ResourceManager::CollectDependencies(InstanceID id, dynamic_array<InstanceID>& ids) const
{
    if (Contains(ids, id))
        return;
    ids.push_back(id);
    const ResourceManager_Dependency* record = FindDependency(id);
    if (record == nullptr)
        return;
    for (const PPtr<Object>& dependency : record->m_Dependencies)
        CollectDependencies(dependency.GetInstanceID(), ids);
}

void ResourceManager::PreloadPass(InstanceID id, bool scriptsOnly, dynamic_array<InstanceID>& visited) const
{
    if (Contains(visited, id))
        return;
    const ResourceManager_Dependency* record = FindDependency(id);
    if (record == nullptr)
        return;
    visited.push_back(id);
    const TypeRecord* scriptType = TypeRegistry::FindTypeByName("MonoScript");
    for (const PPtr<Object>& pointer : record->m_Dependencies)
    {
        const InstanceID dependency = pointer.GetInstanceID();
        if (scriptsOnly)
        {
            Object* live = Object::FindRegisteredObject(dependency);
            const TypeRecord* type = live != nullptr ? live->GetTypeRecord()
                                     : GetPersistentManagerPtr() != nullptr ? GetPersistentManager().GetStoredClass(dependency)
                                                                            : nullptr;
            if (type != nullptr && type == scriptType)
                ResolveInstanceID(dependency);
        }
        else
            ResolveInstanceID(dependency);
        PreloadPass(dependency, scriptsOnly, visited);
    }
}

void ResourceManager::PreloadDependencies(InstanceID id) const
{
    dynamic_array<InstanceID> visited(kMemTempAlloc);
    PreloadPass(id, true, visited);
    visited.clear();
    PreloadPass(id, false, visited);
}

ResourceManager* GetResourceManagerPtr()
{
    Object* manager = GetGlobalManager(kResourceManagerIndex);
    return manager != nullptr && manager->Is<ResourceManager>() ? static_cast<ResourceManager*>(manager) : nullptr;
}

// ---- BuiltinResourceManager ----

BuiltinResourceManager::BuiltinResourceManager(MemLabelId label) : m_Resources(label), m_ResourcePath(label)
{
}

void BuiltinResourceManager::InitializeResources()
{
    m_ResourcePath = kBuiltinResourcesFile;
    m_AllowAnyName = true;
    m_Resources.clear();
    PersistentManager* persistent = GetPersistentManagerPtr();
    for (const BuiltinRow& row : kBuiltinRows)
    {
        Resource resource;
        resource.name = row.name;
        resource.type = TypeRegistry::FindTypeByName(row.className);
        resource.localIdentifier = row.localIdentifier;
        resource.instanceID = persistent != nullptr ? persistent->GetInstanceIDForPath(m_ResourcePath.c_str(), row.localIdentifier) : kInstanceIDNone;
        m_Resources.push_back(resource);
    }
    std::stable_sort(m_Resources.begin(), m_Resources.end(),
                     [](const Resource& a, const Resource& b) { return ResourceLess(a, b.name, b.type); });
}

const BuiltinResourceManager::Resource* BuiltinResourceManager::Find(const TypeRecord* type, const char* name) const
{
    if (name == nullptr)
        return nullptr;
    auto found = std::lower_bound(m_Resources.begin(), m_Resources.end(), name,
                                  [type](const Resource& entry, const char* key) { return ResourceLess(entry, key, type); });
    if (found == m_Resources.end() || std::strcmp(found->name, name) != 0 || ClassOrder(found->type) != ClassOrder(type))
        return nullptr;
    return &*found;
}

InstanceID BuiltinResourceManager::FindInstanceID(const TypeRecord* type, const char* name) const
{
    const Resource* resource = Find(type, name);
    return resource != nullptr ? resource->instanceID : kInstanceIDNone;
}

Object* BuiltinResourceManager::GetResource(const TypeRecord* type, const char* name)
{
    if (!m_AllowAnyName && (name == nullptr || (std::strcmp(name, "Soft.psd") != 0 && std::strcmp(name, "Default-Material.mat") != 0)))
        return nullptr;
    Object* object = ResolveInstanceID(FindInstanceID(type, name));
    if (object != nullptr && type != nullptr && object->IsDerivedFrom(type))
        return object;
    ErrorString(FormatString("The resource %s could not be loaded from the resource file!", name != nullptr ? name : ""));
    return nullptr;
}

void BuiltinResourceManager::ReleaseResource(const TypeRecord* type, const char* name)
{
    const Resource* resource = Find(type, name);
    if (resource == nullptr)
        return;
    if (Object* object = Object::FindRegisteredObject(resource->instanceID))
        DeleteObjectImmediately(object);
}

void BuiltinResourceManager::UnloadAll()
{
    for (const Resource& resource : m_Resources)
    {
        if (Object* object = Object::FindRegisteredObject(resource.instanceID))
            DeleteObjectImmediately(object);
    }
    m_Resources.clear();
}

BuiltinResourceManager* GetBuiltinResourceManagerPtr()
{
    return s_BuiltinResourceManager.Get();
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    if (s_BuiltinResourceManager.Get() == nullptr)
        s_BuiltinResourceManager.Initialize();
    return *s_BuiltinResourceManager;
}

void InitializeBuiltinResources()
{
    GetBuiltinResourceManager().InitializeResources();
}

// ---- AssetReferenceStorage ----

AssetReferenceStorage::AssetReferenceStorage(MemLabelId label) : m_Counts(label)
{
    GlobalCallbacks::Get().collectUnloadRoots.Register(&AssetReferenceStorage::MarkRoots, this);
}

AssetReferenceStorage::~AssetReferenceStorage()
{
    GlobalCallbacks::Get().collectUnloadRoots.Unregister(&AssetReferenceStorage::MarkRoots, this);
}

void AssetReferenceStorage::MarkRoots(void* self, GarbageCollectorMarker& marker)
{
    static_cast<AssetReferenceStorage*>(self)->ForEach([&marker](InstanceID id) { MarkInstanceIDReachable(id, marker); });
}

void AssetReferenceStorage::Acquire(InstanceID id)
{
    if (id != kInstanceIDNone)
        ++m_Counts[id];
}

void AssetReferenceStorage::Release(InstanceID id)
{
    if (id == kInstanceIDNone)
        return;
    auto found = m_Counts.find(id);
    if (found == m_Counts.end())
        return;
    if (--found->second == 0)
        m_Counts.erase(found);
}

uint32_t AssetReferenceStorage::GetCount(InstanceID id) const
{
    auto found = m_Counts.find(id);
    return found != m_Counts.end() ? found->second : 0;
}

AssetReferenceStorage& GetAssetReferenceStorage()
{
    if (s_AssetReferenceStorage.Get() == nullptr)
        s_AssetReferenceStorage.Initialize();
    return *s_AssetReferenceStorage;
}

// ---- Paths ----

core::string GetPlayerDataFolder()
{
    if (s_PlayerDataFolder.Get() == nullptr)
        s_PlayerDataFolder.Initialize();
    PlayerDataFolder& folder = *s_PlayerDataFolder;
    Mutex::AutoLock lock(folder.lock);
    if (!folder.known)
    {
        folder.path = AppendPathName(GetFileSystem().GetApplicationContentsPath(), "Data");
        folder.known = true;
    }
    return folder.path;
}

void ToLowerInPlace(core::string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c >= 'A' && c <= 'Z')
            text[i] = static_cast<char>(c - 'A' + 'a');
    }
}
