#include "Runtime/Scripting/ScriptingUtility.h"

#include <cstring>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Utilities/Format.h"

namespace
{
using ScriptRuntime::ScriptClass;
using ScriptRuntime::ScriptField;
using ScriptRuntime::ScriptMethod;
using ScriptRuntime::ScriptType;

ScriptClass* C(ScriptingClassPtr klass) { return reinterpret_cast<ScriptClass*>(klass); }
ScriptingClassPtr C(const ScriptClass* klass) { return reinterpret_cast<ScriptingClassPtr>(const_cast<ScriptClass*>(klass)); }
const ScriptMethod* M(ScriptingMethodPtr method) { return reinterpret_cast<const ScriptMethod*>(method); }
ScriptField* F(ScriptingFieldPtr field) { return reinterpret_cast<ScriptField*>(field); }
const ScriptType* T(ScriptingTypePtr type) { return reinterpret_cast<const ScriptType*>(type); }
ScriptingTypePtr T(const ScriptType* type) { return reinterpret_cast<ScriptingTypePtr>(const_cast<ScriptType*>(type)); }
bool Has(ScriptingClassPtr klass, uint32_t flag) { return klass != nullptr && C(klass)->Is(flag); }
bool HasAttribute(const dynamic_array<ScriptRuntime::ScriptAttribute>& attributes, ScriptingClassPtr attributeClass)
{
    for (const ScriptRuntime::ScriptAttribute& attribute : attributes)
        if (attribute.klass == C(attributeClass))
            return true;
    return false;
}
} // namespace

const char* ScriptingClassGetName(ScriptingClassPtr klass) { return klass != nullptr ? C(klass)->name : ""; }
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass) { return klass != nullptr ? C(klass)->nameSpace : ""; }
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass) { return klass != nullptr ? C(C(klass)->parent) : nullptr; }
ScriptingClassPtr ScriptingClassGetDeclaringClass(ScriptingClassPtr klass)
{
    return klass != nullptr ? C(C(klass)->declaringClass) : nullptr;
}
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass)
{
    return klass != nullptr ? reinterpret_cast<ScriptingImagePtr>(ScriptRuntime::GetOrCreateImage(C(klass)->image)) : nullptr;
}
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass) { return klass != nullptr ? C(klass)->image : ""; }
bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr other)
{
    return klass != nullptr && other != nullptr && ScriptRuntime::IsSubclassOf(C(klass), C(other), false);
}
bool ScriptingClassIsValueType(ScriptingClassPtr klass) { return Has(klass, ScriptRuntime::kClassValueType); }
bool ScriptingClassIsEnum(ScriptingClassPtr klass) { return Has(klass, ScriptRuntime::kClassEnum); }
bool ScriptingClassIsAbstract(ScriptingClassPtr klass) { return Has(klass, ScriptRuntime::kClassAbstract); }
bool ScriptingClassIsInterface(ScriptingClassPtr klass) { return Has(klass, ScriptRuntime::kClassInterface); }
bool ScriptingClassIsGeneric(ScriptingClassPtr klass) { return Has(klass, ScriptRuntime::kClassGeneric); }
bool ScriptingClassIsGenericInstance(ScriptingClassPtr klass) { return Has(klass, ScriptRuntime::kClassGenericInstance); }
uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass) { return klass != nullptr ? C(klass)->flags : 0; }
int32_t ScriptingClassGetInstanceSize(ScriptingClassPtr klass)
{
    return klass != nullptr ? static_cast<int32_t>(C(klass)->instanceSize) : 0;
}
int32_t ScriptingClassGetValueSize(ScriptingClassPtr klass) { return klass != nullptr ? C(klass)->GetValueSize() : -1; }
int32_t ScriptingClassGetArrayElementSize(ScriptingClassPtr arrayClass)
{
    const ScriptClass* element = arrayClass != nullptr ? C(arrayClass)->elementClass : nullptr;
    return element != nullptr ? element->GetValueSize() : 0;
}
ScriptingClassPtr ScriptingClassGetElementType(ScriptingClassPtr klass)
{
    return Has(klass, ScriptRuntime::kClassArray) ? C(C(klass)->elementClass) : nullptr;
}
ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr elementClass, int rank)
{
    return elementClass != nullptr ? C(ScriptRuntime::GetArrayClass(C(elementClass), rank)) : nullptr;
}
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass) { return klass != nullptr ? T(&C(klass)->type) : nullptr; }
ScriptingObjectPtr ScriptingClassGetSystemType(ScriptingClassPtr klass)
{
    return klass != nullptr ? reinterpret_cast<ScriptingObjectPtr>(ScriptRuntime::GetTypeObject(C(klass))) : nullptr;
}
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type)
{
    return type != nullptr ? C(ScriptRuntime::GetClassOfType(T(type))) : nullptr;
}
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr systemType)
{
    return systemType != nullptr
               ? C(ScriptRuntime::GetClassOfTypeObject(reinterpret_cast<const ScriptRuntime::Object*>(systemType)))
               : nullptr;
}
ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* classNamespace, const char* name)
{
    return image != nullptr
               ? C(ScriptRuntime::FindClass(reinterpret_cast<const ScriptRuntime::Image*>(image), classNamespace, name))
               : nullptr;
}
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass)
{
    return klass != nullptr && HasAttribute(C(klass)->attributes, attributeClass);
}
void ScriptingClassGetMethods(ScriptingClassPtr klass, dynamic_array<ScriptingMethodPtr>& out)
{
    if (klass != nullptr)
        for (ScriptMethod* method : C(klass)->methods)
            out.push_back(reinterpret_cast<ScriptingMethodPtr>(method));
}
void ScriptingClassGetFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& out)
{
    if (klass != nullptr)
        for (ScriptField* field : C(klass)->fields)
            out.push_back(reinterpret_cast<ScriptingFieldPtr>(field));
}
void ScriptingClassGetNestedClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out)
{
    if (klass != nullptr)
        for (ScriptClass* nested : C(klass)->nestedClasses)
            out.push_back(C(nested));
}
ScriptingFieldPtr ScriptingClassGetFieldByName(ScriptingClassPtr klass, const char* name)
{
    return klass != nullptr ? reinterpret_cast<ScriptingFieldPtr>(ScriptRuntime::FindField(C(klass), name)) : nullptr;
}

