// TagManager: the names of tags (numbers used to find game objects), of the 32 layers (bits in
// camera, physics and raycast masks) and the sorting layers (a stable unique ID ordered by
// position). A global manager (GetTagManager); its stored form is the "tags", "layers" and
// "m_SortingLayers" fields.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTransferSlots.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/dynamic_array.h"

struct SortingLayerEntry
{
    core::string name;
    uint32_t uniqueID = 0; // 0 = the default layer
    uint8_t unused = 0;    // not stored
};

template <>
struct SerializeTraits<SortingLayerEntry> : SerializeTraitsBase<SortingLayerEntry>
{
    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template <class TransferFunction>
    static void Transfer(SortingLayerEntry& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.name, "name");
        transfer.Transfer(data.uniqueID, "uniqueID");
    }
};

class TagManager : public GlobalGameManager
{
    DAVOR_DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager)
public:
    static constexpr uint32_t kLayerCount = 32;
    static constexpr uint32_t kFirstUserLayer = 8;
    static constexpr uint32_t kFirstUserTag = 20000;
    static constexpr uint32_t kLastUserTag = 30000;

    TagManager(MemLabelId label, CreationMode mode);
    ~TagManager() override;

    void Reset() override { ResetToDefaults(); }
    void ResetToDefaults();

    // The first registration of a name or value stays; repeats are logged.
    void RegisterTag(uint32_t tag, const core::string& name);
    void RegisterLayer(uint32_t index, const core::string& name);

    // -1 when no layer has the name.
    int32_t StringToLayer(const core::string& name) const;
    // An index of 32 or more is reported and gives an empty name.
    const core::string& LayerToString(uint32_t index) const;
    // The value of a tag name, -1 when unknown; the name of a value, empty when unknown.
    int32_t StringToTag(const core::string& name) const;
    const core::string& TagToString(uint32_t tag) const;

    const dynamic_array<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    int32_t GetDefaultSortingLayerPosition() const { return m_DefaultSortingLayerPosition; }
    uint32_t GetSortingLayerUniqueIDFromValue(int32_t value) const;
    int32_t GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const;
    uint32_t GetSortingLayerUniqueIDFromName(const core::string& name) const;
    bool IsSortingLayerUniqueIDValid(uint32_t uniqueID) const;
    void EnsureDefaultSortingLayer();

    // The stored form, for every transfer visitor (version 2; version 1 stored the layers as
    // 32 separate fields).
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    DAVOR_DECLARE_OBJECT_TRANSFERS()

private:
    using StringLabelAllocator = stl_allocator<std::pair<const core::string, uint32_t>, kMemResourceId>;
    using TagByName = std::map<core::string, uint32_t, std::less<core::string>, StringLabelAllocator>;
    using NameByTag = std::map<uint32_t, core::string, std::less<uint32_t>,
                               stl_allocator<std::pair<const uint32_t, core::string>, kMemResourceId>>;

    // Applies what was read: defaults, the stored tags and user layers, the sorting layers.
    void ApplyStored(const dynamic_array<core::string>& tags, const dynamic_array<core::string>& layers,
                     dynamic_array<SortingLayerEntry>& sortingLayers);
    void CollectStored(dynamic_array<core::string>& tags, dynamic_array<core::string>& layers, bool skipEmptyTags) const;

    TagByName m_TagByName;
    NameByTag m_NameByTag;
    TagByName m_LayerByName;
    core::string m_LayerNames[kLayerCount];
    dynamic_array<SortingLayerEntry> m_SortingLayers;
    int32_t m_DefaultSortingLayerPosition;
};

TagManager* GetTagManagerPtr();
TagManager& GetTagManager();

template <class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    dynamic_array<core::string> tags(kMemTempAlloc);
    dynamic_array<core::string> layers(kMemTempAlloc);
    dynamic_array<SortingLayerEntry> sortingLayers(kMemTempAlloc);
    if (transfer.IsWriting())
    {
        CollectStored(tags, layers, (transfer.GetFlags() & kReadWriteFromSerializedFile) != 0);
        sortingLayers = m_SortingLayers;
    }

    transfer.Transfer(tags, "tags");
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1))
    {
        // Each field starts as the current name, as an absent field leaves it.
        layers.resize_initialized(kLayerCount);
        for (uint32_t i = 0; i < kLayerCount; ++i)
        {
            char fieldName[32];
            std::snprintf(fieldName, sizeof(fieldName), i < kFirstUserLayer ? "Builtin Layer %u" : "User Layer %u", i);
            layers[i] = m_LayerNames[i];
            transfer.Transfer(layers[i], fieldName);
        }
    }
    else
    {
        transfer.Transfer(layers, "layers");
    }
    transfer.Transfer(sortingLayers, "m_SortingLayers");

    if (transfer.IsReading())
        ApplyStored(tags, layers, sortingLayers);
}
