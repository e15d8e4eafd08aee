#include "Runtime/Mono/ScriptMessages.h"

#include <cstring>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoClassRecord.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/HashTable.h"

namespace
{
using ScriptRuntime::ScriptClass;
using ScriptRuntime::ScriptMethod;

constexpr uint32_t kMessageHashSeed = 0x8f37154b;

ScriptClass* ToClass(ScriptingClassPtr klass)
{
    return reinterpret_cast<ScriptClass*>(klass);
}
ScriptRuntime::Object* ToObject(ScriptingObjectPtr object)
{
    return reinterpret_cast<ScriptRuntime::Object*>(object);
}
ScriptingObjectPtr FromObject(ScriptRuntime::Object* object)
{
    return reinterpret_cast<ScriptingObjectPtr>(object);
}

// ---- The lazy method cache ----

struct MethodKey
{
    ScriptingClassPtr klass;
    uint64_t nameHash;
    bool operator==(const MethodKey& other) const { return klass == other.klass && nameHash == other.nameHash; }
};

struct MethodKeyHash
{
    uint32_t operator()(const MethodKey& key) const { return XXH32(&key, sizeof(key), kMessageHashSeed); }
};

// The name is kept beside the answer: two names can share a hash, and a hit is only an answer for
// the name it was stored for.
struct CachedMethod
{
    core::string_with_label<kMemLazyScriptCacheId> name;
    ScriptingMethodPtr method = nullptr;
};

using MethodCache = core::hash_map<MethodKey, CachedMethod, MethodKeyHash>;
MethodCache* s_MethodCache = nullptr;

void CreateMethodCache(void*)
{
    s_MethodCache = DAVOR_NEW(MethodCache, kMemLazyScriptCache)(kMemLazyScriptCache);
    GlobalCallbacks::Get().beforeDomainUnload.Register(&ClearMessageMethodCache);
}

void DestroyMethodCache(void*)
{
    GlobalCallbacks::Get().beforeDomainUnload.Unregister(&ClearMessageMethodCache);
    DAVOR_DELETE(s_MethodCache, kMemLazyScriptCache);
    s_MethodCache = nullptr;
}

StaticInitRegistration s_MethodCacheRegistration(&CreateMethodCache, &DestroyMethodCache);

ScriptingMethodPtr FindInstanceMethod(ScriptingClassPtr klass, const char* name)
{
    return FindScriptingMethodInClassOrBases(klass, name, kScriptingMethodInstanceOnly);
}

bool IsPrimitiveKind(ScriptRuntime::ScriptTypeKind kind)
{
    return kind >= ScriptRuntime::kTypeBoolean && kind <= ScriptRuntime::kTypeR8;
}

// A boxed number or the data address of a converted one: int <-> float <-> double.
ScriptRuntime::Object* ConvertPrimitive(ScriptRuntime::Object* argument, ScriptClass* parameter)
{
    const ScriptRuntime::ScriptTypeKind from = argument->GetClass()->kind;
    const void* data = ScriptRuntime::UnboxData(argument);
    switch (parameter->kind)
    {
        case ScriptRuntime::kTypeR8:
        {
            double value;
            if (from == ScriptRuntime::kTypeR4)
                value = *static_cast<const float*>(data);
            else if (from == ScriptRuntime::kTypeI4)
                value = *static_cast<const int32_t*>(data);
            else
                return nullptr;
            return ScriptRuntime::Box(parameter, &value);
        }
        case ScriptRuntime::kTypeR4:
        {
            float value;
            if (from == ScriptRuntime::kTypeR8)
                value = static_cast<float>(*static_cast<const double*>(data));
            else if (from == ScriptRuntime::kTypeI4)
                value = static_cast<float>(*static_cast<const int32_t*>(data));
            else
                return nullptr;
            return ScriptRuntime::Box(parameter, &value);
        }
        case ScriptRuntime::kTypeI4:
        {
            int32_t value;
            if (from == ScriptRuntime::kTypeR8)
                value = static_cast<int32_t>(*static_cast<const double*>(data));
            else if (from == ScriptRuntime::kTypeR4)
                value = static_cast<int32_t>(*static_cast<const float*>(data));
            else
                return nullptr;
            return ScriptRuntime::Box(parameter, &value);
        }
        default:
            return nullptr;
    }
}

// Adds the argument as the parameter takes it; false when nothing fits.
bool AddMatchingArgument(ScriptingInvocation& invocation, ScriptClass* parameter, ScriptRuntime::Object* argument)
{
    if (parameter == nullptr || argument == nullptr)
        return false;
    ScriptClass* argumentClass = argument->GetClass();
    const MonoClassRecord& record = GetMonoClassRecord();
    if (IsPrimitiveKind(parameter->kind) && parameter->IsValueType())
    {
        if (argumentClass->kind == parameter->kind && argumentClass->IsValueType())
        {
            invocation.AddStruct(ScriptRuntime::UnboxData(argument));
            return true;
        }
        if (!argumentClass->IsValueType())
            return false;
        ScriptRuntime::Object* converted = ConvertPrimitive(argument, parameter);
        if (converted == nullptr)
            return false;
        invocation.AddStruct(ScriptRuntime::UnboxData(converted));
        return true;
    }
    if (parameter->kind == ScriptRuntime::kTypeString)
    {
        if (argumentClass->kind != ScriptRuntime::kTypeString)
            return false;
        invocation.AddObject(FromObject(argument));
        return true;
    }
    if (reinterpret_cast<ScriptingClassPtr>(parameter) == record.systemObject)
    {
        invocation.AddObject(FromObject(argument));
        return true;
    }
    if (parameter->IsValueType())
    {
        if (argumentClass != parameter)
            return false;
        invocation.AddStruct(ScriptRuntime::UnboxData(argument));
        return true;
    }
    if (!ScriptRuntime::IsSubclassOf(argumentClass, parameter, true))
        return false;
    invocation.AddObject(FromObject(argument));
    return true;
}

const char* ClassNameOf(MonoBehaviour& behaviour)
{
    return GetScriptingClassName(behaviour.GetClass());
}
} // namespace

