#include "Runtime/Mono/MonoManager.h"

#include <algorithm>
#include <cstring>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoClassRecord.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoScriptClasses.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Serialize/ClassIDRenameTable.h"
#include "Runtime/Serialize/Managed/ManagedCommandList.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Scripting/ScriptingStaticCalls.h"
#include "Runtime/ScriptingGenerated/InternalCallRegistrar.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

DAVOR_IMPLEMENT_OBJECT_CLASS(MonoManager, kMonoManagerClassID, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(MonoManager)

namespace
{
using ScriptRuntime::ScriptClass;

ScriptClass* ToClass(ScriptingClassPtr klass)
{
    return reinterpret_cast<ScriptClass*>(klass);
}
ScriptingClassPtr FromClass(const ScriptClass* klass)
{
    return reinterpret_cast<ScriptingClassPtr>(const_cast<ScriptClass*>(klass));
}

// The last path component without its extension (cut at the last '.' after the last '/').
core::string AssemblyStem(const core::string& name)
{
    const size_t slash = name.rfind('/');
    const size_t start = slash == core::string::npos ? 0 : slash + 1;
    size_t dot = name.rfind('.');
    if (dot == core::string::npos || dot < start)
        dot = name.size();
    return core::string(name.c_str() + start, dot - start, kMemTempAlloc);
}

MonoScript* AsMonoScript(Object* object)
{
    return object != nullptr && object->Is<MonoScript>() ? static_cast<MonoScript*>(object) : nullptr;
}

void InvokeStaticIfPresent(const char* assembly, const char* className, const char* methodName)
{
    ScriptingClassPtr klass = FindScriptingClass(assembly, "DavorEngine", className);
    ScriptingMethodPtr method = klass != nullptr ? GetScriptingMethodByNameWithFlags(klass, methodName, -1, kScriptingMethodStaticOnly) : nullptr;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}
} // namespace

MonoManager::MonoManager(MemLabelId label, CreationMode mode)
    : ScriptingManager(label, mode)
    , m_Scripts(kMemScriptManager)
    , m_AssemblyTypes(kMemScriptManager)
    , m_AssemblyIndex(kMemScriptManager)
{
}

MonoManager::~MonoManager()
{
    OnDomainUnloading();
    ResetMonoClassRecord();
}

void MonoManager::AwakeAfterLoad(AwakeMode mode)
{
    ScriptingManager::AwakeAfterLoad(mode);
    LoadAssemblies();
    SetupStackTraceProjectFolder();
    CreateManagedTransferTables();
    GlobalCallbacks::Get().scriptAssembliesLoaded.Invoke();
}

void MonoManager::SetAssemblies(const dynamic_array<core::string>& names, const dynamic_array<int32_t>& types)
{
    m_AssemblyNames.clear();
    for (const core::string& name : names)
        m_AssemblyNames.push_back(core::string(name.c_str(), kMemString));
    m_AssemblyTypes = types;
}

void MonoManager::LoadAssemblies()
{
    m_AssemblyImages.clear();
    m_AssemblyImages.resize_initialized(m_AssemblyNames.size(), nullptr);
    m_AssemblyIndex.clear();
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        const core::string& name = m_AssemblyNames[i];
        if (name.empty())
            continue;
        ScriptRuntime::Assembly* assembly = ScriptRuntime::OpenAssembly(name.c_str());
        if (assembly == nullptr)
            continue;
        ScriptRuntime::Image* image = ScriptRuntime::GetAssemblyImage(assembly);
        m_AssemblyImages[i] = image;
        if (image == nullptr)
            continue;
        m_AssemblyIndex[core::string(name.c_str(), kMemScriptManager)] = static_cast<int32_t>(i);
        m_AssemblyIndex[core::string(AssemblyStem(name).c_str(), kMemScriptManager)] = static_cast<int32_t>(i);
    }
    InvokeStaticIfPresent(DavorEngine::kMonoScriptClassesAssembly, "DavorSynchronizationContext", "InitializeSynchronizationContext");
    InvokeStaticIfPresent("DavorEngine.dll", "UnhandledExceptionHandler", "RegisterUECatcher");
}

