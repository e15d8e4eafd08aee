// Thin queries over script classes, methods, fields and types, each one operation of the script
// runtime: what the rest of the bridge and the serializers ask of a class without looking into
// the runtime's records themselves.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

// ---- Classes ----
const char* ScriptingClassGetName(ScriptingClassPtr klass);
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetDeclaringClass(ScriptingClassPtr klass);
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass);
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass);
// (Same class, derived, or implementing the interface: ScriptingClassIsSubclassOf, declared with
// the script caches in Runtime/Mono/MonoScriptCache.h.)
// Same class or derived; interfaces not considered.
bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr other);
bool ScriptingClassIsValueType(ScriptingClassPtr klass);
bool ScriptingClassIsEnum(ScriptingClassPtr klass);
bool ScriptingClassIsAbstract(ScriptingClassPtr klass);
bool ScriptingClassIsInterface(ScriptingClassPtr klass);
bool ScriptingClassIsGeneric(ScriptingClassPtr klass);
bool ScriptingClassIsGenericInstance(ScriptingClassPtr klass);
uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass);
int32_t ScriptingClassGetInstanceSize(ScriptingClassPtr klass);
// Bytes a value takes as an array element or field: 0 for void, a pointer for references.
int32_t ScriptingClassGetValueSize(ScriptingClassPtr klass);
int32_t ScriptingClassGetArrayElementSize(ScriptingClassPtr arrayClass);
// The element class of an array class; null otherwise.
ScriptingClassPtr ScriptingClassGetElementType(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr elementClass, int rank);
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass);
// The class's "Type" object; null for null.
ScriptingObjectPtr ScriptingClassGetSystemType(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type);
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr systemType);
ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* classNamespace, const char* name);
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass);
// Appended in declaration order.
void ScriptingClassGetMethods(ScriptingClassPtr klass, dynamic_array<ScriptingMethodPtr>& out);
void ScriptingClassGetFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& out);
void ScriptingClassGetNestedClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out);
// The class's own or inherited field.
ScriptingFieldPtr ScriptingClassGetFieldByName(ScriptingClassPtr klass, const char* name);

// ---- Methods ----
const char* ScriptingMethodGetName(ScriptingMethodPtr method);
ScriptingClassPtr ScriptingMethodGetDeclaringClass(ScriptingMethodPtr method);
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method);
int ScriptingMethodGetParameterCount(ScriptingMethodPtr method);
// Null past the end.
ScriptingTypePtr ScriptingMethodGetParameterType(ScriptingMethodPtr method, int index);
bool ScriptingMethodIsInstance(ScriptingMethodPtr method);
// Whether the method carries that attribute class (exactly that class, as for classes).
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass);

// ---- Fields ----
const char* ScriptingFieldGetName(ScriptingFieldPtr field);
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field);
uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr field);
ScriptingClassPtr ScriptingFieldGetParentClass(ScriptingFieldPtr field);
// Byte offset inside an instance, from the object's start.
int32_t ScriptingFieldGetOffset(ScriptingFieldPtr field);
bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass);

// ---- Types ----
int32_t ScriptingTypeGetKind(ScriptingTypePtr type);
bool ScriptingTypeIsByRef(ScriptingTypePtr type);
bool ScriptingTypeIsOutParameter(ScriptingTypePtr type);
// The class of the type; for an array type its element class.
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type);
// "Namespace.Name", allocated; the caller frees it with ScriptingFreeText.
char* ScriptingTypeGetName(ScriptingTypePtr type);
void ScriptingFreeText(char* text);

ScriptingImagePtr ScriptingGetCorlibImage();
void* ScriptingDomainGet();

// ---- For the serializer of script fields ----
// The core library's generic list ("List`1" of the core library's image).
bool IsScriptingGenericList(ScriptingClassPtr klass);
// A generic list's item array field (its first field); null for other classes.
ScriptingFieldPtr GetScriptingListItemsField(ScriptingClassPtr klass);
// "Unsupported enum type '%s' used for field '%s' in class '%s'".
core::string FormatUnsupportedEnumTypeMessage(ScriptingFieldPtr field);