void ClearMessageMethodCache()
{
    if (s_MethodCache != nullptr)
        s_MethodCache->clear();
}

ScriptingMethodPtr FindMessageMethodCached(ScriptingClassPtr klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    if (s_MethodCache == nullptr)
        return FindInstanceMethod(klass, name);
    const MethodKey key{klass, XXH32(name, std::strlen(name), kMessageHashSeed)};
    auto found = s_MethodCache->find(key);
    if (found != s_MethodCache->end())
    {
        if (found->second.name == name)
            return found->second.method;
        // Another name with the same hash owns the entry: answer this one without caching.
        return FindInstanceMethod(klass, name);
    }
    CachedMethod& entry = (*s_MethodCache)[key];
    entry.name.assign(name);
    entry.method = FindInstanceMethod(klass, name);
    return entry.method;
}

bool CallMethod(MonoBehaviour& behaviour, ScriptingMethodPtr method)
{
    ScriptingInvocation invocation(behaviour.GetInstance(), method);
    invocation.objectInstanceIDContextForException = behaviour.GetInstanceID();
    invocation.LimitArgumentCount();
    ScriptingExceptionPtr exception = nullptr;
    invocation.InvokeChecked(&exception);
    return exception == nullptr;
}

bool CallMethodByName(MonoBehaviour& behaviour, const char* name)
{
    ScriptingMethodPtr method = FindScriptingMethodInClassOrBases(behaviour.GetClass(), name, kScriptingMethodWithoutParameters);
    if (method == nullptr)
        return false;
    CallMethod(behaviour, method);
    return true;
}

Coroutine* InvokeMethodOrCoroutine(MonoBehaviour& behaviour, ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    ScriptingInvocation invocation(behaviour.GetInstance(), method);
    invocation.logException = false;
    invocation.objectInstanceIDContextForException = behaviour.GetInstanceID();
    const int32_t count = GetScriptingMethodParameterCount(method);
    if (count != 0)
    {
        const char* methodName = GetScriptingMethodName(method);
        const core::string head = FormatString("Failed to call function %s of class %s\n", methodName, ClassNameOf(behaviour));
        if (argument == nullptr)
        {
            ErrorStringObjectID(head + FormatString("Calling function %s with no parameters but the function requires %d.", methodName, count),
                                behaviour.GetInstanceID());
            return nullptr;
        }
        if (count > 1)
        {
            ErrorStringObjectID(head + FormatString("Calling function %s with 1 parameter but the function requires %d.", methodName, count),
                                behaviour.GetInstanceID());
            return nullptr;
        }
        ScriptClass* parameter = ToClass(GetScriptingMethodParameterClass(method, 0));
        if (!AddMatchingArgument(invocation, parameter, ToObject(argument)))
        {
            // The script side converts what native code cannot.
            invocation = ScriptingInvocation(GetMonoClassRecord().invokeMember);
            invocation.logException = false;
            invocation.objectInstanceIDContextForException = behaviour.GetInstanceID();
            invocation.AddObject(behaviour.GetInstance());
            invocation.AddString(methodName);
            invocation.AddObject(argument);
        }
    }
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, behaviour.GetInstanceID(), nullptr, true);
        return nullptr;
    }
    if (result == nullptr || !IsCoroutineMethod(method))
        return nullptr;
    return StartCoroutineFromMethodResult(behaviour, method, result);
}

