#include "Runtime/Modules/ModuleCallbackRegistry.h"

#include <set>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/RuntimeStatic.h"
#include "Runtime/Misc/StaticInitRegistry.h"

namespace
{
RuntimeStatic<ModuleCallbackRegistry> s_Registry(kMemManager, 16);
// Made empty at start-up; nothing reads it.
RuntimeStatic<std::set<core::string>> s_Texts(kMemManager, 16);

// The engine core's own entry, registered ahead of the module list.
const ModuleDescription s_EngineCoreEntry;
bool s_EngineCoreEntryLoaded = false;

void LoadEngineCoreEntry(void*)
{
    if (!s_EngineCoreEntryLoaded)
        s_EngineCoreEntryLoaded = true;
}

void UnloadEngineCoreEntry(void*)
{
    if (s_EngineCoreEntryLoaded)
        s_EngineCoreEntryLoaded = false;
}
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

void ModuleCallbackRegistry::RegisterModule(const ModuleDescription* module, CallbackList::FuncType load,
                                            CallbackList::FuncType unload)
{
    AddModule(module);
    m_AfterStart.Register(load);
    m_Shutdown.Register(unload);
}

void ModuleCallbackRegistry::Initialize(ModuleCallbackRegistry& registry)
{
    if (registry.m_ModulesInitialized)
        return;
    registry.RegisterModule(&s_EngineCoreEntry, &LoadEngineCoreEntry, &UnloadEngineCoreEntry);
    RegisterAllModules();
    StaticInitRegistry::InitializeAll();
    InvokeModuleCallbacks(registry.m_ModuleInitialize, &registry);
    registry.m_ModulesInitialized = true;
}

bool IsEngineCoreEntryLoaded()
{
    return s_EngineCoreEntryLoaded;
}

void InvokeModuleCallbacks(ModuleCallbackRegistry::CallbackList& list, void* argument)
{
    list.Invoke(argument);
}

void InitializeModules(ModuleCallbackRegistry& registry)
{
    ModuleCallbackRegistry::Initialize(registry);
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
