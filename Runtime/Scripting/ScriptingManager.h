// Finding script classes and methods by name: native code never hard-codes script classes, it
// looks them up by assembly file name, namespace and class name, and by method name, and keeps
// what it found. Also the record of the common core-library classes the bridge uses.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

// The class, or null. A name with '/' names a nested class ("Outer/Inner"); a trailing '/' is
// ignored.
ScriptingClassPtr FindScriptingClass(const char* assemblyFileName, const char* classNamespace, const char* className);
// As FindScriptingClass; logs "Unable to find type [%s]%s.%s" when absent.
ScriptingClassPtr FindScriptingClassOrError(const char* assemblyFileName, const char* classNamespace, const char* className);
// The method with any argument count, base classes included; null when absent.
ScriptingMethodPtr FindScriptingMethod(const char* assemblyFileName, const char* classNamespace, const char* className,
                                       const char* methodName);
// As FindScriptingMethod; logs "Unable to find method %s in [%s]%s.%s" when absent.
ScriptingMethodPtr FindScriptingMethodOrError(const char* assemblyFileName, const char* classNamespace,
                                              const char* className, const char* methodName);
// A class of the engine module's assembly "DavorEngine.<module>Module.dll", trying the engine's
// namespaces in a fixed order.
ScriptingClassPtr FindModuleScriptingClass(const char* className, const char* moduleName);

enum ScriptingMethodLookupFlags : int
{
    kScriptingMethodInstanceOnly = 1 << 0,
    kScriptingMethodStaticOnly = 1 << 1,
    kScriptingMethodWithoutParameters = 1 << 2,
    kScriptingMethodThisClassOnly = 1 << 3,
};

// Declaration order, then base classes unless kScriptingMethodThisClassOnly; argument count -1
// accepts any count.
ScriptingMethodPtr GetScriptingMethodByNameWithFlags(ScriptingClassPtr klass, const char* methodName, int argumentCount,
                                                     int flags);
// Each class alone from klass upward, stopping before stopClass.
ScriptingMethodPtr FindScriptingMethodInHierarchy(const char* methodName, ScriptingClassPtr klass, ScriptingClassPtr stopClass);

// The core-library classes and methods the bridge uses, filled when the scripting domain loads.
struct CommonScriptingClasses
{
    const void* engineCoreImage;
    ScriptingClassPtr enumClass;
    ScriptingClassPtr iEnumerator;
    ScriptingClassPtr systemObject;
    ScriptingClassPtr systemType;
    ScriptingClassPtr valueType;
    ScriptingClassPtr attribute;
    ScriptingClassPtr fixedBufferAttribute;
    ScriptingClassPtr intPtr;
    ScriptingClassPtr uInt16;
    ScriptingClassPtr uInt32;
    ScriptingClassPtr uInt64;
    ScriptingClassPtr int16;
    ScriptingClassPtr int32;
    ScriptingClassPtr int64;
    ScriptingClassPtr boolean;
    ScriptingClassPtr multicastDelegate;
    ScriptingClassPtr attributeUsageAttribute;
    ScriptingClassPtr hashtable;
    ScriptingClassPtr arrayList;
    ScriptingClassPtr dateTime;
    ScriptingClassPtr iDictionary;
    ScriptingClassPtr iList;
    ScriptingClassPtr sByte;
    ScriptingClassPtr byte;
    ScriptingClassPtr charClass;
    ScriptingClassPtr string;
    ScriptingClassPtr single;
    ScriptingClassPtr floatSingleArray;
    ScriptingClassPtr doubleClass;
    ScriptingMethodPtr iEnumeratorMoveNext;
    ScriptingMethodPtr iEnumeratorCurrent;
    ScriptingMethodPtr iDisposableDispose;
};

CommonScriptingClasses& GetCommonScriptingClasses();

using ScriptingClassRecordCallback = void (*)();
// Adds each callback to its list unless already there; the initialise callbacks run first when the
// domain loads, the cleanup callbacks when it unloads.
void RegisterScriptingClassRecordHooks(ScriptingClassRecordCallback initialize, ScriptingClassRecordCallback cleanup);

// The domain-load step: runs the initialise hooks, builds the class records, fills the record by
// name (a missing class logs "Unable to find corlib type %s.%s", a missing method "Unable to find
// method %s in corlib %s.%s", and the slot stays null), fills the class proxies, rebuilds the
// native type tables and installs the log's script stack-trace hook.
void InitializeCommonScriptingClasses(CommonScriptingClasses& record);
// The domain-unload step: the reverse, ending with the record zeroed.
void CleanupCommonScriptingClasses(CommonScriptingClasses& record);

// Installs these lookups and script-runtime calls behind the engine's static-call entry points
// (ScriptingStaticCalls.h).
void InstallScriptingStaticCallRuntime();

// ---- Native types and their script classes ------------------------------------------------------

// A native class's script class, as the type tables pair them.
struct ScriptingClassNativeType
{
    ScriptingClassPtr klass;
    const TypeRecord* type;
};

// Rebuilt by every domain load (InitializeCommonScriptingClasses), emptied at unload: every native
// class derived from Object gets the script class of the engine module named after it, or failing
// that its nearest base's; classes with a script class of their own are also listed by class.
// Readers take no lock: the tables change only in the domain steps.
void RebuildNativeTypeTables();
void ClearNativeTypeTables();
// The script class for a runtime type index (null when none, out of range or no domain).
ScriptingClassPtr GetScriptingClassForRuntimeTypeIndex(RuntimeTypeIndex index);
// Binary search of the class table; null when the class stands for no native type.
const TypeRecord* GetNativeTypeFromClassTable(ScriptingClassPtr klass);
// The class "Object" of namespace "DavorEngine": looked up in "DavorEngine.dll", then in the core
// module's assembly, where this build's engine classes live.
ScriptingClassPtr FindEngineObjectScriptingClass();

// ---- The scripting manager ----------------------------------------------------------------------

// The global manager holding the loaded assemblies; the script manager derives from it and is
// manager-table entry 5 from construction on.
class ScriptingManager : public GlobalGameManager
{
public:
    ScriptingManager(MemLabelId label, CreationMode mode);
    ~ScriptingManager() override;

    // Domain load: the common classes, class records, proxies, native type tables and the log's
    // script stack-trace hook (InitializeCommonScriptingClasses). Call after the assemblies loaded.
    void OnDomainLoaded();
    // Domain unload: the reverse (CleanupCommonScriptingClasses).
    void OnDomainUnloading();

    // The loaded assemblies: names and images in load order.
    void AddAssembly(const char* fileName);
    // The name at the index when its image loaded; else "".
    core::string GetAssemblyName(size_t index) const;
    size_t GetAssemblyCount() const { return m_AssemblyNames.size(); }
    // The class in the loaded assemblies; "mscorlib.dll" names the core library.
    ScriptingClassPtr FindClassInLoadedAssembly(const char* assemblyFileName, const char* classNamespace,
                                                const char* className) const;

protected:
    dynamic_array<core::string> m_AssemblyNames;
    dynamic_array<const void*> m_AssemblyImages;
};

// Manager-table entry 5 while it is a scripting manager; null otherwise.
ScriptingManager* GetScriptingManagerPtr();
