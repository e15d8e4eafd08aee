#include "Runtime/Scripting/ScriptingObjects.h"

#include "Platform/ScriptRuntime/Ref.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace
{
using SObject = ScriptRuntime::Object;

SObject* ToObject(ScriptingObjectPtr object)
{
    return reinterpret_cast<SObject*>(object);
}
ScriptingObjectPtr FromObject(SObject* object)
{
    return reinterpret_cast<ScriptingObjectPtr>(object);
}
void** CachedPtrSlot(ScriptingObjectPtr object)
{
    // The first field after the header of every wrapper.
    return reinterpret_cast<void**>(reinterpret_cast<char*>(object) + ScriptRuntime::kObjectHeaderSize);
}

// Strings this short convert through a stack buffer.
constexpr int32_t kStackConversionLimit = 499;

size_t EncodeLenient(const char16_t* chars, int32_t length, char* out)
{
    size_t written = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        uint32_t unit = chars[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && chars[i + 1] >= 0xDC00 && chars[i + 1] <= 0xDFFF)
        {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
            ++i;
        }
        if (unit < 0x80)
            out[written++] = static_cast<char>(unit);
        else if (unit < 0x800)
        {
            out[written++] = static_cast<char>(0xC0 | (unit >> 6));
            out[written++] = static_cast<char>(0x80 | (unit & 0x3F));
        }
        else if (unit < 0x10000)
        {
            // Unpaired surrogates land here too, encoded as they are.
            out[written++] = static_cast<char>(0xE0 | (unit >> 12));
            out[written++] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out[written++] = static_cast<char>(0x80 | (unit & 0x3F));
        }
        else
        {
            out[written++] = static_cast<char>(0xF0 | (unit >> 18));
            out[written++] = static_cast<char>(0x80 | ((unit >> 12) & 0x3F));
            out[written++] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out[written++] = static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return written;
}
} // namespace

Object* GetCachedPtrFromScriptingWrapper(ScriptingObjectPtr object)
{
    return object != nullptr ? static_cast<Object*>(*CachedPtrSlot(object)) : nullptr;
}

void SetCachedPtrOnScriptingWrapper(ScriptingObjectPtr object, Object* cachedPtr)
{
    if (object != nullptr)
        *CachedPtrSlot(object) = cachedPtr;
}

int32_t GetInstanceIDFromScriptingWrapper(ScriptingObjectPtr object)
{
    Object* engineObject = GetCachedPtrFromScriptingWrapper(object);
    return engineObject != nullptr ? static_cast<int32_t>(engineObject->GetInstanceID()) : 0;
}

bool IsScriptingObjectNull(ScriptingObjectPtr object)
{
    return ScriptRuntime::IsNullObject(ToObject(object));
}

ScriptingObjectPtr GetOrCreateScriptingWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr existing = object->GetCachedScriptingObject())
        return existing;
    if (object->IsManagedObjectHost())
        return nullptr;
    for (const TypeRecord* type = TypeRegistry::GetTypeByRuntimeIndex(object->GetRuntimeTypeIndex());
         type != nullptr && type != Object::GetTypeStatic(); type = type->base)
    {
        if (ScriptingClassPtr klass = GetScriptingClassForRuntimeTypeIndex(type->GetRuntimeTypeIndex()))
            return ScriptingObjectNewBound(klass, object);
    }
    return nullptr;
}

ScriptingObjectPtr BindScriptingWrapper(ScriptingObjectPtr object, Object* engineObject)
{
    if (object == nullptr || engineObject == nullptr)
        return object;
    ObjectRegistryLock lock;
    if (ScriptingObjectPtr existing = engineObject->GetCachedScriptingObject())
        return existing;
    SetCachedPtrOnScriptingWrapper(object, engineObject);
    engineObject->SetCachedScriptingObject(object);
    return object;
}

ScriptingObjectPtr ScriptingObjectNewBound(ScriptingClassPtr klass, Object* engineObject)
{
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    return object != nullptr ? BindScriptingWrapper(object, engineObject) : nullptr;
}

ScriptingObjectPtr ScriptingObjectNewBoundWithDefaultConstructor(ScriptingClassPtr klass, Object* engineObject,
                                                                 ScriptingObjectPtr* exception)
{
    *exception = nullptr;
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    object = BindScriptingWrapper(object, engineObject);
    SObject* raised = nullptr;
    ScriptRuntime::RunDefaultConstructor(ToObject(object), &raised);
    *exception = FromObject(raised);
    return object;
}

void ScriptingObjectCallDefaultConstructor(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    SObject* raised = nullptr;
    ScriptRuntime::RunDefaultConstructor(ToObject(object), &raised);
    if (raised != nullptr)
        LogScriptingException(FromObject(raised), 0, nullptr, true);
}

ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    return FromObject(ScriptRuntime::AllocateObject(reinterpret_cast<ScriptRuntime::ScriptClass*>(klass)));
}

ScriptingObjectPtr ScriptingObjectNewWithDefaultConstructor(ScriptingClassPtr klass, ScriptingObjectPtr* exception)
{
    *exception = nullptr;
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    if (object != nullptr)
    {
        SObject* raised = nullptr;
        ScriptRuntime::RunDefaultConstructor(ToObject(object), &raised);
        *exception = FromObject(raised);
    }
    return object;
}

ScriptingObjectPtr CreateScriptingObject(ScriptingClassPtr klass)
{
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr object = ScriptingObjectNewWithDefaultConstructor(klass, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, nullptr, true);
    return object;
}

ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object)
{
    return object != nullptr ? reinterpret_cast<ScriptingClassPtr>(ToObject(object)->GetClass()) : nullptr;
}

