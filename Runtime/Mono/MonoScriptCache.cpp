#include "Runtime/Mono/MonoScriptCache.h"

#include <cstring>
#include <map>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoClassRecord.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Serialize/Managed/ManagedObjectTransfer.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/HashTable.h"

namespace
{
using ScriptRuntime::ScriptClass;
using ScriptRuntime::ScriptMethod;

constexpr const char* kCacheLogFile = "./Runtime/Mono/MonoScriptCache";

ScriptClass* ToClass(ScriptingClassPtr klass)
{
    return reinterpret_cast<ScriptClass*>(klass);
}
ScriptMethod* ToMethod(ScriptingMethodPtr method)
{
    return reinterpret_cast<ScriptMethod*>(method);
}
ScriptingMethodPtr FromMethod(const ScriptMethod* method)
{
    return reinterpret_cast<ScriptingMethodPtr>(const_cast<ScriptMethod*>(method));
}
ScriptingClassPtr FromClass(const ScriptClass* klass)
{
    return reinterpret_cast<ScriptingClassPtr>(const_cast<ScriptClass*>(klass));
}

void CacheError(const core::string& message, Object* context)
{
    DebugStringToFile(message.c_str(), kCacheLogFile, __LINE__, kLogModeError, context != nullptr ? context->GetInstanceID() : 0);
}

void CacheWarning(const core::string& message, Object* context)
{
    DebugStringToFile(message.c_str(), kCacheLogFile, __LINE__, kLogModeWarning, context != nullptr ? context->GetInstanceID() : 0);
}

// How each fixed slot takes a method.
enum SlotRule : uint8_t
{
    kPlain,           // no parameters, no coroutine
    kDropCoroutine,   // no parameters; a coroutine is left out silently
    kAllowCoroutine,  // no parameters; coroutine allowed
    kChecked,         // the slot's check function decides
};

struct SlotEntry
{
    const char* name;
    SlotRule rule;
    ScriptCacheMethodCheck check;
};

ScriptingMethodPtr CheckRenderImage(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context);
ScriptingMethodPtr CheckAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context);

SlotEntry s_Slots[kScriptSlotFirstMessage] = {
    {"Update", kPlain, nullptr},
    {"LateUpdate", kPlain, nullptr},
    {"FixedUpdate", kPlain, nullptr},
    {"Awake", kPlain, nullptr},
    {"__internalAwake", kPlain, nullptr},
    {"Start", kDropCoroutine, nullptr},
    {"Main", kDropCoroutine, nullptr},
    {"OnRenderObject", kPlain, nullptr},
    {"OnEnable", kPlain, nullptr},
    {"OnEnableINTERNAL", kPlain, nullptr},
    {"OnDisable", kPlain, nullptr},
    {"OnDisableINTERNAL", kPlain, nullptr},
    {"Start", kAllowCoroutine, nullptr},
    {"Main", kAllowCoroutine, nullptr},
    {"OnRenderImage", kChecked, &CheckRenderImage},
    {"OnDrawGizmos", kPlain, nullptr},
    {"OnGUI", kPlain, nullptr},
    {"OnValidate", kPlain, nullptr},
    {"OnDestroy", kPlain, nullptr},
    {"OnAudioFilterRead", kChecked, &CheckAudioFilterRead},
    {"OnDidApplyAnimationProperties", kPlain, nullptr},
};

ScriptingMethodPtr CheckRenderImage(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    ScriptingClassPtr renderTexture = FindScriptingClass(DavorEngine::kMonoScriptClassesAssembly, "DavorEngine", "RenderTexture");
    const ScriptingClassPtr expected[2] = {renderTexture, renderTexture};
    return ScriptingMethodCheckParameters(method, klass, expected, 2, context) ? method : nullptr;
}

ScriptingMethodPtr CheckAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const MonoClassRecord& record = GetMonoClassRecord();
    ScriptingClassPtr floatArray =
        record.systemSingle != nullptr ? FromClass(ScriptRuntime::GetArrayClass(ToClass(record.systemSingle), 1)) : nullptr;
    const ScriptingClassPtr expected[2] = {floatArray, record.systemInt32};
    return ScriptingMethodCheckParameters(method, klass, expected, 2, context) ? method : nullptr;
}