void MonoManager::SetupStackTraceProjectFolder()
{
    OnDomainLoaded();
    ResetMonoClassRecord();
    ScriptingClassPtr utility = FindScriptingClass(DavorEngine::kMonoScriptClassesAssembly, "DavorEngine", "StackTraceUtility");
    ScriptingMethodPtr setFolder =
        utility != nullptr ? GetScriptingMethodByNameWithFlags(utility, "SetProjectFolder", 1, kScriptingMethodStaticOnly) : nullptr;
    if (setFolder == nullptr)
        return;
    core::string folder = GetFileSystem().GetCurrentDirectory();
    if (!folder.empty())
        folder += "/";
    ScriptingInvocation invocation(setFolder);
    invocation.AddString(folder.c_str());
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

ScriptingClassPtr MonoManager::FindClassInAssemblies(const char* assemblyName, const char* classNamespace, const char* className) const
{
    if (assemblyName == nullptr || className == nullptr)
        return nullptr;
    const char* ns = classNamespace != nullptr ? classNamespace : "";
    if (std::strcmp(assemblyName, "mscorlib.dll") == 0)
        return FromClass(ScriptRuntime::FindClass(ScriptRuntime::GetCorlibImage(), ns, className));
    auto found = m_AssemblyIndex.find(core::string(assemblyName, kMemTempAlloc));
    if (found == m_AssemblyIndex.end())
        return nullptr;
    const int32_t index = found->second;
    const auto* image = static_cast<const ScriptRuntime::Image*>(m_AssemblyImages[index]);
    if (ScriptClass* klass = ScriptRuntime::FindClass(image, ns, className))
        return FromClass(klass);
    if (index != 0)
        return nullptr;
    for (size_t i = 1; i < m_AssemblyImages.size(); ++i)
    {
        if (m_AssemblyImages[i] == nullptr || i >= m_AssemblyTypes.size() || (m_AssemblyTypes[i] & 6) == 0)
            continue;
        if (ScriptClass* klass = ScriptRuntime::FindClass(static_cast<const ScriptRuntime::Image*>(m_AssemblyImages[i]), ns, className))
            return FromClass(klass);
    }
    return nullptr;
}

int32_t MonoManager::GetAssemblyIndex(const void* image) const
{
    for (size_t i = 0; i < m_AssemblyImages.size(); ++i)
        if (image != nullptr && m_AssemblyImages[i] == image)
            return static_cast<int32_t>(i);
    return -1;
}

const void* MonoManager::GetAssemblyImage(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_AssemblyImages.size() ? m_AssemblyImages[index] : nullptr;
}

bool MonoManager::HasAssemblyImages() const
{
    return std::any_of(m_AssemblyImages.begin(), m_AssemblyImages.end(), [](const void* image) { return image != nullptr; });
}

void MonoManager::AddScript(InstanceID id)
{
    auto at = std::lower_bound(m_Scripts.begin(), m_Scripts.end(), id,
                               [](const PPtr<MonoScript>& script, InstanceID value) { return script.GetInstanceID() < value; });
    if (at != m_Scripts.end() && at->GetInstanceID() == id)
        return;
    m_Scripts.insert(at, PPtr<MonoScript>::FromInstanceID(id));
}

MonoScript* MonoManager::RegisterRuntimeScript(ScriptingClassPtr klass)
{
    MonoScript* script = static_cast<MonoScript*>(
        Object::CreateByType(MonoScript::GetTypeStatic(), MonoScript::GetTypeStatic(), kInstanceIDNone, kMemBaseObject));
    if (script == nullptr)
        return nullptr;
    script->Reset();
    script->Init(klass);
    AddScript(script->GetInstanceID());
    script->AwakeAfterLoad(kAwakeCreatedAtRuntime);
    return script;
}

MonoScript* MonoManager::FindRuntimeScript(ScriptingClassPtr klass) const
{
    for (const PPtr<MonoScript>& ref : m_Scripts)
    {
        MonoScript* script = AsMonoScript(Object::FindRegisteredObject(ref.GetInstanceID()));
        if (script != nullptr && script->GetScriptCache() != nullptr && script->GetClass() == klass)
            return script;
    }
    return nullptr;
}

MonoScript* MonoManager::FindScriptByClassName(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    const char* dot = std::strrchr(name, '.');
    const core::string classNamespace(name, dot != nullptr ? static_cast<size_t>(dot - name) : 0, kMemTempAlloc);
    const char* className = dot != nullptr ? dot + 1 : name;
    for (const PPtr<MonoScript>& ref : m_Scripts)
    {
        MonoScript* script = AsMonoScript(Object::FindRegisteredObject(ref.GetInstanceID()));
        if (script == nullptr || std::strcmp(script->GetScriptClassName(), className) != 0)
            continue;
        if (dot == nullptr || classNamespace == script->GetNameSpace())
            return script;
    }
    return nullptr;
}

MonoManager* GetMonoManagerPtr()
{
    // Entry 5 may hold a plain scripting manager.
    Object* manager = GetGlobalManager(kMonoManagerIndex);
    return manager != nullptr && manager->Is<MonoManager>() ? static_cast<MonoManager*>(manager) : nullptr;
}

MonoManager& GetMonoManager()
{
    return *GetMonoManagerPtr();
}

bool InitializeScriptingRuntime(const char* configFolder, const char* dataFolder, int argc, const char* const* argv)
{
    InternalCallRegistrar();
    RegisterMonoInternalCalls();
    ScriptRuntime::SetUnhandledExceptionPolicy(0);
    ScriptRuntime::SetCommandLineArguments(argc, argv);
    ScriptRuntime::SetConfigDirectory(configFolder);
    ScriptRuntime::SetDataDirectory(dataFolder);
    ScriptRuntime::SetDebuggerOptions("");
    ScriptRuntime::Initialize("VO2DIZ Root Domain", "unused_application_configuration");
    InstallScriptingStaticCallRuntime();
    DavorEngine::RegisterMonoScriptClasses();
    return true;
}

void ShutdownScriptingRuntime()
{
    FreeCoroutinesAwaitingCollection();
    ClearScriptCacheMap();
    ScriptRuntime::Shutdown();
}

bool RegisterMonoClasses()
{
    constexpr const char* kModule = "Core";
    static const TypeAttribute kScriptAttributes[] = {{&NoReferencesToScanAttribute, nullptr}};
    bool ok = RegisterObjectClass<MonoScript>(kModule, nullptr, nullptr, nullptr, kScriptAttributes, 1);
    ok &= RegisterObjectClass<MonoManager>(kModule);
    // The behaviour hands out its script reference through the host attribute.
    static const TypeAttribute kBehaviourAttributes[] = {{&ManagedObjectHostAttribute, &kMonoBehaviourHostAccessor}};
    ok &= RegisterObjectClass<MonoBehaviour>(kModule, &MonoBehaviour::InitializeClass, nullptr, &MonoBehaviour::CleanupClass,
                                             kBehaviourAttributes, 1);
    return ok;
}

void RegisterMonoInternalCalls()
{
    RegisterCoroutineInternalCalls();
}

const TypeRecord* GetNativeTypeForScriptingClass(ScriptingClassPtr klass)
{
    const MonoClassRecord& record = GetMonoClassRecord();
    if (record.engineObject == nullptr)
        return nullptr;
    const bool scriptIsHosted = (record.monoBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, record.monoBehaviour)) ||
                                (record.scriptableObject != nullptr && ScriptingClassIsSubclassOf(klass, record.scriptableObject));
    for (ScriptClass* current = ToClass(klass); current != nullptr && ScriptRuntime::IsSubclassOf(current, ToClass(record.engineObject), false);
         current = current->parent)
    {
        const char* name = current->name;
        if (std::strcmp(name, "ScriptableObject") == 0 && std::strcmp(current->nameSpace, "DavorEngine") == 0)
            name = "MonoBehaviour";
        const TypeRecord* type = TypeRegistry::FindTypeByName(name);
        if (type == nullptr)
            continue;
        const bool nativeIsHost = type->IsDerivedFrom(MonoBehaviour::GetTypeStatic());
        if (nativeIsHost == scriptIsHosted)
            return type;
    }
    return nullptr;
}