void* ScriptingObjectUnbox(ScriptingObjectPtr boxed)
{
    return ScriptRuntime::UnboxData(ToObject(boxed));
}

ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method)
{
    return reinterpret_cast<ScriptingMethodPtr>(
        ScriptRuntime::GetImplementation(ToObject(object), reinterpret_cast<ScriptRuntime::ScriptMethod*>(method)));
}

core::string ScriptingStringToCoreString(ScriptingObjectPtr text)
{
    const int32_t length = ScriptingStringGetLength(text);
    if (length == 0)
        return core::string(kMemString);
    const size_t capacity = static_cast<size_t>(length) * 4;
    char stackBuffer[kStackConversionLimit * 4];
    char* buffer = length <= kStackConversionLimit ? stackBuffer : static_cast<char*>(DAVOR_MALLOC(kMemTempAlloc, capacity));
    const size_t written = EncodeLenient(ScriptingStringGetChars(text), length, buffer);
    core::string result(buffer, written, kMemString);
    if (buffer != stackBuffer)
        DAVOR_FREE(kMemTempAlloc, buffer);
    return result;
}

ScriptingObjectPtr ScriptingStringNew(const char* utf8)
{
    return FromObject(ScriptRuntime::NewString(utf8 != nullptr ? utf8 : ""));
}

ScriptingObjectPtr ScriptingStringNewWithLength(const char* utf8, size_t byteCount)
{
    return FromObject(ScriptRuntime::NewString(utf8 != nullptr ? utf8 : "", utf8 != nullptr ? byteCount : 0));
}

int32_t ScriptingStringGetLength(ScriptingObjectPtr text)
{
    return text != nullptr ? reinterpret_cast<ScriptRuntime::String*>(text)->GetLength() : 0;
}

const char16_t* ScriptingStringGetChars(ScriptingObjectPtr text)
{
    return text != nullptr ? reinterpret_cast<ScriptRuntime::String*>(text)->GetChars() : nullptr;
}

core::string ICallStringToCoreString(const ScriptingObjectPtr* slot)
{
    return ScriptingStringToCoreString(ScriptingStringFromRef(slot));
}

int32_t ScriptingStringRefGetLength(const ScriptingObjectPtr* slot)
{
    return ScriptingStringGetLength(ScriptingStringFromRef(slot));
}

const char16_t* ScriptingStringRefGetChars(const ScriptingObjectPtr* slot)
{
    return ScriptingStringGetChars(ScriptingStringFromRef(slot));
}

ScriptingObjectPtr ScriptingStringFromRef(const ScriptingObjectPtr* slot)
{
    return slot != nullptr ? *slot : nullptr;
}

ScriptingObjectPtr ScriptingObjectFromRef(const ScriptingObjectPtr* slot)
{
    return slot != nullptr ? *slot : nullptr;
}

ScriptingObjectPtr ScriptingArrayNew(ScriptingClassPtr elementClass, size_t, int32_t length)
{
    return FromObject(ScriptRuntime::NewArrayUnchecked(reinterpret_cast<ScriptRuntime::ScriptClass*>(elementClass), length));
}

int32_t ScriptingArrayLength(ScriptingObjectPtr array)
{
    return array != nullptr ? reinterpret_cast<ScriptRuntime::Array*>(array)->GetLength() : 0;
}

void* ScriptingArrayElementAddress(ScriptingObjectPtr array, int32_t index, size_t elementSize)
{
    return static_cast<char*>(reinterpret_cast<ScriptRuntime::Array*>(array)->GetData()) +
           static_cast<ptrdiff_t>(index) * static_cast<ptrdiff_t>(elementSize);
}

void ScriptingArraySetRef(ScriptingObjectPtr array, int32_t index, ScriptingObjectPtr value)
{
    *static_cast<ScriptingObjectPtr*>(ScriptingArrayElementAddress(array, index, sizeof(ScriptingObjectPtr))) = value;
}

ScriptingObjectPtr ScriptingArrayGetRef(ScriptingObjectPtr array, int32_t index)
{
    return *static_cast<ScriptingObjectPtr*>(ScriptingArrayElementAddress(array, index, sizeof(ScriptingObjectPtr)));
}

ScriptingObjectPtr* ScriptingArrayRefElementAddress(ScriptingObjectPtr array, int32_t index)
{
    return static_cast<ScriptingObjectPtr*>(ScriptingArrayElementAddress(array, index, sizeof(ScriptingObjectPtr)));
}

void ScriptingGCCollect()
{
    ScriptRuntime::CollectGarbage();
}

int ScriptingGCCollectNoOp()
{
    return 0;
}

ScriptingLivenessState* ScriptingLivenessAllocate(ScriptingClassPtr filter, int32_t maxCount, ScriptingLivenessReport report,
                                                  void* userData, ScriptingLivenessHook beforeWalk, ScriptingLivenessHook afterWalk)
{
    return reinterpret_cast<ScriptingLivenessState*>(ScriptRuntime::LivenessAllocate(
        reinterpret_cast<ScriptRuntime::ScriptClass*>(filter), maxCount, reinterpret_cast<ScriptRuntime::LivenessReport>(report),
        userData, beforeWalk, afterWalk));
}

void ScriptingLivenessCalculateFromStatics(ScriptingLivenessState* state)
{
    ScriptRuntime::LivenessFromStatics(reinterpret_cast<ScriptRuntime::LivenessState*>(state));
}

void ScriptingLivenessCalculateFromRoot(ScriptingObjectPtr root, ScriptingLivenessState* state)
{
    ScriptRuntime::LivenessFromRoot(ToObject(root), reinterpret_cast<ScriptRuntime::LivenessState*>(state));
}

void ScriptingLivenessFree(ScriptingLivenessState* state)
{
    ScriptRuntime::LivenessFree(reinterpret_cast<ScriptRuntime::LivenessState*>(state));
}