// The map owns one reference of each record; keyed by ~class.
struct ClassKeyHash
{
    uint32_t operator()(uintptr_t key) const { return core::PointerHash()(reinterpret_cast<const void*>(~key)); }
};
using CacheMap = core::hash_map<uintptr_t, MonoScriptCache*, ClassKeyHash>;
CacheMap* s_CacheMap = nullptr;

CacheMap& Map()
{
    if (s_CacheMap == nullptr)
        s_CacheMap = DAVOR_NEW(CacheMap, kMemScriptManager)(kMemScriptManager);
    return *s_CacheMap;
}

struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
using NameMap = std::map<const char*, ScriptMethod*, NameLess, stl_allocator<std::pair<const char* const, ScriptMethod*>, kMemTempAllocId>>;

bool IsByteMessageParameter(const ScriptClass* parameter, const char* typeName)
{
    struct Primitive
    {
        const char* typeName;
        ScriptRuntime::ScriptTypeKind kind;
    };
    static constexpr Primitive kPrimitives[] = {
        {"int", ScriptRuntime::kTypeI4}, {"float", ScriptRuntime::kTypeR4}, {"bool", ScriptRuntime::kTypeBoolean},
        {"double", ScriptRuntime::kTypeR8}, {"SInt32", ScriptRuntime::kTypeI4}, {"UInt32", ScriptRuntime::kTypeU4},
    };
    for (const Primitive& primitive : kPrimitives)
        if (std::strcmp(primitive.typeName, typeName) == 0)
            return parameter->kind == primitive.kind;
    // Value structures are named alike on both sides ("Vector3f" is "Vector3").
    const size_t nameLength = std::strlen(parameter->name);
    return std::strncmp(parameter->name, typeName, nameLength) == 0 &&
           (typeName[nameLength] == '\0' || (typeName[nameLength] == 'f' && typeName[nameLength + 1] == '\0'));
}

// Step 6 of the build: one component message.
ScriptMethod* AcceptMessageMethod(const MessageIdentifier& message, ScriptMethod* method, const char* className, Object* context)
{
    const char* name = message.GetName();
    if (std::strcmp(name, "OnLevelWasLoaded") == 0)
        CacheWarning(FormatString("%s was found on %s\n%s", name, className,
                                  "This message has been deprecated and will be removed in a later version of Davor.\n"
                                  "Add a delegate to SceneManager.sceneLoaded instead to get notifications after scene "
                                  "loading has completed"),
                     context);
    const size_t count = method->parameters.size();
    if (count == 0)
        return method;
    const core::string head = FormatString("Script error: %s\n", name);
    if (count > 1)
    {
        CacheError(head + "The message must have 0 or 1 parameters.\nThe message will be ignored.", context);
        return nullptr;
    }
    const TypeRecord* type = message.GetParameterType();
    const char* scriptTypeName = message.GetScriptParameterTypeName();
    if (type == nullptr && scriptTypeName == nullptr)
    {
        CacheError(head + "The message may not have any parameters.\nThe message will be ignored.", context);
        return nullptr;
    }
    const ScriptRuntime::ScriptType& parameterType = method->parameters[0];
    ScriptClass* parameter = parameterType.GetClass();
    const MonoClassRecord& record = GetMonoClassRecord();
    if (scriptTypeName != nullptr && parameter != nullptr &&
        FromClass(parameter) == FindScriptingClass(DavorEngine::kMonoScriptClassesAssembly, "DavorEngine", scriptTypeName))
        return method;
    if (parameter != nullptr && FromClass(parameter) == record.systemObject)
        return method;
    const char* typeName = type != nullptr ? type->GetName() : scriptTypeName;
    if (parameterType.byRef)
    {
        CacheError(head + FormatString("%s keyword is not allowed in %s parameter.\n", parameterType.isOut ? "out" : "ref", typeName) +
                       "The message will be ignored.",
                   context);
        return nullptr;
    }
    bool fits = false;
    if (parameter != nullptr && type != nullptr)
    {
        if (type->IsDerivedFrom(Object::GetTypeStatic()))
        {
            const TypeRecord* native = GetNativeTypeForScriptingClass(FromClass(parameter));
            fits = native != nullptr && native->IsDerivedFrom(type);
        }
        else
            fits = IsByteMessageParameter(parameter, type->GetName());
    }
    else if (parameter != nullptr && scriptTypeName != nullptr)
    {
        // Messages carrying any script object: their argument is checked when sent.
        fits = std::strcmp(scriptTypeName, "Object") == 0;
    }
    if (!fits)
    {
        CacheError(head + FormatString("This message parameter has to be of type: %s\n", typeName) + "The message will be ignored.",
                   context);
        return nullptr;
    }
    return method;
}

