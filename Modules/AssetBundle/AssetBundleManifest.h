// The stored list of a bundle build: bundle names, the bundles with variants, and per bundle its
// content hash and dependencies. Known to the engine only as a loadable, saveable object.
#pragma once

#include "Modules/AssetBundle/AssetBundle.h"
#include "Runtime/Serialize/TransferFunctions/TransferValueTypes.h"
#include "Runtime/Utilities/Hash128.h"

struct AssetBundleInfo
{
    Hash128 AssetBundleHash;
    StoredSet<int32_t> AssetBundleDependencies;
};

template <>
struct SerializeTraits<AssetBundleInfo> : SerializeTraitsBase<AssetBundleInfo>
{
    static const char* GetTypeString() { return "AssetBundleInfo"; }
    template <class TransferFunction>
    static void Transfer(AssetBundleInfo& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.AssetBundleHash, "AssetBundleHash");
        transfer.Transfer(data.AssetBundleDependencies, "AssetBundleDependencies");
    }
};

class AssetBundleManifest : public NamedObject
{
    DAVOR_DECLARE_OBJECT_CLASS(AssetBundleManifest, NamedObject)
public:
    AssetBundleManifest(MemLabelId label, CreationMode mode);

    DAVOR_DECLARE_OBJECT_TRANSFERS()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Kept in stored order; nothing is sorted or merged.
    StoredMap<int32_t, AssetBundleInfo> m_AssetBundleInfos;
    StoredMap<int32_t, core::string> m_AssetBundleNames;
    StoredSet<int32_t> m_AssetBundlesWithVariant;
};

template <class TransferFunction>
void AssetBundleManifest::Transfer(TransferFunction& transfer)
{
    core::string name(m_Name.c_str(), kMemTempAlloc);
    transfer.Transfer(name, "m_Name");
    if (transfer.IsReading())
        SetName(name.c_str());
    transfer.Transfer(m_AssetBundleNames, "AssetBundleNames");
    transfer.Transfer(m_AssetBundlesWithVariant, "AssetBundlesWithVariant");
    transfer.Transfer(m_AssetBundleInfos, "AssetBundleInfos");
}
