#include "Modules/AssetBundle/AssetBundle.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/TypeRecord.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

DAVOR_IMPLEMENT_OBJECT_CLASS(AssetBundle, 142, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(AssetBundle)

namespace
{
// Byte-wise on unsigned characters, a proper prefix first.
bool KeyLess(core::string_ref a, core::string_ref b)
{
    size_t n = std::min(a.size(), b.size());
    int c = n > 0 ? memcmp(a.data(), b.data(), n) : 0;
    return c != 0 ? c < 0 : a.size() < b.size();
}

const AssetBundle::ContainerEntry* const* Data(const dynamic_array<const AssetBundle::ContainerEntry*>& order)
{
    return order.data();
}
} // namespace

AssetBundle::AssetBundle(MemLabelId label, CreationMode mode)
    : NamedObject(label, mode), m_RuntimeCompatibility(1), m_PreloadTable(kMemDynamicArray), m_Archive(nullptr),
      m_StorageInCache(false), m_Dependencies(kMemString), m_IsStreamedSceneAssetBundle(false),
      m_ExplicitDataLayout(false), m_PathFlags(kIndexNameWithoutExtension | kIndexFileName | kLowerCaseQueries)
{
    // Hidden, not saved, never collected as an unused asset.
    SetHideFlags(61);
}

AssetBundle::~AssetBundle()
{
}

void AssetBundle::ApplyPathFlagRule()
{
    if ((m_PathFlags & (kIndexNameWithoutExtension | kIndexFileName)) != 0 || !m_ExplicitDataLayout)
        m_PathFlags |= kLowerCaseQueries;
}

void AssetBundle::AddContainerEntry(const char* path, const AssetInfo& info)
{
    m_Container.entries.push_back(ContainerEntry{core::string(path), info});
    RebuildLookups();
}

void AssetBundle::AddSceneHash(const char* scenePath, const char* fileName)
{
    m_SceneHashes.entries.push_back(StoredPair<core::string, core::string>{core::string(scenePath), core::string(fileName)});
}

void AssetBundle::SortContainer()
{
    std::stable_sort(m_Container.entries.begin(), m_Container.entries.end(),
                     [](const ContainerEntry& a, const ContainerEntry& b) { return KeyLess(a.first, b.first); });
}

void AssetBundle::RebuildLookups()
{
    SortContainer();
    m_ContainerOrder.clear();
    m_NameWithoutExtensionIndex.clear();
    m_NameWithoutExtensionOrder.clear();
    m_FileNameIndex.clear();
    m_FileNameOrder.clear();
    m_ByInstanceID.clear();
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    for (const ContainerEntry& entry : m_Container.entries)
    {
        m_ContainerOrder.push_back(&entry);
        core::string fileName = GetLastPathNameComponent(entry.first);
        if ((m_PathFlags & kIndexNameWithoutExtension) != 0)
            m_NameWithoutExtensionIndex.push_back(NameIndexEntry{DeletePathNameExtension(fileName), &entry});
        if ((m_PathFlags & kIndexFileName) != 0)
            m_FileNameIndex.push_back(NameIndexEntry{fileName, &entry});
        InstanceID id = entry.second.asset.GetInstanceID();
        bool known = false;
        for (const InstanceIDEntry& existing : m_ByInstanceID)
            known |= existing.id == id;
        if (!known)
        {
            m_ByInstanceID.push_back(InstanceIDEntry{id, &entry, nullptr});
            ids.push_back(id);
        }
    }
    auto byName = [](const NameIndexEntry& a, const NameIndexEntry& b) { return KeyLess(a.name, b.name); };
    std::stable_sort(m_NameWithoutExtensionIndex.begin(), m_NameWithoutExtensionIndex.end(), byName);
    std::stable_sort(m_FileNameIndex.begin(), m_FileNameIndex.end(), byName);
    for (const NameIndexEntry& e : m_NameWithoutExtensionIndex)
        m_NameWithoutExtensionOrder.push_back(e.entry);
    for (const NameIndexEntry& e : m_FileNameIndex)
        m_FileNameOrder.push_back(e.entry);
    std::sort(m_ByInstanceID.begin(), m_ByInstanceID.end(), [](const InstanceIDEntry& a, const InstanceIDEntry& b) { return a.id < b.id; });
    // The stored class of each asset is known without loading it.
    if (PersistentManager* manager = GetPersistentManagerPtr())
        for (InstanceIDEntry& entry : m_ByInstanceID)
            entry.type = manager->GetStoredClass(entry.id);
}

AssetBundle::Range AssetBundle::FindInIndex(const dynamic_array<NameIndexEntry>& index,
                                            const dynamic_array<const ContainerEntry*>& order, core::string_ref name)
{
    auto lower = std::lower_bound(index.begin(), index.end(), name,
                                  [](const NameIndexEntry& e, core::string_ref n) { return KeyLess(e.name, n); });
    auto upper = std::upper_bound(lower, index.end(), name,
                                  [](core::string_ref n, const NameIndexEntry& e) { return KeyLess(n, e.name); });
    const ContainerEntry* const* base = Data(order);
    return Range{base + (lower - index.begin()), base + (upper - index.begin())};
}

AssetBundle::Range AssetBundle::GetPathRange(core::string_ref name) const
{
    core::string query(name);
    for (char& c : query)
        if (c == '\\')
            c = '/';
    if ((m_PathFlags & kLowerCaseQueries) != 0)
        query = ToLower(query);
    const ContainerEntry* const* base = Data(m_ContainerOrder);
    auto lower = std::lower_bound(m_ContainerOrder.begin(), m_ContainerOrder.end(), core::string_ref(query),
                                  [](const ContainerEntry* e, core::string_ref n) { return KeyLess(e->first, n); });
    auto upper = std::upper_bound(lower, m_ContainerOrder.end(), core::string_ref(query),
                                  [](core::string_ref n, const ContainerEntry* e) { return KeyLess(n, e->first); });
    Range range{base + (lower - m_ContainerOrder.begin()), base + (upper - m_ContainerOrder.begin())};
    // A name with '/' is only ever a full path.
    if (!range.empty() || query.find('/') != core::string::npos)
        return range;
    range = FindInIndex(m_NameWithoutExtensionIndex, m_NameWithoutExtensionOrder, query);
    if (range.empty())
        range = FindInIndex(m_FileNameIndex, m_FileNameOrder, query);
    return range;
}

AssetBundle::Range AssetBundle::GetAllAssets() const
{
    const ContainerEntry* const* base = Data(m_ContainerOrder);
    return Range{base, base + m_ContainerOrder.size()};
}

const AssetBundle::InstanceIDEntry* AssetBundle::FindInstanceID(InstanceID id) const
{
    auto at = std::lower_bound(m_ByInstanceID.begin(), m_ByInstanceID.end(), id,
                               [](const InstanceIDEntry& e, InstanceID value) { return e.id < value; });
    return at != m_ByInstanceID.end() && at->id == id ? &*at : nullptr;
}

bool AssetBundle::AppendPreloadDataForAsset(InstanceID id, dynamic_array<InstanceID>& out) const
{
    const InstanceIDEntry* entry = FindInstanceID(id);
    if (entry == nullptr)
        return false;
    AppendPreloadRange(entry->entry->second.preloadIndex, entry->entry->second.preloadSize, out);
    return true;
}

void AssetBundle::AppendPreloadRange(int32_t preloadIndex, int32_t preloadSize, dynamic_array<InstanceID>& out) const
{
    // Stored ranges are outside data: only the part inside the table is used.
    if (preloadSize <= 0 || preloadIndex < 0)
        return;
    int64_t end = std::min<int64_t>(static_cast<int64_t>(preloadIndex) + preloadSize, static_cast<int64_t>(m_PreloadTable.size()));
    for (int64_t i = preloadIndex; i < end; ++i)
        out.push_back(m_PreloadTable[static_cast<size_t>(i)].GetInstanceID());
}

const TypeRecord* AssetBundle::GetStoredClass(InstanceID id) const
{
    const InstanceIDEntry* entry = FindInstanceID(id);
    return entry != nullptr ? entry->type : nullptr;
}

bool AssetBundle::FindSceneFileName(core::string_ref scenePath, core::string& fileName) const
{
    for (const auto& entry : m_SceneHashes.entries)
    {
        if (core::string_ref(entry.first) == scenePath)
        {
            fileName = entry.second;
            return true;
        }
    }
    return false;
}
