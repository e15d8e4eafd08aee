#include "Runtime/Misc/EngineInitialize.h"

#include <algorithm>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Console.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BatchDeleteThread.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Misc/Version.h"
#include "Runtime/Modules/ModuleCallbackRegistry.h"
#include "Runtime/Mono/ClassOrderTable.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingGenerated/ModuleRegistrations.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/ClassIDRenameTable.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/StoredTypeConverters.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
bool s_GraphicsInitialized = false;

bool Fail(const char* step)
{
    ErrorString(FormatString("InitializeEngineNoGraphics: %s failed", step));
    return false;
}

bool IsRootGameObject(GameObject& go)
{
    Transform* transform = static_cast<Transform*>(go.GetTransformComponent());
    return transform == nullptr || transform->GetParent() == nullptr;
}

// Destroys the scene roots (with their subtrees) carrying or not carrying the keep mark.
void DestroyRootGameObjects(bool keepMarked)
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(GameObject::GetTypeStatic(), ids, true);
    for (InstanceID id : ids)
    {
        GameObject* go = static_cast<GameObject*>(Object::FindRegisteredObject(id));
        if (go == nullptr || go->IsPersistent() || !IsRootGameObject(*go))
            continue;
        // Objects carrying the keep-on-unload mark survive the first pass.
        if (HasKeepOnUnloadMark(*go) == keepMarked)
            DestroyObjectUnchecked(go);
    }
}

// Deletes every registered object; persistent ones only when asked.
void DeleteRemainingObjects(bool includePersistent)
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(Object::GetTypeStatic(), ids, true);
    for (InstanceID id : ids)
    {
        Object* object = Object::FindRegisteredObject(id);
        if (object == nullptr || (!includePersistent && object->IsPersistent()))
            continue;
        DeleteObjectImmediately(object);
    }
}
} // namespace

bool InitializeEngineNoGraphics()
{
    SetCurrentThreadAsMainThread();
    // Registering the classes is the one step that can fail (a second start in one process), so
    // it runs before anything starts a thread: a failed start leaves nothing running.
    const char* failedStep = nullptr;
    if (!RegisterAllClasses(&failedStep))
        return Fail(failedStep);
    // The statics the modules registered while registering their classes.
    StaticInitRegistry::InitializeAll();

    JobSystemInitialize();
    // Destructors of objects the collector and batched destroys hand over run on their own thread.
    StartBatchDeleteThread();

    // The script runtime (internal calls first), the static calls the engine makes into it and the
    // engine's own script classes.
    const core::string managedFolder = AppendPathName(GetFileSystem().GetCurrentDirectory(), "Managed");
    const char* const arguments[] = {managedFolder.c_str()};
    InitializeScriptingRuntime(managedFolder.c_str(), managedFolder.c_str(), 1, arguments);

    if (!TypeRegistry::InitializeAllTypes())
        return Fail("TypeRegistry::InitializeAllTypes");
    ClassOrderTable::Create();
    ClassIDRenameTable::Initialize();
    AwakeAfterLoadQueue::RegisterOrder();
    RegisterStoredTypeConverters();

    CreateAsyncReadManager();

    MessageHandler& handler = GetMessageHandler();
    handler.Initialize(Object::GetTypeStatic());
    Transform::RegisterMessageHandlers(handler);
    UI::RectTransform::RegisterMessageHandlers(handler);
    MonoBehaviour::RegisterMessageHandlers(handler);

    InitializeManagerTypes();
    ModuleCallbackRegistry& modules = ModuleCallbackRegistry::Get();
    ModuleCallbackRegistry::Initialize(modules);
    InvokeModuleCallbacks(modules.GetAfterStartCallbacks(), nullptr);
    InitializeScreenManager();
    TypeRegistry::RunStartUpCallbacks();
    TypeRegistry::RunPostStartUpCallbacks();
    RegisterCorePlayerLoopCallbacks();
    return true;
}

bool InitializeEngineGraphics()
{
    if (s_GraphicsInitialized)
        return true;
    ConsolePrintf("Initialize engine version: %s\n", kEngineVersionWithRevisionText);
    // Every module has registered its message handlers by now.
    GetMessageHandler().ResolveCallbacks();
    InitializeBuiltinResources();
    s_GraphicsInitialized = true;
    GlobalCallbacks::Get().graphicsDeviceReady.Invoke();
    return true;
}

bool IsEngineGraphicsInitialized()
{
    return s_GraphicsInitialized;
}

void ShutdownLiveMonoBehaviours()
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(MonoBehaviour::GetTypeStatic(), ids, true);
    struct Entry
    {
        int32_t order;
        InstanceID id;
    };
    dynamic_array<Entry> entries(kMemTempAlloc);
    entries.reserve(ids.size());
    for (InstanceID id : ids)
        entries.push_back(Entry{ClassOrderTable::GetExecutionOrder(id), id});
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
    for (const Entry& entry : entries)
    {
        // A script may have destroyed others from its OnDisable.
        if (MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::FindRegisteredObject(entry.id)))
            behaviour->CallDisableBeforeDestroy();
    }
}

void DestroyAllObjects()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.beforeUnloadAll.Invoke();

    DestroyRootGameObjects(false);
    DestroyRootGameObjects(true);
    ShutdownLiveMonoBehaviours();

    DeleteRemainingObjects(false);
    callbacks.objectsDestroyed.Invoke();

    PersistentManager* persistent = GetPersistentManagerPtr();
    for (int index = kManagerCount - 1; index >= 1; --index)
    {
        Object* manager = GetGlobalManager(index);
        if (manager == nullptr)
            continue;
        if (persistent != nullptr)
            persistent->ForgetObject(manager->GetInstanceID(), 1);
        DeleteObjectImmediately(manager);
        SetGlobalManager(index, nullptr);
    }

    DeleteRemainingObjects(true);
    callbacks.afterUnloadAll.Invoke();
}

void CleanupEngine()
{
    if (Object::IsRegistryInitialized())
        DestroyAllObjects();
    ClassOrderTable::Destroy();
    GetMessageHandler().Cleanup();
    TypeRegistry::RunShutDownCallbacks();
    InvokeModuleCallbacks(ModuleCallbackRegistry::Get().GetShutdownCallbacks(), nullptr);
    if (s_GraphicsInitialized && GetBuiltinResourceManagerPtr() != nullptr)
        GetBuiltinResourceManagerPtr()->UnloadAll();
    s_GraphicsInitialized = false;
    StopBatchDeleteThread();
    CleanupScreenManager();
    JobSystemStopWorkers();
}

void ShutDownEngineCore()
{
    StopBatchDeleteThread();
    JobSystemStopWorkers();
    GetMessageHandler().Cleanup();
    TypeRegistry::RunShutDownCallbacks();
}