CallbackArray<MonoScriptCache*>& CacheBuiltCallbacks()
{
    static CallbackArray<MonoScriptCache*> s_Callbacks;
    return s_Callbacks;
}
} // namespace

void RegisterScriptCacheBuiltCallback(void (*callback)(MonoScriptCache* cache))
{
    if (!CacheBuiltCallbacks().IsRegistered(callback))
        CacheBuiltCallbacks().Register(callback);
}

void MonoScriptCache::Retain()
{
    refCount.fetch_add(1, std::memory_order_relaxed);
    RegisterScriptCache(this);
}

void MonoScriptCache::Release()
{
    const int32_t left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left > 0)
    {
        ReleaseScriptCache(this);
        return;
    }
    DestroyManagedCommandListCache(fieldCommands);
    DAVOR_DELETE(this, kMemScriptManager);
}

void RegisterScriptCacheMethod(int32_t slot, ScriptCacheMethodCheck check, const char* name)
{
    if (slot < kScriptSlotFirstRegistered || slot > kScriptSlotLastRegistered)
    {
        ErrorString(FormatString("Script cache slot %d cannot be registered.", slot));
        return;
    }
    s_Slots[slot] = SlotEntry{name, kChecked, check};
}

const char* GetScriptingClassName(ScriptingClassPtr klass)
{
    return klass != nullptr ? ToClass(klass)->name : "";
}

const char* GetScriptingClassNamespace(ScriptingClassPtr klass)
{
    return klass != nullptr ? ToClass(klass)->nameSpace : "";
}

ScriptingClassPtr GetScriptingClassParent(ScriptingClassPtr klass)
{
    return klass != nullptr ? FromClass(ToClass(klass)->parent) : nullptr;
}

bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent)
{
    return ScriptRuntime::IsSubclassOf(ToClass(klass), ToClass(parent), true);
}

const char* GetScriptingMethodName(ScriptingMethodPtr method)
{
    return method != nullptr ? ToMethod(method)->name : "";
}

int32_t GetScriptingMethodParameterCount(ScriptingMethodPtr method)
{
    return method != nullptr ? static_cast<int32_t>(ToMethod(method)->parameters.size()) : 0;
}

ScriptingClassPtr GetScriptingMethodParameterClass(ScriptingMethodPtr method, int32_t index)
{
    if (method == nullptr || index < 0 || static_cast<size_t>(index) >= ToMethod(method)->parameters.size())
        return nullptr;
    return FromClass(ToMethod(method)->parameters[index].GetClass());
}

bool IsCoroutineMethod(ScriptingMethodPtr method)
{
    if (method == nullptr)
        return false;
    ScriptClass* returned = ToMethod(method)->returnType.GetClass();
    return returned != nullptr && FromClass(returned) == GetMonoClassRecord().iEnumerator;
}

