// The engine object that stands for one loaded asset bundle: its stored table of contents (asset
// paths to objects with their preload ranges, dependencies, scenes) read from the bundle's first
// serialized file, the lookups rebuilt after every transfer, and at run time the archive it was
// read from and the folder of its converted data.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectTransferSlots.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TransferFunctions/SerializeContainers.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Utilities/dynamic_array.h"

class ArchiveStorageReader;
struct TypeRecord;

struct AssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

template <>
struct SerializeTraits<AssetInfo> : SerializeTraitsBase<AssetInfo>
{
    static const char* GetTypeString() { return "AssetInfo"; }
    template <class TransferFunction>
    static void Transfer(AssetInfo& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

// One entry of a stored "map": a "pair" of "first" and "second".
template <class K, class V>
struct StoredPair
{
    K first;
    V second;
};

template <class K, class V>
struct SerializeTraits<StoredPair<K, V>> : SerializeTraitsBase<StoredPair<K, V>>
{
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    static void Transfer(StoredPair<K, V>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// A map stored as an array of pairs, kept in memory as the array itself.
template <class K, class V>
struct StoredMap
{
    typedef StoredPair<K, V> value_type;
    dynamic_array<value_type> entries;
};

template <class K, class V>
struct SerializeTraits<StoredMap<K, V>> : SerializeTraitsBase<StoredMap<K, V>>
{
    static const char* GetTypeString() { return "map"; }
    template <class TransferFunction>
    static void Transfer(StoredMap<K, V>& data, TransferFunction& transfer) { transfer.TransferSTLStyleArray(data.entries); }
};

// A set stored as an array; kept in memory in stored order.
template <class T>
struct StoredSet
{
    typedef T value_type;
    dynamic_array<T> entries;
};

template <class T>
struct SerializeTraits<StoredSet<T>> : SerializeTraitsBase<StoredSet<T>>
{
    static const char* GetTypeString() { return "set"; }
    template <class TransferFunction>
    static void Transfer(StoredSet<T>& data, TransferFunction& transfer) { transfer.TransferSTLStyleArray(data.entries); }
};

class AssetBundle : public NamedObject
{
    DAVOR_DECLARE_OBJECT_CLASS(AssetBundle, NamedObject)
public:
    enum PathFlags : int32_t
    {
        kIndexNameWithoutExtension = 1,
        kIndexFileName = 2,
        kLowerCaseQueries = 4,
    };
    typedef StoredPair<core::string, AssetInfo> ContainerEntry;
    // Entries [begin, end) of the container.
    struct Range
    {
        const ContainerEntry* const* begin;
        const ContainerEntry* const* end;
        size_t size() const { return static_cast<size_t>(end - begin); }
        bool empty() const { return begin == end; }
    };

    AssetBundle(MemLabelId label, CreationMode mode);
    ~AssetBundle() override;

    DAVOR_DECLARE_OBJECT_TRANSFERS()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Container entries whose key is the name; names without '/' also match file names.
    Range GetPathRange(core::string_ref name) const;
    Range GetAllAssets() const;
    bool AppendPreloadDataForAsset(InstanceID id, dynamic_array<InstanceID>& out) const;
    void AppendPreloadRange(int32_t preloadIndex, int32_t preloadSize, dynamic_array<InstanceID>& out) const;
    const TypeRecord* GetStoredClass(InstanceID id) const;
    bool FindSceneFileName(core::string_ref scenePath, core::string& fileName) const;
    void RebuildLookups();

    // Entries are kept sorted by key (equal keys in insertion order).
    void AddContainerEntry(const char* path, const AssetInfo& info);
    void AddSceneHash(const char* scenePath, const char* fileName);

    uint32_t m_RuntimeCompatibility;
    AssetInfo m_MainAsset;
    dynamic_array<PPtr<Object>> m_PreloadTable;
    StoredMap<core::string, AssetInfo> m_Container;
    ArchiveStorageReader* m_Archive;
    core::string m_StorageFolder;
    bool m_StorageInCache;
    core::string m_AssetBundleName;
    dynamic_array<core::string> m_Dependencies;
    bool m_IsStreamedSceneAssetBundle;
    bool m_ExplicitDataLayout;
    int32_t m_PathFlags;
    StoredMap<core::string, core::string> m_SceneHashes;

private:
    struct NameIndexEntry
    {
        core::string name;
        const ContainerEntry* entry;
    };
    struct InstanceIDEntry
    {
        InstanceID id;
        const ContainerEntry* entry;
        const TypeRecord* type;
    };
    static Range FindInIndex(const dynamic_array<NameIndexEntry>& index, const dynamic_array<const ContainerEntry*>& order,
                             core::string_ref name);
    void SortContainer();
    void ApplyPathFlagRule();
    const InstanceIDEntry* FindInstanceID(InstanceID id) const;

    // Pointers into m_Container in key order, and the same pointers ordered per index.
    dynamic_array<const ContainerEntry*> m_ContainerOrder;
    dynamic_array<NameIndexEntry> m_NameWithoutExtensionIndex;
    dynamic_array<const ContainerEntry*> m_NameWithoutExtensionOrder;
    dynamic_array<NameIndexEntry> m_FileNameIndex;
    dynamic_array<const ContainerEntry*> m_FileNameOrder;
    // Sorted by ID.
    dynamic_array<InstanceIDEntry> m_ByInstanceID;
};

template <class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    core::string name(m_Name.c_str(), kMemTempAlloc);
    transfer.Transfer(name, "m_Name");
    if (transfer.IsReading())
    {
        SetName(name.c_str());
        m_RuntimeCompatibility = 0;
        m_PathFlags = kIndexNameWithoutExtension | kIndexFileName | kLowerCaseQueries;
    }
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // The first layout named each asset by a bare pointer.
        StoredMap<core::string, PPtr<Object>> container;
        transfer.Transfer(container, "m_Container");
        PPtr<Object> mainAsset;
        transfer.Transfer(mainAsset, "m_MainAsset");
        m_Container.entries.clear();
        for (const auto& entry : container.entries)
        {
            AssetInfo info;
            info.asset = entry.second;
            m_Container.entries.push_back(ContainerEntry{entry.first, info});
        }
        m_MainAsset = AssetInfo();
        m_MainAsset.asset = mainAsset;
        RebuildLookups();
        return;
    }
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    transfer.Align();
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    if (!transfer.IsVersionSmallerOrEqual(2))
        transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
    transfer.Transfer(m_AssetBundleName, "m_AssetBundleName");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Align();
    transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
    transfer.Align();
    int32_t explicitLayout = m_ExplicitDataLayout ? 1 : 0;
    transfer.Transfer(explicitLayout, "m_ExplicitDataLayout");
    if (transfer.IsReading())
        m_ExplicitDataLayout = explicitLayout != 0;
    transfer.Transfer(m_PathFlags, "m_PathFlags");
    transfer.Transfer(m_SceneHashes, "m_SceneHashes");
    ApplyPathFlagRule();
    RebuildLookups();
}