const char* ScriptingMethodGetName(ScriptingMethodPtr method) { return method != nullptr ? M(method)->name : ""; }
ScriptingClassPtr ScriptingMethodGetDeclaringClass(ScriptingMethodPtr method)
{
    return method != nullptr ? C(M(method)->declaringClass) : nullptr;
}
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method) { return method != nullptr ? T(&M(method)->returnType) : nullptr; }
int ScriptingMethodGetParameterCount(ScriptingMethodPtr method)
{
    return method != nullptr ? static_cast<int>(M(method)->parameters.size()) : 0;
}
ScriptingTypePtr ScriptingMethodGetParameterType(ScriptingMethodPtr method, int index)
{
    return method != nullptr ? T(ScriptRuntime::GetMethodParameterType(M(method), index)) : nullptr;
}
bool ScriptingMethodIsInstance(ScriptingMethodPtr method) { return method != nullptr && !M(method)->isStatic; }
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass)
{
    return method != nullptr && HasAttribute(M(method)->customAttributes, attributeClass);
}

const char* ScriptingFieldGetName(ScriptingFieldPtr field) { return field != nullptr ? F(field)->name : ""; }
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field) { return field != nullptr ? T(&F(field)->type) : nullptr; }
uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr field) { return field != nullptr ? F(field)->attributes : 0; }
ScriptingClassPtr ScriptingFieldGetParentClass(ScriptingFieldPtr field) { return field != nullptr ? C(F(field)->owner) : nullptr; }
int32_t ScriptingFieldGetOffset(ScriptingFieldPtr field) { return field != nullptr ? static_cast<int32_t>(F(field)->offset) : -1; }
bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass)
{
    return field != nullptr && HasAttribute(F(field)->customAttributes, attributeClass);
}

int32_t ScriptingTypeGetKind(ScriptingTypePtr type) { return type != nullptr ? ScriptRuntime::GetTypeKind(T(type)) : 0; }
bool ScriptingTypeIsByRef(ScriptingTypePtr type) { return type != nullptr && T(type)->byRef; }
bool ScriptingTypeIsOutParameter(ScriptingTypePtr type) { return type != nullptr && T(type)->byRef && T(type)->isOut; }
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type)
{
    ScriptClass* klass = type != nullptr ? T(type)->GetClass() : nullptr;
    if (klass != nullptr && klass->Is(ScriptRuntime::kClassArray) && klass->elementClass != nullptr)
        return C(klass->elementClass);
    return C(klass);
}
char* ScriptingTypeGetName(ScriptingTypePtr type) { return type != nullptr ? ScriptRuntime::GetTypeName(T(type)) : nullptr; }
void ScriptingFreeText(char* text) { ScriptRuntime::FreeText(text); }

ScriptingImagePtr ScriptingGetCorlibImage() { return reinterpret_cast<ScriptingImagePtr>(ScriptRuntime::GetCorlibImage()); }
void* ScriptingDomainGet() { return ScriptRuntime::GetCurrentDomain(); }

bool IsScriptingGenericList(ScriptingClassPtr klass)
{
    return klass != nullptr && std::strcmp(C(klass)->name, "List`1") == 0 &&
           ScriptRuntime::GetOrCreateImage(C(klass)->image) == ScriptRuntime::GetCorlibImage();
}

ScriptingFieldPtr GetScriptingListItemsField(ScriptingClassPtr klass)
{
    if (!IsScriptingGenericList(klass) || C(klass)->fields.empty())
        return nullptr;
    return reinterpret_cast<ScriptingFieldPtr>(C(klass)->fields[0]);
}

core::string FormatUnsupportedEnumTypeMessage(ScriptingFieldPtr field)
{
    char* typeName = ScriptingTypeGetName(ScriptingFieldGetType(field));
    core::string message = FormatString("Unsupported enum type '%s' used for field '%s' in class '%s'", typeName != nullptr ? typeName : "",
                                        ScriptingFieldGetName(field), ScriptingClassGetName(ScriptingFieldGetParentClass(field)));
    ScriptingFreeText(typeName);
    return message;
}
