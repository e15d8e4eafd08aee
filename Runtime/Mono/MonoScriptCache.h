// The per-class record of what the engine calls on a script: its kind (component script,
// scriptable object, or why it cannot be used) and a table of the lifecycle and message methods
// it implements, looked up once by name with their signatures checked. Every script asset and
// script component of a class shares one record through the script cache map.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
struct ManagedCommandListCache;

enum MonoScriptType : int32_t
{
    kScriptTypeMonoBehaviourDerived = 0,
    kScriptTypeScriptableObjectDerived = 1,
    kScriptTypeNotInitialized = -1,
    kScriptTypeNotInherited = -2,
    kScriptTypeClassDoesNotExist = -3,
    kScriptTypeClassIsAbstract = -4,
    kScriptTypeClassIsInterface = -5,
    kScriptTypeClassIsGeneric = -6,
    kScriptTypeClassNotFound = -7,
};

enum MonoScriptMethodSlot : int32_t
{
    kScriptSlotUpdate = 0,
    kScriptSlotLateUpdate = 1,
    kScriptSlotFixedUpdate = 2,
    kScriptSlotAwake = 3,
    kScriptSlotInternalAwake = 4,
    kScriptSlotStart = 5,
    kScriptSlotMain = 6,
    kScriptSlotRenderObject = 7,
    kScriptSlotOnEnable = 8,
    kScriptSlotOnEnableInternal = 9,
    kScriptSlotOnDisable = 10,
    kScriptSlotOnDisableInternal = 11,
    kScriptSlotCoroutineStart = 12,
    kScriptSlotCoroutineMain = 13,
    kScriptSlotRenderImage = 14,
    kScriptSlotDrawGizmos = 15,
    kScriptSlotGUI = 16,
    kScriptSlotValidate = 17,
    kScriptSlotOnDestroy = 18,
    kScriptSlotAudioFilterRead = 19,
    kScriptSlotDidApplyAnimationProperties = 20,
    kScriptSlotFirstRegistered = 21,
    kScriptSlotLastRegistered = 27,
    // Component message i sits at kScriptSlotFirstMessage + i.
    kScriptSlotFirstMessage = 28,
};

struct MonoScriptCache
{
    std::atomic<int32_t> refCount{1};
    ScriptingClassPtr klass = nullptr;
    dynamic_array<ScriptingMethodPtr> methods{kMemDynamicArray};
    int32_t scriptType = kScriptTypeClassNotFound;
    // ~class: the key of the script cache map.
    uintptr_t classKey = 0;
    uint8_t isStateMachine = 0;
    uint8_t sharedBetweenAnimators = 0;
    int32_t executionOrder = 0;
    // The class's compiled field-transfer lists, built on first transfer of an instance.
    std::atomic<ManagedCommandListCache*> fieldCommands{nullptr};

    ScriptingMethodPtr GetMethod(int32_t slot) const
    {
        return slot >= 0 && static_cast<size_t>(slot) < methods.size() ? methods[slot] : nullptr;
    }

    // Count up, then make sure the map holds the record.
    void Retain();
    // Count down; the map lets go of a record only it still holds; freed at zero.
    void Release();
};

// Returns the method to keep in the slot, or null.
using ScriptCacheMethodCheck = ScriptingMethodPtr (*)(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context);

// Fills one of the slots 21..27 (name and check); before any record is built.
void RegisterScriptCacheMethod(int32_t slot, ScriptCacheMethodCheck check, const char* name);

// A new record with one reference (the map's, once entered).
MonoScriptCache* BuildScriptCache(ScriptingClassPtr klass, Object* context, int32_t executionOrder);
// The map's record for the class (its order replaced by a non-zero one), else a new record.
MonoScriptCache* GetOrBuildScriptCache(ScriptingClassPtr klass, Object* context, int32_t executionOrder);

// The script cache map: class to record. The map holds one reference of each record it has.
MonoScriptCache* FindScriptCache(ScriptingClassPtr klass);
void RegisterScriptCache(MonoScriptCache* cache);
// Drops the map's entry when only the map still holds the record.
void ReleaseScriptCache(MonoScriptCache* cache);
// Releases every record the map holds.
void ClearScriptCacheMap();

// Told about every record built, after its table is complete.
void RegisterScriptCacheBuiltCallback(void (*callback)(MonoScriptCache* cache));

// The method returns the script enumerator type.
bool IsCoroutineMethod(ScriptingMethodPtr method);

// Every parameter must accept the expected class (System.Object accepts all); logs the mismatch or
// the wrong parameter count.
bool ScriptingMethodCheckParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected,
                                    int32_t count, Object* context);

// Empty for the usable kinds, else the text of the kind with the class name ("Unknown" for none).
void FormatScriptErrorMessage(int32_t scriptType, const char* fullClassName, core::string& out);

// Class queries over the runtime's records.
const char* GetScriptingClassName(ScriptingClassPtr klass);
const char* GetScriptingClassNamespace(ScriptingClassPtr klass);
ScriptingClassPtr GetScriptingClassParent(ScriptingClassPtr klass);
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent);
const char* GetScriptingMethodName(ScriptingMethodPtr method);
int32_t GetScriptingMethodParameterCount(ScriptingMethodPtr method);
ScriptingClassPtr GetScriptingMethodParameterClass(ScriptingMethodPtr method, int32_t index);
