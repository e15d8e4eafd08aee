#include "Runtime/Modules/ModuleCallbackRegistry.h"

#include <set>

#include "Classes/Davor/GameCenterModule.h"
#include "Modules/AssetBundle/AssetBundleModule.h"
#include "Modules/DavorWebRequestAssetBundle/DavorWebRequestAssetBundleModule.h"
#include "Modules/Input/InputModule.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/RuntimeStatic.h"
#include "Runtime/Misc/StaticInitRegistry.h"

namespace
{
RuntimeStatic<ModuleCallbackRegistry> s_Registry(kMemManager, 16);
// Made empty at start-up; nothing reads it.
RuntimeStatic<std::set<core::string>> s_Texts(kMemManager, 16);
}

ModuleCallbackRegistry::ModuleCallbackRegistry()
    : m_Modules(kMemDynamicArray)
    , m_ModulesInitialized(false)
{
}

ModuleCallbackRegistry& ModuleCallbackRegistry::Get()
{
    if (!s_Registry)
        s_Registry.Initialize();
    return *s_Registry;
}

void ModuleCallbackRegistry::AddModule(const ModuleDescription* module)
{
    m_Modules.push_back(module);
}

void InvokeModuleCallbacks(ModuleCallbackRegistry::CallbackList& list, void* argument)
{
    list.Invoke(argument);
}

void InitializeModules(ModuleCallbackRegistry& registry)
{
    if (registry.AreModulesInitialized())
        return;
    RegisterAllModules();
    StaticInitRegistry::InitializeAll();
    InvokeModuleCallbacks(registry.GetModuleInitializeCallbacks(), &registry);
    registry.SetModulesInitialized();
}

void RegisterAllModules()
{
    RegisterModule_HttpFileSystem();
    RegisterModule_AssetBundle();
    RegisterModule_DavorWebRequestAssetBundle();
    RegisterModule_Input();
    RegisterModule_GameCenter();
}

// ---- the HTTP file-system boot options ----

namespace
{
// Declared so the boot configuration knows them; no HTTP handler exists to read them.
BootConfig::Parameter<bool> s_HttpFileSystemEnable("http-filesystem-enable", false);
BootConfig::Parameter<const char*> s_HttpFileSystemPrefix("http-filesystem-prefix", "");
BootConfig::Parameter<const char*> s_HttpFileSystemApiKey("http-filesystem-apikey", "");
BootConfig::Parameter<const char*> s_HttpFileSystemPubKey("http-filesystem-pubkey", "");

ModuleDescription s_HttpFileSystemModule;
bool s_HttpFileSystemPresent = false;

void HttpFileSystemNothing(void*)
{
}

void HttpFileSystemStarted(void*)
{
    if (!s_HttpFileSystemPresent)
        s_HttpFileSystemPresent = true;
}

void HttpFileSystemShutdown(void*)
{
    if (s_HttpFileSystemPresent)
        s_HttpFileSystemPresent = false;
}
}

void RegisterModule_HttpFileSystem()
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    registry.AddModule(&s_HttpFileSystemModule);
    registry.GetSecondCallbacks().Register(&HttpFileSystemNothing);
    registry.GetAfterStartCallbacks().Register(&HttpFileSystemStarted);
    registry.GetShutdownCallbacks().Register(&HttpFileSystemShutdown);
}

bool IsHttpFileSystemModulePresent()
{
    return s_HttpFileSystemPresent;
}
