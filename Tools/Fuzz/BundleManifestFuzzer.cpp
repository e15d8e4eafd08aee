// Feeds arbitrary bytes to the bundle manifest readers: the stored manifest object, the bundle
// object's stored table of contents (with its lookups rebuilt), and the text manifest's hash
// lookup. Any crash, hang or huge allocation is a fault; refusals are expected.
#include <cstdarg>
#include <cstdint>

#include "Modules/AssetBundle/AssetBundle.h"
#include "Modules/AssetBundle/AssetBundleManifest.h"
#include "Modules/AssetBundle/AssetBundleModule.h"
#include "Runtime/Misc/Cache.h"
#include "Runtime/Serialize/SerializationUtility.h"
#include "Tools/Fuzz/FuzzerSetup.h"

namespace
{
AssetBundleManifest* s_Manifest = nullptr;
AssetBundle* s_Bundle = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzerObjectModel([] { RegisterAssetBundleClasses(); });
    s_Manifest = static_cast<AssetBundleManifest*>(Object::CreateByType(Object::GetTypeStatic(), AssetBundleManifest::GetTypeStatic()));
    s_Bundle = static_cast<AssetBundle*>(Object::CreateByType(Object::GetTypeStatic(), AssetBundle::GetTypeStatic()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    bytes.assign(data, data + size);
    DeserializeObjectFromBytes(*s_Manifest, bytes, 0);
    DeserializeObjectFromBytes(*s_Bundle, bytes, 0);
    // Every lookup of the rebuilt tables stays inside the stored data.
    dynamic_array<InstanceID> preload(kMemTempAlloc);
    AssetBundle::Range all = s_Bundle->GetAllAssets();
    for (const AssetBundle::ContainerEntry* const* it = all.begin; it != all.end; ++it)
    {
        s_Bundle->GetPathRange((*it)->first);
        s_Bundle->AppendPreloadDataForAsset((*it)->second.asset.GetInstanceID(), preload);
        s_Bundle->AppendPreloadRange((*it)->second.preloadIndex, (*it)->second.preloadSize, preload);
        preload.clear();
    }
    static const char* const kKeys[] = {"Hashes", "AssetFileHash", "Hash"};
    core::string value = ReadManifestValue(core::string_ref(reinterpret_cast<const char*>(data), size), kKeys, 3);
    StringToHash128(value);
    return 0;
}
