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

// ---- Objects ----
// A new object with its fields initialised; null when the allocation fails.
ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass);
// The new object, then its parameterless constructor, whose exception lands in *exception.
ScriptingObjectPtr ScriptingObjectNewWithDefaultConstructor(ScriptingClassPtr klass, ScriptingObjectPtr* exception);
// The same, with the constructor's exception logged.
ScriptingObjectPtr CreateScriptingObject(ScriptingClassPtr klass);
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

// ---- Arrays ----
ScriptingObjectPtr ScriptingArrayNew(ScriptingClassPtr elementClass, size_t elementSize, int32_t length);
// 0 for null.
int32_t ScriptingArrayLength(ScriptingObjectPtr array);
// No bounds check.
void* ScriptingArrayElementAddress(ScriptingObjectPtr array, int32_t index, size_t elementSize);
void ScriptingArraySetRef(ScriptingObjectPtr array, int32_t index, ScriptingObjectPtr value);
ScriptingObjectPtr ScriptingArrayGetRef(ScriptingObjectPtr array, int32_t index);

// ---- Collection ----
void ScriptingGCCollect();
