// Script objects as native code handles them: engine-object wrappers (whose "m_CachedPtr" points at
// the engine object and is null once it is gone), object creation, and the string and array
// conversions internal calls and calls into scripts use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class Object;

// ---- Wrappers ----
// Null for a null object; otherwise the engine object the wrapper points at (null once destroyed).
Object* GetCachedPtrFromScriptingWrapper(ScriptingObjectPtr object);
void SetCachedPtrOnScriptingWrapper(ScriptingObjectPtr object, Object* cachedPtr);
// 0 for a null object or a wrapper whose engine object is gone.
int32_t GetInstanceIDFromScriptingWrapper(ScriptingObjectPtr object);
// True for null and for a wrapper whose engine object was destroyed.
bool IsScriptingObjectNull(ScriptingObjectPtr object);
// The engine object's script object: the one it holds, else a new wrapper of the script class
// of its native class (or of its nearest base that has one), bound to it. Null for null, for
// objects that make their script object themselves, and without a script class.
ScriptingObjectPtr GetOrCreateScriptingWrapper(Object* object);
// Ties the script object to the engine object unless the engine object already has a live one;
// returns the one that won. Under the object-registry lock, so racing binders agree.
ScriptingObjectPtr BindScriptingWrapper(ScriptingObjectPtr object, Object* engineObject);
// A new object of the class bound to the engine object (the winner of the bind).
ScriptingObjectPtr ScriptingObjectNewBound(ScriptingClassPtr klass, Object* engineObject);
// The same, bound before its parameterless constructor runs; the constructor's exception lands
// in *exception.
ScriptingObjectPtr ScriptingObjectNewBoundWithDefaultConstructor(ScriptingClassPtr klass, Object* engineObject,
                                                                 ScriptingObjectPtr* exception);

// ---- Objects ----
// A new object with its fields initialised; null when the allocation fails.
ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass);
// The new object, then its parameterless constructor, whose exception lands in *exception.
ScriptingObjectPtr ScriptingObjectNewWithDefaultConstructor(ScriptingClassPtr klass, ScriptingObjectPtr* exception);
// The same, with the constructor's exception logged.
ScriptingObjectPtr CreateScriptingObject(ScriptingClassPtr klass);
// Runs the parameterless constructor on an existing object, logging its exception; null does nothing.
void ScriptingObjectCallDefaultConstructor(ScriptingObjectPtr object);
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object);
// The boxed value's data.
void* ScriptingObjectUnbox(ScriptingObjectPtr boxed);
// The implementation of the method for the object's class.
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method);

// ---- Strings ----
// UTF-8 of the string, lenient: an unpaired surrogate becomes its own 3-byte sequence; null gives
// the empty text.
core::string ScriptingStringToCoreString(ScriptingObjectPtr text);
ScriptingObjectPtr ScriptingStringNew(const char* utf8);
ScriptingObjectPtr ScriptingStringNewWithLength(const char* utf8, size_t byteCount);
int32_t ScriptingStringGetLength(ScriptingObjectPtr text);
const char16_t* ScriptingStringGetChars(ScriptingObjectPtr text);
// The same through a reference slot, as internal calls receive strings (length 0 for null).
core::string ICallStringToCoreString(const ScriptingObjectPtr* slot);
int32_t ScriptingStringRefGetLength(const ScriptingObjectPtr* slot);
const char16_t* ScriptingStringRefGetChars(const ScriptingObjectPtr* slot);
ScriptingObjectPtr ScriptingStringFromRef(const ScriptingObjectPtr* slot);
ScriptingObjectPtr ScriptingObjectFromRef(const ScriptingObjectPtr* slot);

// ---- Arrays ----
ScriptingObjectPtr ScriptingArrayNew(ScriptingClassPtr elementClass, size_t elementSize, int32_t length);
// 0 for null.
int32_t ScriptingArrayLength(ScriptingObjectPtr array);
// No bounds check.
void* ScriptingArrayElementAddress(ScriptingObjectPtr array, int32_t index, size_t elementSize);
void ScriptingArraySetRef(ScriptingObjectPtr array, int32_t index, ScriptingObjectPtr value);
ScriptingObjectPtr ScriptingArrayGetRef(ScriptingObjectPtr array, int32_t index);
ScriptingObjectPtr* ScriptingArrayRefElementAddress(ScriptingObjectPtr array, int32_t index);

// ---- Collection ----
void ScriptingGCCollect();
// Kept for the unused-asset sweep's call order; does nothing.
int ScriptingGCCollectNoOp();

// ---- Live-object walk (forwarded to the runtime) ----
struct ScriptingLivenessState;
using ScriptingLivenessReport = void (*)(ScriptingObjectPtr* objects, int32_t count, void* userData);
using ScriptingLivenessHook = void (*)(void* userData);
ScriptingLivenessState* ScriptingLivenessAllocate(ScriptingClassPtr filter, int32_t maxCount, ScriptingLivenessReport report,
                                                  void* userData, ScriptingLivenessHook beforeWalk, ScriptingLivenessHook afterWalk);
void ScriptingLivenessCalculateFromStatics(ScriptingLivenessState* state);
void ScriptingLivenessCalculateFromRoot(ScriptingObjectPtr root, ScriptingLivenessState* state);
void ScriptingLivenessFree(ScriptingLivenessState* state);
