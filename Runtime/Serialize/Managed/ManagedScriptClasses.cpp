#include "Runtime/Serialize/Managed/ManagedScriptClasses.h"

#include <cstring>

#include "Platform/ScriptRuntime/ScriptRuntime.h"

using ScriptRuntime::ScriptClass;

namespace
{
bool Named(const ScriptClass* klass, const char* nameSpace, const char* name)
{
    return klass != nullptr && std::strcmp(klass->nameSpace, nameSpace) == 0 && std::strcmp(klass->name, name) == 0;
}
} // namespace

bool IsEngineClass(const ScriptClass* klass, const char* name)
{
    return Named(klass, "DavorEngine", name);
}

bool DerivesFromEngineObject(const ScriptClass* klass)
{
    for (; klass != nullptr; klass = klass->parent)
        if (IsEngineClass(klass, "Object"))
            return true;
    return false;
}

bool IsCoreLibraryClass(const ScriptClass* klass)
{
    const ScriptRuntime::Image* corlib = ScriptRuntime::GetCorlibImage();
    const char* corlibName = corlib != nullptr ? ScriptRuntime::GetImageName(corlib) : "mscorlib.dll";
    return klass != nullptr && std::strcmp(klass->image, corlibName) == 0;
}

bool IsManagedListClass(const ScriptClass* klass)
{
    return Named(klass, "System.Collections.Generic", "List`1") && klass->Is(ScriptRuntime::kClassGenericInstance) &&
           IsCoreLibraryClass(klass);
}

bool IsManagedDictionaryClass(const ScriptClass* klass)
{
    return Named(klass, "System.Collections.Generic", "Dictionary`2") && IsCoreLibraryClass(klass);
}

bool IsManagedDelegateClass(const ScriptClass* klass)
{
    for (; klass != nullptr; klass = klass->parent)
        if ((Named(klass, "System", "MulticastDelegate") || Named(klass, "System", "Delegate")) && IsCoreLibraryClass(klass))
            return true;
    return false;
}

bool HasEngineAttribute(const ScriptClass* klass, const char* attributeName)
{
    if (klass == nullptr)
        return false;
    for (const ScriptRuntime::ScriptAttribute& attribute : klass->attributes)
        if (IsEngineClass(attribute.klass, attributeName))
            return true;
    return false;
}

bool ImplementsSerializationCallbackReceiver(const ScriptClass* klass)
{
    for (; klass != nullptr; klass = klass->parent)
        for (const ScriptClass* face : klass->interfaces)
            if (IsEngineClass(face, "ISerializationCallbackReceiver"))
                return true;
    return false;
}

ScriptClass* GetEnumUnderlyingClass(const ScriptClass* enumClass)
{
    if (enumClass == nullptr)
        return nullptr;
    for (const ScriptRuntime::ScriptField* field : enumClass->fields)
        if (std::strcmp(field->name, "value__") == 0 && field->type.GetClass() != nullptr)
            return field->type.GetClass();
    switch (enumClass->instanceSize)
    {
    case 1: return ScriptRuntime::ClassOf<uint8_t>();
    case 2: return ScriptRuntime::ClassOf<int16_t>();
    case 4: return ScriptRuntime::ClassOf<int32_t>();
    case 8: return ScriptRuntime::ClassOf<int64_t>();
    default: return nullptr;
    }
}

bool FieldHasEngineAttribute(const ScriptRuntime::ScriptField* field, const char* attributeName)
{
    if (field == nullptr)
        return false;
    for (const ScriptRuntime::ScriptAttribute& attribute : field->customAttributes)
        if (IsEngineClass(attribute.klass, attributeName))
            return true;
    return false;
}

bool HasFixedBufferAttribute(const ScriptRuntime::ScriptField* field)
{
    if (field == nullptr)
        return false;
    for (const ScriptRuntime::ScriptAttribute& attribute : field->customAttributes)
        if (Named(attribute.klass, "System.Runtime.CompilerServices", "FixedBufferAttribute") && IsCoreLibraryClass(attribute.klass))
            return true;
    return false;
}

ScriptClass* GetFixedBufferElementClass(const ScriptClass* bufferClass)
{
    if (bufferClass == nullptr || !bufferClass->IsValueType() || bufferClass->fields.empty())
        return nullptr;
    const ScriptRuntime::ScriptField* first = bufferClass->fields[0];
    return std::strcmp(first->name, "FixedElementField") == 0 ? first->type.GetClass() : nullptr;
}

ScriptClass* FindScriptClassByName(const char* nameSpace, const char* name)
{
    struct Search
    {
        const char* nameSpace;
        const char* name;
        ScriptClass* found;
    } search{nameSpace, name, nullptr};
    ScriptRuntime::ForEachClass(
        [](const ScriptClass* klass, void* userData) {
            Search& s = *static_cast<Search*>(userData);
            if (s.found == nullptr && !klass->Is(ScriptRuntime::kClassArray) && Named(klass, s.nameSpace, s.name))
                s.found = const_cast<ScriptClass*>(klass);
        },
        &search);
    return search.found;
}
