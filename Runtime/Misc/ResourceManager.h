// Where assets that no scene references are found: ResourceManager (a global manager) names the
// assets scripts load by path and what each needs; BuiltinResourceManager is the fixed table of
// the engine's own assets in "Library/davor default resources"; AssetReferenceStorage counts
// references that keep assets alive. Also the player data folder and ASCII lower-casing.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTransferSlots.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TransferFunctions/SerializeContainers.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Utilities/HashTable.h"
#include "Runtime/Utilities/dynamic_array.h"

struct GarbageCollectorMarker;
struct TypeRecord;

struct ResourceManager_Dependency
{
    PPtr<Object> m_Object;
    dynamic_array<PPtr<Object>> m_Dependencies;

    ResourceManager_Dependency() : m_Dependencies(kMemResource) {}
};

template <>
struct SerializeTraits<ResourceManager_Dependency> : SerializeTraitsBase<ResourceManager_Dependency>
{
    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template <class TransferFunction>
    static void Transfer(ResourceManager_Dependency& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Object, "m_Object");
        transfer.Transfer(data.m_Dependencies, "m_Dependencies");
        transfer.Align();
    }
};

// One path of the container: the lower-case path and its asset.
struct ResourceContainerEntry
{
    core::string first;
    PPtr<Object> second;

    ResourceContainerEntry() : first(kMemResource) {}
};

template <>
struct SerializeTraits<ResourceContainerEntry> : SerializeTraitsBase<ResourceContainerEntry>
{
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    static void Transfer(ResourceContainerEntry& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// An ordered multimap from path to asset: entries sorted by byte-wise path comparison, equal
// paths in the order they were added.
struct ResourceContainer
{
    dynamic_array<ResourceContainerEntry> entries;

    ResourceContainer() : entries(kMemResource) {}
    // Inserts after the entries with an equal path.
    void Insert(const core::string& path, PPtr<Object> asset);
};

template <>
struct SerializeTraits<ResourceContainer> : SerializeTraitsBase<ResourceContainer>
{
    static const char* GetTypeString() { return "map"; }
    template <class TransferFunction>
    static void Transfer(ResourceContainer& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.entries);
    }
};

class ResourceManager : public GlobalGameManager
{
    DAVOR_DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager)
public:
    using Range = std::pair<const ResourceContainerEntry*, const ResourceContainerEntry*>;

    ResourceManager(MemLabelId label, CreationMode mode);

    DAVOR_DECLARE_OBJECT_TRANSFERS()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The entries whose path equals the path lowered (ASCII), in container order.
    Range GetPathRange(const char* path) const;
    Range GetAll() const;
    // Appends id and, depth first, everything it depends on; each ID once.
    void CollectDependencies(InstanceID id, dynamic_array<InstanceID>& ids) const;
    // Loads everything id depends on, scripts first; id itself is not loaded.
    void PreloadDependencies(InstanceID id) const;

    ResourceContainer& GetContainer() { return m_Container; }
    dynamic_array<ResourceManager_Dependency>& GetDependentAssets() { return m_DependentAssets; }
    // Restores the sorted order of the dependency records (after changing them).
    void SortDependentAssets();

private:
    const ResourceManager_Dependency* FindDependency(InstanceID id) const;
    void PreloadPass(InstanceID id, bool scriptsOnly, dynamic_array<InstanceID>& visited) const;

    dynamic_array<ResourceManager_Dependency> m_DependentAssets;
    ResourceContainer m_Container;
};

template <class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    if (transfer.IsReading())
        m_Container.entries.clear();
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    transfer.Align();
    if (transfer.IsReading())
    {
        // Equal paths keep their stream order.
        ResourceContainer sorted;
        for (ResourceContainerEntry& entry : m_Container.entries)
            sorted.Insert(entry.first, entry.second);
        m_Container.entries.swap(sorted.entries);
        SortDependentAssets();
    }
}

// The manager in ManagerTable entry 12 (null when not loaded).
ResourceManager* GetResourceManagerPtr();

// The engine's own assets, found by (name, class).
class BuiltinResourceManager
{
public:
    struct Resource
    {
        const char* name; // constant text, not owned
        const TypeRecord* type; // null: the class is not part of this build
        int64_t localIdentifier;
        InstanceID instanceID;
    };

    explicit BuiltinResourceManager(MemLabelId label);

    // Fills the table from the built-in list; instance IDs come from the persistent manager.
    void InitializeResources();
    // The built-in object, loaded when needed; the error line and null when there is no entry of
    // exactly that class, it cannot be loaded or it is of another class.
    Object* GetResource(const TypeRecord* type, const char* name);
    // The entry's instance ID, or 0; loads nothing.
    InstanceID FindInstanceID(const TypeRecord* type, const char* name) const;
    // Destroys the loaded object of the entry at once; the entry stays.
    void ReleaseResource(const TypeRecord* type, const char* name);
    // Deletes every loaded built-in object, then empties the table.
    void UnloadAll();

    const dynamic_array<Resource>& GetResources() const { return m_Resources; }
    const core::string& GetResourcePath() const { return m_ResourcePath; }

private:
    const Resource* Find(const TypeRecord* type, const char* name) const;

    dynamic_array<Resource> m_Resources;
    core::string m_ResourcePath;
    bool m_AllowAnyName = false;
};

// Exists between the engine's static initialisation and its clean-up (null otherwise).
BuiltinResourceManager* GetBuiltinResourceManagerPtr();
BuiltinResourceManager& GetBuiltinResourceManager();
void InitializeBuiltinResources();

// Reference counts per instance ID; every counted ID keeps its object from being unloaded.
class AssetReferenceStorage
{
public:
    // Its counted IDs are roots of the unused-asset collection while it exists.
    explicit AssetReferenceStorage(MemLabelId label);
    ~AssetReferenceStorage();
    AssetReferenceStorage(const AssetReferenceStorage&) = delete;
    AssetReferenceStorage& operator=(const AssetReferenceStorage&) = delete;

    // Counts one more reference to id (0 is ignored).
    void Acquire(InstanceID id);
    // 0 or an ID not counted: nothing; the entry goes when its count reaches 0.
    void Release(InstanceID id);
    uint32_t GetCount(InstanceID id) const;
    // Calls visit for every counted ID.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (auto entry : m_Counts)
            visit(entry.first);
    }

private:
    static void MarkRoots(void* self, GarbageCollectorMarker& marker);

    core::hash_map<InstanceID, uint32_t> m_Counts;
};

// Made on first use, destroyed at process exit.
AssetReferenceStorage& GetAssetReferenceStorage();

// The application's contents folder joined with "Data".
core::string GetPlayerDataFolder();
// Lowers the ASCII capitals A to Z; other bytes unchanged.
void ToLowerInPlace(core::string& text);