int32_t QueryDefaultScriptExecutionOrder(ScriptingClassPtr klass)
{
    ManagedAttributeManager* attributes = GetManagedAttributeManager();
    return attributes != nullptr && klass != nullptr ? attributes->GetDefaultExecutionOrder(klass) : 0;
}

void GetRequiredComponentsOfScript(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out)
{
    out.clear();
    if (ManagedAttributeManager* attributes = GetManagedAttributeManager())
        attributes->GetRequiredComponents(klass, out);
}

ScriptingMethodPtr FindScriptingMethodAnyArgs(ScriptingClassPtr klass, const char* name)
{
    return klass != nullptr ? GetScriptingMethodByName(klass, name, -1) : nullptr;
}

ScriptingMethodPtr FindScriptingMethodInClassOrBases(ScriptingClassPtr klass, const char* name, int flags)
{
    if ((flags & kScriptingMethodThisClassOnly) != 0)
        return klass != nullptr ? GetScriptingMethodByNameWithFlags(klass, name, -1, flags) : nullptr;
    for (ScriptingClassPtr current = klass; current != nullptr; current = GetScriptingClassParent(current))
        if (ScriptingMethodPtr method = GetScriptingMethodByNameWithFlags(current, name, -1, flags | kScriptingMethodThisClassOnly))
            return method;
    return nullptr;
}