namespace Scripting
{
bool SendScriptingMessageToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    if (!gameObject.IsActive())
        return false;
    if ((GetCallRestrictionFlags() & kDisallowSendMessage) != 0)
        WarningStringObjectID("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.", gameObject.GetInstanceID());
    const InstanceID gameObjectID = gameObject.GetInstanceID();
    const RuntimeTypeIndex monoBehaviourType = MonoBehaviour::GetTypeStatic()->GetRuntimeTypeIndex();
    bool received = false;
    for (uint32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentTypeIndexAtIndex(i) != monoBehaviourType)
            continue;
        MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(gameObject.GetComponentAtIndex(i));
        if (!behaviour.HasInstance())
            continue;
        ScriptingMethodPtr method = FindMessageMethodCached(behaviour.GetClass(), methodName);
        if (method == nullptr)
            continue;
        InvokeMethodOrCoroutine(behaviour, method, argument);
        if (Object::FindRegisteredObject(gameObjectID) == nullptr)
            return true;
        received = true;
    }
    return received;
}
} // namespace Scripting

void HandleScriptComponentMessage(Object* receiver, int32_t messageIndex, MessageData& data)
{
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(receiver);
    if (behaviour.IsStateMachineScript() || !behaviour.HasInstance())
        return;
    ScriptingMethodPtr method = behaviour.GetMethod(kScriptSlotFirstMessage + messageIndex);
    if (method == nullptr)
        return;
    const dynamic_array<MessageIdentifier*>& messages = MessageIdentifier::GetMessageList();
    if (static_cast<size_t>(messageIndex) < messages.size() &&
        messages[messageIndex]->HasOption(MessageIdentifier::kDontSendToDisabled) && !behaviour.GetEnabled())
        return;

    ScriptingInvocation invocation(behaviour.GetInstance(), method);
    invocation.objectInstanceIDContextForException = behaviour.GetInstanceID();
    if (data.type != nullptr && GetScriptingMethodParameterCount(method) > 0)
    {
        const char* typeName = data.type->GetName();
        if (std::strcmp(typeName, "int") == 0)
            invocation.AddInt(data.GetScalar<int32_t>());
        else if (std::strcmp(typeName, "float") == 0)
            invocation.AddFloat(data.GetScalar<float>());
        else if (std::strcmp(typeName, "bool") == 0)
            invocation.AddBoolean(data.GetScalar<uint8_t>() != 0);
        else
        {
            // A native object reaches the script as its script object; script components have one.
            Object* native = data.GetObject<Object>();
            ScriptingObjectPtr value = nullptr;
            if (native != nullptr && native->Is<MonoBehaviour>())
                value = static_cast<MonoBehaviour*>(native)->GetInstance();
            ScriptingClassPtr expected = GetScriptingMethodParameterClass(method, 0);
            if (value != nullptr && expected != nullptr && !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(value), expected))
            {
                ErrorString(FormatString("%s couldn't be called because the expected parameter %s doesn't match %s.", GetScriptingMethodName(method),
                                         GetScriptingClassName(expected), GetScriptingClassName(ScriptingObjectGetClass(value))));
                return;
            }
            invocation.AddObject(value);
        }
    }
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    if (exception == nullptr && result != nullptr && IsCoroutineMethod(method))
        StartCoroutineFromMethodResult(behaviour, method, result);
}

bool CanHandleScriptComponentMessage(Object* receiver, int32_t messageIndex, MessageData&)
{
    const MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(receiver);
    return behaviour.HasInstance() && behaviour.GetMethod(kScriptSlotFirstMessage + messageIndex) != nullptr;
}
