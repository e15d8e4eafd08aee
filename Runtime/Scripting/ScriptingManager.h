// Finding script classes and methods by name: native code never hard-codes script classes, it
// looks them up by assembly file name, namespace and class name, and by method name, and keeps
// what it found. Also the record of the common core-library classes the bridge uses.
#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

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

// Fills the record by name; a missing class logs "Unable to find corlib type %s.%s", a missing
// method "Unable to find method %s in corlib %s.%s", and the slot stays null.
void InitializeCommonScriptingClasses(CommonScriptingClasses& record);
// Runs the cleanup hooks and zeroes the record.
void CleanupCommonScriptingClasses(CommonScriptingClasses& record);

// Installs these lookups and script-runtime calls behind the engine's static-call entry points
// (ScriptingStaticCalls.h).
void InstallScriptingStaticCallRuntime();