ScriptingClassPtr SkipGenericBaseClasses(ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    for (ScriptClass* current = ToClass(klass); current != nullptr; current = current->parent)
        if (FromClass(current) == stopClass || !current->Is(ScriptRuntime::kClassGeneric))
            return FromClass(current);
    return nullptr;
}

namespace Scripting
{
void DestroyObjectFromScripting(InstanceID id, float delay)
{
    Object* object = Object::FindRegisteredObject(id);
    if (object == nullptr)
        return;
    if (delay <= 0.0f)
    {
        auto disableBehaviours = [](GameObject& go) {
            for (uint32_t i = 0; i < go.GetComponentCount(); ++i)
                if (Davor::Component* component = go.GetComponentAtIndex(i); component != nullptr && component->Is<Behaviour>())
                    component->SetEnabled(false);
        };
        if (object->Is<Behaviour>())
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->Is<GameObject>())
        {
            GameObject& go = *static_cast<GameObject*>(object);
            disableBehaviours(go);
            if (Transform* transform = static_cast<Transform*>(go.GetTransformComponent()))
                for (uint32_t i = 0; i < transform->GetChildCount(); ++i)
                    if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                        disableBehaviours(*child);
        }
    }
    DestroyObjectDelayed(object, delay);
}

void DestroyObjectFromScriptingImmediate(Object* object, bool allowDestroyingAssets, ScriptingObjectPtr* exception)
{
    (void)allowDestroyingAssets;
    if (exception != nullptr)
        *exception = nullptr;
    if (object != nullptr)
        DestroyObjectChecked(object, false);
}

namespace
{
MonoBehaviour* CreateScriptableObjectHost(ScriptingClassPtr klass, ScriptingObjectPtr existingInstance, bool runCreationMessages)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    MonoScript* script = manager->FindRuntimeScript(klass);
    if (script == nullptr)
        script = manager->RegisterRuntimeScript(klass);
    MonoBehaviour* host = static_cast<MonoBehaviour*>(
        Object::CreateByType(MonoBehaviour::GetTypeStatic(), MonoBehaviour::GetTypeStatic(), kInstanceIDNone, kMemBaseObject));
    if (host == nullptr)
        return nullptr;
    if (!host->SetScript(script, existingInstance))
    {
        DeleteObjectImmediately(host);
        return nullptr;
    }
    if (runCreationMessages)
    {
        host->Reset();
        host->ResetWithScriptCallback();
        host->AwakeAfterLoad(kAwakeCreatedAtRuntime);
    }
    return host;
}
} // namespace

ScriptingObjectPtr CreateScriptableObjectWithType(ScriptingObjectPtr systemType, bool runCreationMessages)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
    if (klass == nullptr)
        return nullptr;
    MonoBehaviour* host = CreateScriptableObjectHost(klass, nullptr, runCreationMessages);
    return host != nullptr ? host->GetInstance() : nullptr;
}
} // namespace Scripting

