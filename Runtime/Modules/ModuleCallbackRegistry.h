// The registry of the engine's modules: each module's registration adds its description (the
// component classes it requires of a game object) and registers its hooks on the registry's
// lists; Initialize registers every module and runs the module initialisation exactly once.
#pragma once

#include <cstdint>

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Utilities/dynamic_array.h"

// A component class and a class its components require, by class name: a class this build does
// not register is skipped when the required-component table is built.
struct ModuleRequirementPair
{
    const char* className;
    const char* requiredClassName;
};

struct ModuleDescription
{
    const ModuleRequirementPair* pairs = nullptr;
    uint64_t pairCount = 0;
};

class ModuleCallbackRegistry
{
public:
    using CallbackList = CallbackArray<void*>;

    ModuleCallbackRegistry();

    // Made on first use.
    static ModuleCallbackRegistry& Get();
    // Registers the engine core's own entry, then every module (RegisterAllModules), runs the
    // pending static initialisers and the module-initialisation list; only the first call does
    // anything, so the clean-up may call it again.
    static void Initialize(ModuleCallbackRegistry& registry);

    // The modules' load hooks: run once the modules are initialised.
    CallbackList& GetAfterStartCallbacks() { return m_AfterStart; }
    CallbackList& GetSecondCallbacks() { return m_Second; }
    // The modules' unload hooks: run at engine clean-up.
    CallbackList& GetShutdownCallbacks() { return m_Shutdown; }
    CallbackList& GetModuleInitializeCallbacks() { return m_ModuleInitialize; }

    void AddModule(const ModuleDescription* module);
    // Adds the description, the load hook to the after-start list and the unload hook to the
    // shutdown list, each without user data.
    void RegisterModule(const ModuleDescription* module, CallbackList::FuncType load, CallbackList::FuncType unload);
    // In registration order; the core's own entry first once initialised.
    const dynamic_array<const ModuleDescription*>& GetModules() const { return m_Modules; }
    bool AreModulesInitialized() const { return m_ModulesInitialized; }

private:
    CallbackList m_AfterStart;
    CallbackList m_Second;
    CallbackList m_Shutdown;
    CallbackList m_ModuleInitialize;
    dynamic_array<const ModuleDescription*> m_Modules;
    bool m_ModulesInitialized;
};

// The start-up and clean-up entry: ModuleCallbackRegistry::Initialize.
void InitializeModules(ModuleCallbackRegistry& registry);
// Calls every entry with the argument, then drops the entries cleared meanwhile.
void InvokeModuleCallbacks(ModuleCallbackRegistry::CallbackList& list, void* argument);
// The registrations of the modules of this build, in the module table's order
// (Runtime/ScriptingGenerated/ModuleRegistrations.h).
void RegisterAllModules();
// The loaded flag of the core's own entry.
bool IsEngineCoreEntryLoaded();

// The unit that declares the HTTP file-system boot options.
void RegisterModule_HttpFileSystem();
bool IsHttpFileSystemModulePresent();