bool ScriptingMethodCheckParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected,
                                    int32_t count, Object* context)
{
    const char* className = GetScriptingClassName(klass);
    const char* methodName = GetScriptingMethodName(method);
    if (GetScriptingMethodParameterCount(method) != count)
    {
        CacheError(FormatString("%sThe function must have exactly %i parameters.\n%s",
                                FormatString("Script error (%s): %s.\n", className, methodName).c_str(), count,
                                "The function will be ignored."),
                   context);
        return false;
    }
    const ScriptingClassPtr systemObject = GetMonoClassRecord().systemObject;
    bool ok = true;
    for (int32_t i = 0; i < count && ok; ++i)
    {
        ScriptingClassPtr parameter = GetScriptingMethodParameterClass(method, i);
        ok = parameter != nullptr && (parameter == systemObject || ScriptingClassIsSubclassOf(expected[i], parameter));
    }
    if (ok)
        return true;
    core::string names;
    for (int32_t i = 0; i < count; ++i)
    {
        if (i != 0)
            names += " and ";
        names += expected[i] != nullptr ? GetScriptingClassName(expected[i]) : "(missing)";
    }
    CacheError(FormatString("Script error(%s): %s.\n", className, methodName) + "The function parameters have to be of type: " +
                   names + "." + "\n" + "The function will be ignored.",
               context);
    return false;
}

MonoScriptCache* BuildScriptCache(ScriptingClassPtr klass, Object* context, int32_t executionOrder)
{
    MonoScriptCache* cache = DAVOR_NEW(MonoScriptCache, kMemScriptManager)();
    cache->klass = klass;
    cache->classKey = ~reinterpret_cast<uintptr_t>(klass);
    cache->executionOrder = executionOrder;

    const MonoClassRecord& record = GetMonoClassRecord();
    ScriptClass* scriptClass = ToClass(klass);
    if (scriptClass == nullptr)
    {
        cache->scriptType = kScriptTypeClassNotFound;
        return cache;
    }
    if (scriptClass->Is(ScriptRuntime::kClassAbstract) || scriptClass->Is(ScriptRuntime::kClassInterface))
    {
        cache->scriptType = kScriptTypeClassIsAbstract;
        return cache;
    }
    if (scriptClass->Is(ScriptRuntime::kClassGeneric) || scriptClass->Is(ScriptRuntime::kClassGenericInstance))
    {
        cache->scriptType = kScriptTypeClassIsGeneric;
        return cache;
    }
    if (record.monoBehaviour != nullptr && ScriptRuntime::IsSubclassOf(scriptClass, ToClass(record.monoBehaviour), false))
        cache->scriptType = kScriptTypeMonoBehaviourDerived;
    else if (record.scriptableObject != nullptr && ScriptRuntime::IsSubclassOf(scriptClass, ToClass(record.scriptableObject), false))
        cache->scriptType = kScriptTypeScriptableObjectDerived;
    else
    {
        cache->scriptType = kScriptTypeNotInherited;
        return cache;
    }

    const dynamic_array<MessageIdentifier*>& messages = MessageIdentifier::GetMessageList();
    cache->methods.resize_initialized(kScriptSlotFirstMessage + messages.size(), nullptr);

    // The most derived method of each name: bases enter first, derived classes overwrite.
    dynamic_array<const ScriptClass*> chain(kMemTempAlloc);
    for (const ScriptClass* current = scriptClass; current != nullptr; current = current->parent)
    {
        chain.push_back(current);
        if (FromClass(current) == record.engineObject)
            break;
    }
    NameMap byName;
    for (size_t c = chain.size(); c-- > 0;)
    {
        const ScriptClass* current = chain[c];
        for (size_t m = current->methods.size(); m-- > 0;)
        {
            ScriptMethod* method = current->methods[m];
            if (!method->isStatic)
                byName[method->name] = method;
        }
    }

    const char* className = scriptClass->name;
    for (int32_t slot = 0; slot < kScriptSlotFirstMessage; ++slot)
    {
        const SlotEntry& entry = s_Slots[slot];
        if (entry.name == nullptr)
            continue;
        auto found = byName.find(entry.name);
        if (found == byName.end())
            continue;
        ScriptingMethodPtr method = FromMethod(found->second);
        if (entry.rule == kChecked)
        {
            cache->methods[slot] = entry.check != nullptr ? entry.check(method, klass, context) : nullptr;
            continue;
        }
        if (!found->second->parameters.empty())
        {
            CacheError(core::string("Script error (") + className + "): " + entry.name + "() can not take parameters.", context);
            continue;
        }
        if (IsCoroutineMethod(method))
        {
            if (entry.rule == kPlain)
                CacheError(core::string("Script error (") + className + "): " + entry.name + "() can not be a coroutine.", context);
            if (entry.rule != kAllowCoroutine)
                continue;
        }
        cache->methods[slot] = method;
    }

    for (size_t i = 0; i < messages.size(); ++i)
    {
        const MessageIdentifier& message = *messages[i];
        if (!message.HasOption(MessageIdentifier::kSendToScripts))
            continue;
        auto found = byName.find(message.GetName());
        if (found == byName.end())
            continue;
        cache->methods[kScriptSlotFirstMessage + i] = FromMethod(AcceptMessageMethod(message, found->second, className, context));
    }

    if (cache->executionOrder == 0)
        cache->executionOrder = QueryDefaultScriptExecutionOrder(klass);
    CacheBuiltCallbacks().Invoke(cache);
    return cache;
}

