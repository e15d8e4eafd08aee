// Writes seeds for the bundle manifest fuzzer into a folder: stored manifests and bundle objects
// made with the engine's own writer, and text manifests.
#include <cstdio>
#include <cstring>
#include <string>

#include "Modules/AssetBundle/AssetBundle.h"
#include "Modules/AssetBundle/AssetBundleManifest.h"
#include "Modules/AssetBundle/AssetBundleModule.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/File/File.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Serialize/SerializationUtility.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
void Save(const std::string& folder, const char* name, Object& object)
{
    dynamic_array<uint8_t> bytes;
    SerializeObjectToBytes(object, bytes, 0);
    WriteBytesToFile(bytes.data(), bytes.size(), (folder + "/" + name).c_str());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    SetCurrentThreadAsMainThread();
    MemoryManagerInstance().InitializeMainThread();
    StaticInitRegistry::InitializeAll();
    RegisterCoreModuleClasses();
    RegisterAssetBundleClasses();
    TypeRegistry::InitializeAllTypes();

    AssetBundleManifest* manifest = static_cast<AssetBundleManifest*>(Object::CreateByType(Object::GetTypeStatic(), AssetBundleManifest::GetTypeStatic()));
    Save(folder, "manifest-empty", *manifest);
    const char* names[] = {"levels", "shared", "ui/menu"};
    for (int32_t i = 0; i < 3; ++i)
    {
        manifest->m_AssetBundleNames.entries.push_back({i, core::string(names[i])});
        AssetBundleInfo info;
        info.AssetBundleHash = Hash128(0x1000 + i, 0x2000 + i);
        if (i > 0)
            info.AssetBundleDependencies.entries.push_back(i - 1);
        manifest->m_AssetBundleInfos.entries.push_back({i, info});
    }
    manifest->m_AssetBundlesWithVariant.entries.push_back(2);
    Save(folder, "manifest-three", *manifest);

    AssetBundle* bundle = static_cast<AssetBundle*>(Object::CreateByType(Object::GetTypeStatic(), AssetBundle::GetTypeStatic()));
    bundle->m_AssetBundleName = "levels";
    bundle->m_Dependencies.push_back(core::string("shared"));
    for (int32_t i = 0; i < 4; ++i)
    {
        bundle->m_PreloadTable.push_back(PPtr<Object>::FromInstanceID(2 * (i + 1)));
        AssetInfo info;
        info.preloadIndex = i;
        info.preloadSize = 4 - i;
        info.asset = PPtr<Object>::FromInstanceID(2 * (i + 1));
        bundle->AddContainerEntry(("assets/levels/part" + std::to_string(i) + ".asset").c_str(), info);
    }
    bundle->AddSceneHash("Assets/Scenes/One.davor", "BuildPlayer-One");
    Save(folder, "bundle-four", *bundle);

    const char* text = "ManifestFileVersion: 0\nCRC: 2422684137\nHashes:\n  AssetFileHash:\n    serializedVersion: 2\n"
                       "    Hash: 8e2c4a0b1d3f5e7a9c0b2d4f6e8a1c3e\n  TypeTreeHash:\n    serializedVersion: 2\n"
                       "    Hash: 00000000000000000000000000000000\n";
    WriteBytesToFile(text, strlen(text), (folder + "/text.manifest").c_str());
    return 0;
}