void CreateScriptableObjectForInstance(ScriptingObjectPtr scriptObject)
{
    if (scriptObject == nullptr || GetCachedPtrFromScriptingWrapper(scriptObject) != nullptr)
        return;
    ScriptingClassPtr klass = ScriptingObjectGetClass(scriptObject);
    const char* ns = GetScriptingClassNamespace(klass);
    const char* name = GetScriptingClassName(klass);
    WarningString(FormatString("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.", ns,
                               ns[0] != '\0' ? "." : "", name, name));
    Scripting::CreateScriptableObjectHost(klass, scriptObject, true);
}

ScriptingObjectPtr ScriptingObjectArrayFromObjects(ScriptingObjectPtr const* objects, int32_t count, ScriptingClassPtr elementClass)
{
    ScriptingObjectPtr array = ScriptingArrayNew(elementClass, sizeof(ScriptingObjectPtr), count);
    if (array == nullptr)
        return nullptr;
    for (int32_t i = 0; i < count; ++i)
        ScriptingArraySetRef(array, i, objects[i]);
    return array;
}

ScriptingObjectPtr FindAllObjectsOfType(ScriptingObjectPtr systemType, int32_t mode)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    const TypeRecord* type = GetNativeTypeForScriptingClass(klass);
    if (type == nullptr)
    {
        ErrorString(FormatString("FindAllObjectsOfType: The type has to be derived from DavorEngine.Object. Type is %s.",
                                 GetScriptingClassName(klass)));
        return nullptr;
    }
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(type, objects, true);

    // Small results stay on the stack, where the collector sees them.
    constexpr size_t kStackEntries = 249;
    ScriptingObjectPtr stackEntries[kStackEntries];
    dynamic_array<ScriptingObjectPtr> heapEntries(kMemTempAlloc);
    ScriptingObjectPtr* kept = stackEntries;
    if (objects.size() * sizeof(ScriptingObjectPtr) + 7 >= 2000)
    {
        heapEntries.resize_uninitialized(objects.size());
        kept = heapEntries.data();
    }
    int32_t count = 0;
    for (Object* object : objects)
    {
        if (mode == kFindObjectsInScene)
        {
            if (object->IsSkippedBySceneQueries() || object->IsPersistent())
                continue;
            if (object->Is<GameObject>())
            {
                if (!static_cast<GameObject*>(object)->IsActive())
                    continue;
            }
            else if (object->Is<Davor::Component>())
            {
                GameObject* go = static_cast<Davor::Component*>(object)->GetGameObjectPtr();
                const bool active = go != nullptr && go->IsActive();
                const bool scriptable = object->Is<MonoBehaviour>() &&
                                        static_cast<MonoBehaviour*>(object)->GetScriptType() == kScriptTypeScriptableObjectDerived;
                if (!active && !scriptable)
                    continue;
            }
        }
        ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(object);
        if (wrapper == nullptr || !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass))
            continue;
        kept[count++] = wrapper;
    }
    return ScriptingObjectArrayFromObjects(kept, count, klass);
}

ScriptingObjectPtr GetOrCreateGCHandleTarget(ScriptingGCHandle& handle, ScriptingClassPtr klass)
{
    if (ScriptingObjectPtr target = GetScriptingGCHandleTarget(handle))
        return target;
    ReleaseScriptingGCHandle(handle);
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + ScriptRuntime::kObjectHeaderSize) = &handle;
    handle = AcquireStrongScriptingGCHandle(object);
    return object;
}

bool IsCorlibDictionaryClass(ScriptingClassPtr klass)
{
    const ScriptClass* scriptClass = ToClass(klass);
    return scriptClass != nullptr && std::strcmp(scriptClass->name, "Dictionary`2") == 0 &&
           std::strcmp(scriptClass->image, ScriptRuntime::GetImageName(ScriptRuntime::GetCorlibImage())) == 0;
}

Object* FindOrLoadObjectFromInstanceID(InstanceID id)
{
    return PPtr<Object>::FromInstanceID(id).Get();
}

ScriptingObjectPtr GetScriptingWrapperForInstanceID(InstanceID id)
{
    if (id == kInstanceIDNone)
        return nullptr;
    return GetOrCreateScriptingWrapper(FindOrLoadObjectFromInstanceID(id));
}