MonoScriptCache* GetOrBuildScriptCache(ScriptingClassPtr klass, Object* context, int32_t executionOrder)
{
    if (MonoScriptCache* existing = FindScriptCache(klass))
    {
        if (executionOrder != 0)
            existing->executionOrder = executionOrder;
        return existing;
    }
    return BuildScriptCache(klass, context, executionOrder);
}

MonoScriptCache* FindScriptCache(ScriptingClassPtr klass)
{
    if (s_CacheMap == nullptr)
        return nullptr;
    auto found = s_CacheMap->find(~reinterpret_cast<uintptr_t>(klass));
    return found != s_CacheMap->end() ? found->second : nullptr;
}

void RegisterScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    // The reference the map holds is the one a record is built with.
    Map().emplace(cache->classKey, cache);
}

void ReleaseScriptCache(MonoScriptCache* cache)
{
    if (s_CacheMap == nullptr || cache->refCount.load(std::memory_order_acquire) != 1)
        return;
    auto found = s_CacheMap->find(cache->classKey);
    if (found == s_CacheMap->end() || found->second != cache)
        return;
    s_CacheMap->erase(found);
    cache->Release();
}

void ClearScriptCacheMap()
{
    if (s_CacheMap == nullptr)
        return;
    CacheMap* map = s_CacheMap;
    s_CacheMap = nullptr;
    for (auto entry : *map)
        entry.second->Release();
    DAVOR_DELETE(map, kMemScriptManager);
}

void FormatScriptErrorMessage(int32_t scriptType, const char* fullClassName, core::string& out)
{
    const char* name = fullClassName != nullptr && fullClassName[0] != '\0' ? fullClassName : "Unknown";
    switch (scriptType)
    {
        case kScriptTypeNotInitialized:
            out = FormatString("The class named '%s' is not yet initialized!", name);
            break;
        case kScriptTypeClassDoesNotExist:
            out = FormatString("The class named '%s' does not exist!", name);
            break;
        case kScriptTypeClassIsInterface:
            out = FormatString("The class named '%s' is an interface. The script can't be an interface!", name);
            break;
        case kScriptTypeNotInherited:
            out = FormatString("The class named '%s' is not derived from MonoBehaviour or ScriptableObject!", name);
            break;
        case kScriptTypeClassIsAbstract:
            out = FormatString("The class named '%s' is abstract. The script class can't be abstract!", name);
            break;
        case kScriptTypeClassIsGeneric:
            out = FormatString("The class named '%s' is generic. Generic MonoBehaviours are not supported!", name);
            break;
        case kScriptTypeClassNotFound:
            out = FormatString("The referenced script (%s) on this Behaviour is missing!", name);
            break;
        default:
            out.clear();
            break;
    }
}
