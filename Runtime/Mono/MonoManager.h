// MonoManager: the global manager that owns the player's script assemblies (their names, kinds
// and opened images), the list of script assets and the start and end of the script runtime,
// with the services scripts use beside it: finding objects by script type, destroying objects,
// creating scriptable objects, mapping script classes to native types and method lookups.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/BaseClasses/ObjectTransferSlots.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Serialize/TransferFunctions/SerializeContainers.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Utilities/HashTable.h"
#include "Runtime/Utilities/dynamic_array.h"

class MonoScript;
struct TypeRecord;

class MonoManager : public ScriptingManager
{
    DAVOR_DECLARE_OBJECT_CLASS(MonoManager, ScriptingManager)
public:
    MonoManager(MemLabelId label, CreationMode mode);
    ~MonoManager() override;

    void AwakeAfterLoad(AwakeMode mode) override;

    // Opens every named assembly; the ones that do not open stay null.
    void LoadAssemblies();
    void SetupStackTraceProjectFolder();

    // "mscorlib.dll" asks the core library; other names go through the assembly map, and a class
    // missing from assembly 0 is looked for in the assemblies whose kind has bit 1 or 2.
    ScriptingClassPtr FindClassInAssemblies(const char* assemblyName, const char* classNamespace, const char* className) const;
    int32_t GetAssemblyIndex(const void* image) const;
    const void* GetAssemblyImage(int32_t index) const;
    bool HasAssemblyImages() const;

    // The sorted list of script asset IDs; an ID present already is not added again.
    void AddScript(InstanceID id);
    const dynamic_array<PPtr<MonoScript>>& GetScripts() const { return m_Scripts; }
    void SetAssemblies(const dynamic_array<core::string>& names, const dynamic_array<int32_t>& types);

    // A new script asset for a class no asset names; awoken, so its cache is built.
    MonoScript* RegisterRuntimeScript(ScriptingClassPtr klass);
    // The first script (by ID) whose cache is of the class; null when none.
    MonoScript* FindRuntimeScript(ScriptingClassPtr klass) const;
    // "Class", or "Name.Space.Class" (cut at the last '.'); null when no script matches.
    MonoScript* FindScriptByClassName(const char* name) const;

    DAVOR_DECLARE_OBJECT_TRANSFERS()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    dynamic_array<PPtr<MonoScript>> m_Scripts;
    dynamic_array<int32_t> m_AssemblyTypes;
    core::hash_map<core::string, int32_t, core::StringHash> m_AssemblyIndex;
};

template <class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Scripts, "m_Scripts");
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Align();
    transfer.Transfer(m_AssemblyTypes, "m_AssemblyTypes");
    transfer.Align();
}

MonoManager* GetMonoManagerPtr();
MonoManager& GetMonoManager();

// Start and end of the script runtime: internal calls first, then the runtime with its root
// domain. Called once by the engine's start-up and shutdown.
bool InitializeScriptingRuntime(const char* configFolder, const char* dataFolder, int argc, const char* const* argv);
void ShutdownScriptingRuntime();

// Registers the script-component layer's native classes (MonoBehaviour, MonoScript, MonoManager).
bool RegisterMonoClasses();
// Registers the script-component layer's internal calls.
void RegisterMonoInternalCalls();

// The native type behind a script class: walks to the base classes while they derive from the
// script Object; ScriptableObject counts as MonoBehaviour. Null when none fits.
const TypeRecord* GetNativeTypeForScriptingClass(ScriptingClassPtr klass);
// The class's default execution order as its attribute helper answers it (asked once per class);
// 0 without the attribute manager.
int32_t QueryDefaultScriptExecutionOrder(ScriptingClassPtr klass);
// The classes the script class requires on its game object (asked once per class).
void GetRequiredComponentsOfScript(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out);

// ---- Method lookups ----
ScriptingMethodPtr FindScriptingMethodAnyArgs(ScriptingClassPtr klass, const char* name);
// Flags as GetScriptingMethodByNameWithFlags; with "this class only" the first answer is final,
// otherwise base classes are asked until one answers.
ScriptingMethodPtr FindScriptingMethodInClassOrBases(ScriptingClassPtr klass, const char* name, int flags);
// The first class from klass up that is stopClass or not a generic definition.
ScriptingClassPtr SkipGenericBaseClasses(ScriptingClassPtr klass, ScriptingClassPtr stopClass);

// ---- Script-facing services ----
enum FindObjectsMode : int32_t
{
    // Scene objects in use: no assets, no hide flag 4, only active game objects and components
    // of active game objects (scriptable objects always).
    kFindObjectsInScene = 1,
    // Every live object of the type.
    kFindObjectsAll = 2,
};
// A new array of the script objects of every live object of the type behind the System.Type
// object (sorted by instance ID), filtered by the mode; null after logging for a bad type.
ScriptingObjectPtr FindAllObjectsOfType(ScriptingObjectPtr systemType, int32_t mode);
// A script array of the elements' class holding the objects in order.
ScriptingObjectPtr ScriptingObjectArrayFromObjects(ScriptingObjectPtr const* objects, int32_t count, ScriptingClassPtr elementClass);
// The object the handle record holds; when it holds none, a new object of the class, held
// strongly, whose first field is set to the record's address.
ScriptingObjectPtr GetOrCreateGCHandleTarget(ScriptingGCHandle& handle, ScriptingClassPtr klass);
bool IsCorlibDictionaryClass(ScriptingClassPtr klass);
// Null for 0; otherwise the script object of the object with that ID (loaded when needed).
ScriptingObjectPtr GetScriptingWrapperForInstanceID(InstanceID id);
Object* FindOrLoadObjectFromInstanceID(InstanceID id);

namespace Scripting
{
// Disables behaviours at once for a delay of 0 or less, then schedules the destruction.
void DestroyObjectFromScripting(InstanceID id, float delay);
// Destroys the object at once with its dependency checks.
void DestroyObjectFromScriptingImmediate(Object* object, bool allowDestroyingAssets, ScriptingObjectPtr* exception);
// A new scriptable object of the class behind the System.Type object; with the creation messages
// it is reset and awoken (Awake, OnEnable). Null for a bad type.
ScriptingObjectPtr CreateScriptableObjectWithType(ScriptingObjectPtr systemType, bool runCreationMessages);
} // namespace Scripting
// A scriptable object constructed by script code gets its native side (with a warning).
void CreateScriptableObjectForInstance(ScriptingObjectPtr scriptObject);
