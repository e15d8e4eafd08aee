#include "Modules/AssetBundle/AssetBundleModule.h"

#include "Modules/AssetBundle/AssetBundle.h"
#include "Modules/AssetBundle/AssetBundleBindings.h"
#include "Modules/AssetBundle/AssetBundleManager.h"
#include "Modules/AssetBundle/AssetBundleManifest.h"
#include "Modules/AssetBundle/IAssetBundle.h"
#include "Modules/DavorWebRequestAssetBundle/DownloadHandlerAssetBundleBindings.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Modules/ModuleCallbackRegistry.h"

namespace
{
class AssetBundleInterfaceImpl : public IAssetBundle
{
public:
    const char* GetArchivePrefix() override { return "archive:/"; }
    bool GetScenePaths(const char* sceneName, core::string& scenePath, core::string& sceneFilePath, core::string& sharedAssetsPath) override
    {
        return GetAssetBundleManager().GetScenePaths(sceneName, scenePath, sceneFilePath, sharedAssetsPath);
    }
    void CollectPreloadDataFor(const dynamic_array<core::string>& dependencyNames, dynamic_array<InstanceID>& ids, bool scriptsOnly) override
    {
        GetAssetBundleManager().CollectPreloadData(nullptr, dependencyNames, ids, scriptsOnly, false);
    }
    void GetLoadingInstanceIDs(dynamic_array<InstanceID>& out) override { GetAssetBundleManager().GetLoadingInstanceIDs(out); }
    bool IsAssetBundleType(const TypeRecord* type) override { return type == AssetBundle::GetTypeStatic(); }
    bool GetPreloadDataForPath(Object* object, const char* assetPath, dynamic_array<InstanceID>& out) override
    {
        if (object == nullptr || !object->Is<AssetBundle>())
            return false;
        AssetBundle* bundle = static_cast<AssetBundle*>(object);
        AssetBundle::Range range = bundle->GetPathRange(assetPath);
        for (const AssetBundle::ContainerEntry* const* it = range.begin; it != range.end; ++it)
            bundle->AppendPreloadRange((*it)->second.preloadIndex, (*it)->second.preloadSize, out);
        return !range.empty();
    }
};

AssetBundleInterfaceImpl s_Interface;
ModuleDescription s_AssetBundleModule;

void OnModuleLoad(void*)
{
    InstallAssetBundleInterface();
    // The engine starts the script runtime before the modules; the classes must exist before
    // the domain load pairs native classes with script classes.
    if (ScriptRuntime::IsInitialized())
    {
        DavorEngine::RegisterAssetBundleScriptClasses();
        DavorEngine::Networking::RegisterDownloadHandlerAssetBundleScriptClasses();
    }
}

void OnModuleUnload(void*)
{
    ClearAssetBundleInterface();
}
} // namespace

bool RegisterAssetBundleClasses()
{
    constexpr const char* kModule = "AssetBundle";
    static const TypeAttribute kBundleAttributes[] = {{&NoReferencesToScanAttribute, nullptr}};
    bool ok = RegisterObjectClass<AssetBundle>(kModule, nullptr, nullptr, nullptr, kBundleAttributes, 1);
    ok &= RegisterObjectClass<AssetBundleManifest>(kModule);
    return ok;
}

void InstallAssetBundleInterface()
{
    if (GetIAssetBundle() == nullptr)
        SetIAssetBundle(&s_Interface);
}

void ClearAssetBundleInterface()
{
    SetIAssetBundle(nullptr);
}

void RegisterModule_AssetBundle()
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    registry.AddModule(&s_AssetBundleModule);
    registry.GetModuleInitializeCallbacks().Register(&OnModuleLoad);
    registry.GetShutdownCallbacks().Register(&OnModuleUnload);
}
