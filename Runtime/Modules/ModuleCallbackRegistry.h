// The registry of the engine's modules: each module's registration adds its description and
// registers callbacks on the registry's lists; InitializeModules registers every module and runs
// the module initialisation exactly once.
#pragma once

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ModuleDescription
{
};

class ModuleCallbackRegistry
{
public:
    using CallbackList = CallbackArray<void*>;

    ModuleCallbackRegistry();

    // Made on first use.
    static ModuleCallbackRegistry& Get();

    CallbackList& GetAfterStartCallbacks() { return m_AfterStart; }
    CallbackList& GetSecondCallbacks() { return m_Second; }
    CallbackList& GetShutdownCallbacks() { return m_Shutdown; }
    CallbackList& GetModuleInitializeCallbacks() { return m_ModuleInitialize; }

    void AddModule(const ModuleDescription* module);
    const dynamic_array<const ModuleDescription*>& GetModules() const { return m_Modules; }
    bool AreModulesInitialized() const { return m_ModulesInitialized; }
    void SetModulesInitialized() { m_ModulesInitialized = true; }

private:
    CallbackList m_AfterStart;
    CallbackList m_Second;
    CallbackList m_Shutdown;
    CallbackList m_ModuleInitialize;
    dynamic_array<const ModuleDescription*> m_Modules;
    bool m_ModulesInitialized;
};

// Registers every module, runs the static initialisers and the module initialisation list; only
// the first call does anything.
void InitializeModules(ModuleCallbackRegistry& registry);
// Calls every entry with the argument, then drops the entries cleared meanwhile.
void InvokeModuleCallbacks(ModuleCallbackRegistry::CallbackList& list, void* argument);
// The registrations of the modules of this build.
void RegisterAllModules();

// The unit that declares the HTTP file-system boot options.
void RegisterModule_HttpFileSystem();
bool IsHttpFileSystemModulePresent();
