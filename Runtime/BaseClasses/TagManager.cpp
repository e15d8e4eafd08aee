#include "Runtime/BaseClasses/TagManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Logging/LogAssert.h"

DAVOR_IMPLEMENT_OBJECT_CLASS(TagManager, 78, kTypeFinal)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(TagManager)

namespace
{
struct DefaultName
{
    uint32_t value;
    const char* name;
};

// Registration order matters for the logs only; 4 has no default tag.
constexpr DefaultName kDefaultTags[] = {
    {0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"}, {5, "MainCamera"}, {7, "GameController"}, {6, "Player"},
};
constexpr DefaultName kDefaultLayers[] = {
    {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"},
};

const core::string& EmptyString()
{
    static const core::string s_Empty;
    return s_Empty;
}
} // namespace

TagManager::TagManager(MemLabelId label, CreationMode mode)
    : GlobalGameManager(label, mode), m_SortingLayers(kMemDynamicArray), m_DefaultSortingLayerPosition(0)
{
    ResetToDefaults();
}

TagManager::~TagManager() = default;

void TagManager::ResetToDefaults()
{
    m_TagByName.clear();
    m_NameByTag.clear();
    m_LayerByName.clear();
    for (core::string& name : m_LayerNames)
        name.clear();
    m_SortingLayers.clear();

    SortingLayerEntry& entry = m_SortingLayers.emplace_back();
    entry.name = "Default";
    entry.uniqueID = 0;
    m_DefaultSortingLayerPosition = 0;

    for (const DefaultName& tag : kDefaultTags)
        RegisterTag(tag.value, core::string(tag.name));
    for (const DefaultName& layer : kDefaultLayers)
        RegisterLayer(layer.value, core::string(layer.name));
}

void TagManager::RegisterTag(uint32_t tag, const core::string& name)
{
    if (!m_TagByName.emplace(name, tag).second && !name.empty())
    {
        core::string text = "Default GameObject Tag: ";
        text += name;
        text += " already registered";
        LogString(text.c_str());
    }
    if (!m_NameByTag.emplace(tag, name).second)
    {
        core::string text = "Default GameObject Tag for name: ";
        text += name;
        text += " already registered";
        LogString(text.c_str());
    }
}

void TagManager::RegisterLayer(uint32_t index, const core::string& name)
{
    if (index >= kLayerCount)
    {
        ErrorString("Layer index out of bounds");
        return;
    }
    if (!m_LayerByName.emplace(name, index).second && !name.empty())
    {
        core::string text = "Default GameObject BitMask: ";
        text += name;
        text += " already registered";
        LogString(text.c_str());
    }
    if (!m_LayerNames[index].empty())
    {
        core::string text = "Default GameObject BitMask for name: ";
        text += name;
        text += " already registered";
        LogString(text.c_str());
        return;
    }
    m_LayerNames[index] = name;
}

int32_t TagManager::StringToLayer(const core::string& name) const
{
    auto found = m_LayerByName.find(name);
    return found != m_LayerByName.end() ? static_cast<int32_t>(found->second) : -1;
}

const core::string& TagManager::LayerToString(uint32_t index) const
{
    if (index >= kLayerCount)
    {
        ErrorString("Layer index out of bounds");
        return EmptyString();
    }
    return m_LayerNames[index];
}

int32_t TagManager::StringToTag(const core::string& name) const
{
    auto found = m_TagByName.find(name);
    return found != m_TagByName.end() ? static_cast<int32_t>(found->second) : -1;
}

const core::string& TagManager::TagToString(uint32_t tag) const
{
    auto found = m_NameByTag.find(tag);
    return found != m_NameByTag.end() ? found->second : EmptyString();
}

uint32_t TagManager::GetSortingLayerUniqueIDFromValue(int32_t value) const
{
    const int64_t position = static_cast<int64_t>(value) + m_DefaultSortingLayerPosition;
    if (position < 0 || position >= static_cast<int64_t>(m_SortingLayers.size()))
        return 0;
    return m_SortingLayers[static_cast<size_t>(position)].uniqueID;
}

int32_t TagManager::GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return static_cast<int32_t>(i) - m_DefaultSortingLayerPosition;
    return 0;
}

uint32_t TagManager::GetSortingLayerUniqueIDFromName(const core::string& name) const
{
    if (name.empty())
        return 0;
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.name == name)
            return entry.uniqueID;
    return 0;
}

bool TagManager::IsSortingLayerUniqueIDValid(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return true;
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.uniqueID == uniqueID)
            return true;
    return false;
}

void TagManager::EnsureDefaultSortingLayer()
{
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.uniqueID == 0)
            return;
    SortingLayerEntry entry;
    entry.name = "Default";
    entry.uniqueID = 0;
    m_SortingLayers.insert(m_SortingLayers.begin(), entry);
    m_DefaultSortingLayerPosition = 0;
}

void TagManager::CollectStored(dynamic_array<core::string>& tags, dynamic_array<core::string>& layers,
                               bool skipEmptyTags) const
{
    for (auto it = m_NameByTag.lower_bound(kFirstUserTag); it != m_NameByTag.end() && it->first <= kLastUserTag; ++it)
        if (!(skipEmptyTags && it->second.empty()))
            tags.push_back(it->second);
    for (uint32_t i = 0; i < kLayerCount; ++i)
        layers.push_back(LayerToString(i));
}

void TagManager::ApplyStored(const dynamic_array<core::string>& tags, const dynamic_array<core::string>& layers,
                             dynamic_array<SortingLayerEntry>& sortingLayers)
{
    ResetToDefaults();
    for (size_t i = 0; i < tags.size(); ++i)
        RegisterTag(kFirstUserTag + static_cast<uint32_t>(i), tags[i]);
    const size_t layerCount = layers.size() < kLayerCount ? layers.size() : kLayerCount;
    for (size_t i = kFirstUserLayer; i < layerCount; ++i)
        RegisterLayer(static_cast<uint32_t>(i), layers[i]);

    m_SortingLayers.clear();
    for (SortingLayerEntry& entry : sortingLayers)
    {
        SortingLayerEntry& stored = m_SortingLayers.emplace_back();
        stored.name = entry.name;
        stored.uniqueID = entry.uniqueID;
    }
    EnsureDefaultSortingLayer();
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == 0)
        {
            m_DefaultSortingLayerPosition = static_cast<int32_t>(i);
            break;
        }
    }
}

TagManager* GetTagManagerPtr()
{
    Object* manager = GetGlobalManager(kTagManagerIndex);
    return manager != nullptr && manager->Is<TagManager>() ? static_cast<TagManager*>(manager) : nullptr;
}

TagManager& GetTagManager()
{
    return *GetTagManagerPtr();
}
