#include "Runtime/SceneManager/SceneManager.h"

#include <algorithm>

#include "Modules/AssetBundle/IAssetBundle.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Logging/Console.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/UnusedAssetCollector.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/PreloadManager/UnloadUnusedAssetsOperation.h"
#include "Runtime/Scripting/ScriptingStaticCalls.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
RuntimeSceneManager* s_SceneManager = nullptr;

const TypeRecord* LevelManagerClass(int managerIndex)
{
    const char* name = GetManagerClassName(managerIndex);
    return name != nullptr ? TypeRegistry::FindTypeByName(name) : nullptr;
}

GameObject* RootGameObjectOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->Is<GameObject>())
        return static_cast<GameObject*>(object);
    if (object->Is<Davor::Component>())
        return static_cast<Davor::Component*>(object)->GetGameObjectPtr();
    return nullptr;
}

bool EqualsIgnoringCase(core::string_ref a, core::string_ref b)
{
    return a.size() == b.size() && StrICmp(a, b) == 0;
}

Transform* TransformOf(GameObject& gameObject)
{
    Davor::Component* component = gameObject.GetTransformComponent();
    return component != nullptr && component->Is<Transform>() ? static_cast<Transform*>(component) : nullptr;
}

// Scene events reach the script side as static methods of the script SceneManager class, each
// scene passed as the script's Scene value (its handle is all it holds). Nothing is called while
// no script runtime is up or the class or method is missing.
void InvokeSceneManagerScript(const char* methodName, int argumentCount, void** arguments)
{
    ScriptingClassPtr klass = FindScriptingClassInAssembly("DavorEngine.CoreModule.dll", "DavorEngine.SceneManagement", "SceneManager");
    if (klass == nullptr)
        klass = FindScriptingClassInAssembly("DavorEngine.dll", "DavorEngine.SceneManagement", "SceneManager");
    if (ScriptingMethodPtr method = GetScriptingMethodByName(klass, methodName, argumentCount))
        InvokeStaticScriptingMethodWithArguments(method, arguments);
}

void SendSceneUnloadedToScripts(int32_t handle)
{
    void* arguments[] = {&handle};
    InvokeSceneManagerScript("Internal_SceneUnloaded", 1, arguments);
}

void SendActiveSceneChangedToScripts(int32_t previousHandle, int32_t newHandle)
{
    void* arguments[] = {&previousHandle, &newHandle};
    InvokeSceneManagerScript("Internal_ActiveSceneChanged", 2, arguments);
}

void SendSceneLoadedToScripts(int32_t handle, int32_t mode)
{
    void* arguments[] = {&handle, &mode};
    InvokeSceneManagerScript("Internal_SceneLoaded", 2, arguments);
}
} // namespace

// --- LoadedScene ---

LoadedScene::LoadedScene(MemLabelId objectLabel, const char* path, const char* sharedAssetsPath, int32_t buildIndex, SceneLoadState state)
    : m_ObjectLabel(objectLabel)
    , m_ReferenceCount(1)
    , m_Handle(Object::ReserveInstanceID())
    , m_Path(path, kMemString)
    , m_Name(DeletePathNameExtension(GetLastPathNameComponent(path)), kMemString)
    , m_SharedAssetsPath(sharedAssetsPath, kMemString)
    , m_BuildIndex(buildIndex)
    , m_LoadState(state)
    , m_LevelManagers{0, 0, 0, 0}
    , m_PhysicsSceneHandle(0)
    , m_PhysicsScene2DHandle(0)
    , m_OwnedObjects(kMemDynamicArray)
{
}

LoadedScene::~LoadedScene()
{
    // Roots still linked forget the scene that goes away.
    while (ListNode<Transform>* node = m_Roots.front())
        node->GetData()->DetachFromSceneRoots();
    // Handle 0: no physics scene was made for this scene, so there is nothing of its own to destroy.
    if (IPhysics* physics = GetIPhysics())
        if (m_PhysicsSceneHandle != 0 && m_PhysicsSceneHandle != -1 && m_PhysicsSceneHandle != physics->GetDefaultPhysicsSceneHandle())
            physics->DestroyPhysicsScene(m_PhysicsSceneHandle);
    if (IPhysics2D* physics2D = GetIPhysics2D())
        if (m_PhysicsScene2DHandle != 0 && m_PhysicsScene2DHandle != -1 && m_PhysicsScene2DHandle != physics2D->GetDefaultPhysicsSceneHandle())
            physics2D->DestroyPhysicsScene(m_PhysicsScene2DHandle);
    m_PhysicsSceneHandle = -1;
    m_PhysicsScene2DHandle = -1;
}

void LoadedScene::CreatePhysicsScenes(int32_t physicsFlags)
{
    if ((physicsFlags & kScenePhysics2D) != 0)
        if (IPhysics2D* physics2D = GetIPhysics2D())
            m_PhysicsScene2DHandle = physics2D->CreatePhysicsScene(physicsFlags);
    if ((physicsFlags & kScenePhysics3D) != 0)
        if (IPhysics* physics = GetIPhysics())
            m_PhysicsSceneHandle = physics->CreatePhysicsScene();
}

void LoadedScene::Retain()
{
    __atomic_add_fetch(&m_ReferenceCount, 1, __ATOMIC_ACQ_REL);
}

void LoadedScene::Release()
{
    if (__atomic_sub_fetch(&m_ReferenceCount, 1, __ATOMIC_ACQ_REL) == 0)
        DAVOR_DELETE(this, kMemSceneManager);
}

int32_t LoadedScene::GetReferenceCount() const
{
    return __atomic_load_n(&m_ReferenceCount, __ATOMIC_ACQUIRE);
}

void LoadedScene::AddRootTransform(Transform& transform)
{
    if (transform.GetSceneRootNode().IsInList())
        return;
    m_Roots.push_back(transform.GetSceneRootNode());
    transform.SetSceneInternal(this);
}

void LoadedScene::GetRootTransforms(dynamic_array<Transform*>& out) const
{
    out.clear();
    for (const ListNode<Transform>* node = m_Roots.begin_node(); node != m_Roots.end_node(); node = node->GetNext())
        out.push_back(node->GetData());
}

Object* LoadedScene::GetLevelManager(int managerIndex) const
{
    return PPtr<Object>::Dereference(GetLevelManagerID(managerIndex));
}

void LoadedScene::InstallLevelManagers() const
{
    for (int index = kFirstLevelManager; index < kFirstLevelManager + kLevelManagerCount; ++index)
        if (Object* manager = GetLevelManager(index))
            SetGlobalManager(index, manager);
}

void LoadedScene::DestroyLevelManagers()
{
    for (int index = kFirstLevelManager; index < kFirstLevelManager + kLevelManagerCount; ++index)
    {
        if (Object* manager = Object::FindRegisteredObject(GetLevelManagerID(index)))
            DestroyObjectChecked(manager, true);
        SetLevelManagerID(index, 0);
    }
}

// --- RuntimeSceneManager ---

RuntimeSceneManager::RuntimeSceneManager()
    : m_Scenes(kMemDynamicArray)
    , m_LoadingScenes(kMemDynamicArray)
    , m_IntegratingScenes(kMemDynamicArray)
    , m_DontDestroyOnLoadScene(DAVOR_NEW(LoadedScene, kMemSceneManager)(kMemSceneManager, "DontDestroyOnLoad", "", -1, kSceneLoaded))
{
    GlobalCallbacks::Get().collectUnloadRoots.Register(&MarkLevelManagers);
    GlobalCallbacks::Get().sceneUnloaded.Register(&SendSceneUnloadedToScripts);
    GlobalCallbacks::Get().activeSceneChanged.Register(&SendActiveSceneChangedToScripts);
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    GlobalCallbacks::Get().collectUnloadRoots.Unregister(&MarkLevelManagers);
    GlobalCallbacks::Get().sceneUnloaded.Unregister(&SendSceneUnloadedToScripts);
    GlobalCallbacks::Get().activeSceneChanged.Unregister(&SendActiveSceneChangedToScripts);
    for (LoadedScene* scene : m_LoadingScenes)
        scene->Release();
    for (LoadedScene* scene : m_Scenes)
        scene->Release();
    m_DontDestroyOnLoadScene->Release();
}

void RuntimeSceneManager::MarkLevelManagers(GarbageCollectorMarker& marker)
{
    if (s_SceneManager == nullptr)
        return;
    for (LoadedScene* scene : s_SceneManager->m_Scenes)
        for (int index = LoadedScene::kFirstLevelManager; index < LoadedScene::kFirstLevelManager + LoadedScene::kLevelManagerCount; ++index)
            MarkInstanceIDReachable(scene->GetLevelManagerID(index), marker);
}

LoadedScene* RuntimeSceneManager::GetSceneByHandle(int32_t handle)
{
    for (LoadedScene* scene : m_Scenes)
        if (scene->GetHandle() == handle)
            return scene;
    if (m_DontDestroyOnLoadScene->GetHandle() == handle)
        return m_DontDestroyOnLoadScene;
    return nullptr;
}

LoadedScene* RuntimeSceneManager::GetActiveScene() const
{
    if (m_ActiveScene != nullptr)
        return m_ActiveScene;
    return m_IntegratingScenes.empty() ? nullptr : m_IntegratingScenes.back();
}

LoadedScene* RuntimeSceneManager::FindSceneByName(core::string_ref name) const
{
    const bool byPath = name.find('/') != core::string_ref::npos;
    for (LoadedScene* scene : m_Scenes)
    {
        if (!byPath)
        {
            if (EqualsIgnoringCase(scene->GetName(), name))
                return scene;
            continue;
        }
        if (EqualsIgnoringCase(scene->GetPath(), name) || EqualsIgnoringCase(DeletePathNameExtension(scene->GetPath()), name))
            return scene;
    }
    return nullptr;
}

void RuntimeSceneManager::GetLoadedScenes(dynamic_array<LoadedScene*>& out) const
{
    out.clear();
    for (LoadedScene* scene : m_Scenes)
        if (scene->GetLoadState() != kSceneUnloaded)
            out.push_back(scene);
}

bool RuntimeSceneManager::ResolveScene(core::string_ref sceneName, int32_t buildIndex, core::string& scenePath, core::string& levelFile,
                                       core::string& sharedAssetsFile, int32_t& resolvedBuildIndex) const
{
    scenePath.clear();
    levelFile.clear();
    sharedAssetsFile.clear();
    resolvedBuildIndex = -1;
    if (buildIndex == -1)
    {
        // A scene of a loaded bundle counts only while both of its files are open from the bundle.
        if (IAssetBundle* bundles = GetIAssetBundle())
        {
            core::string bundlePath, bundleLevel, bundleShared;
            PersistentManager* persistent = GetPersistentManagerPtr();
            if (bundles->GetScenePaths(core::string(sceneName).c_str(), bundlePath, bundleLevel, bundleShared) && persistent != nullptr &&
                persistent->IsStreamLoaded(bundleLevel.c_str()) && persistent->IsStreamLoaded(bundleShared.c_str()))
            {
                scenePath = bundlePath;
                levelFile = bundleLevel;
                sharedAssetsFile = bundleShared;
                return true;
            }
        }
    }
    const BuildSettings* settings = GetBuildSettingsPtr();
    if (settings == nullptr)
        return false;
    int32_t index = buildIndex == -1 ? settings->GetSceneIndex(sceneName) : buildIndex;
    // Compared unsigned: negative indices are never in the list.
    if (static_cast<uint32_t>(index) < settings->GetScenes().size())
    {
        scenePath = settings->GetScenes()[static_cast<size_t>(index)];
        levelFile = settings->GetLevelName(index);
        resolvedBuildIndex = index;
    }
    if (scenePath.empty() && levelFile.empty())
        return false;
    sharedAssetsFile = FormatString("sharedassets%d.assets", resolvedBuildIndex);
    return true;
}

LoadSceneOperation* RuntimeSceneManager::LoadSceneAsync(core::string_ref sceneName, int32_t buildIndex, const LoadSceneRequest& request,
                                                        bool mustCompleteNextFrame)
{
    core::string scenePath, levelFile, sharedAssets;
    int32_t resolvedIndex = -1;
    if (!ResolveScene(sceneName, buildIndex, scenePath, levelFile, sharedAssets, resolvedIndex))
    {
        if (buildIndex >= 0)
            ErrorString(FormatString("Scene with build index: %d couldn't be loaded because it has not been added to the build settings.\nTo add a "
                                     "scene to the build settings use the menu File->Build Settings...",
                                     buildIndex));
        else if (!sceneName.empty())
            ErrorString(FormatString("Scene '%s' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not "
                                     "been loaded.\nTo add a scene to the build settings use the menu File->Build Settings...",
                                     core::string(sceneName).c_str()));
        else
            ErrorString(FormatString("Cannot load scene: Invalid scene name (empty string) and invalid build index %d", buildIndex));
        return nullptr;
    }
    SceneLoadParameters parameters;
    parameters.mode = request.loadSceneMode == kSceneLoadAdditive ? kSceneLoadAdditive : kSceneLoadSingle;
    parameters.physicsFlags = request.localPhysicsMode;
    parameters.mustCompleteNextFrame = mustCompleteNextFrame;
    return StartSceneLoad(scenePath.c_str(), levelFile.c_str(), sharedAssets.c_str(), resolvedIndex, parameters, nullptr);
}

LoadSceneOperation* RuntimeSceneManager::StartSceneLoad(const char* scenePath, const char* levelFile, const char* sharedAssetsFile, int32_t buildIndex,
                                                        const SceneLoadParameters& parameters, LoadedScene** outScene)
{
    LoadedScene* scene = DAVOR_NEW(LoadedScene, kMemSceneManager)(kMemSceneLoad, scenePath, sharedAssetsFile, buildIndex, kSceneUnloaded);
    m_Scenes.push_back(scene);
    scene->CreatePhysicsScenes(parameters.physicsFlags);

    LoadSceneOperation* operation = DAVOR_NEW(LoadSceneOperation, kMemFile)(kMemFile);
    operation->Setup(*scene, levelFile, parameters.mode, parameters.mustCompleteNextFrame);
    scene->SetLoadState(kSceneLoading);
    scene->Retain();
    m_LoadingScenes.push_back(scene);
    GetPreloadManager().AddToQueue(operation);

    // A single-mode load is followed by a collection of what the old scenes no longer need.
    if (parameters.mode == kSceneLoadSingle)
    {
        UnloadUnusedAssetsOperation* unload = CreateUnloadUnusedAssetsOperation(true, false);
        unload->Release();
    }
    if (outScene != nullptr)
        *outScene = scene;
    return operation;
}

LoadedScene* RuntimeSceneManager::LoadSceneSync(const char* scenePath, const char* levelFile, const char* sharedAssetsFile, int32_t buildIndex,
                                                const SceneLoadParameters& parameters)
{
    SceneLoadParameters synchronous = parameters;
    synchronous.mustCompleteNextFrame = true;
    LoadedScene* scene = nullptr;
    LoadSceneOperation* operation = StartSceneLoad(scenePath, levelFile, sharedAssetsFile, buildIndex, synchronous, &scene);
    GetPreloadManager().WaitForAllOperations();
    operation->Release();
    return scene;
}

void RuntimeSceneManager::BeginSceneIntegration(LoadedScene& scene)
{
    m_IntegratingScenes.push_back(&scene);
}

void RuntimeSceneManager::FinishSceneLoad(LoadedScene& scene, SceneLoadMode mode)
{
    LoadedScene* top = m_IntegratingScenes.empty() ? &scene : m_IntegratingScenes.back();
    top->SetLoadState(kSceneLoaded);
    auto loading = std::find(m_LoadingScenes.begin(), m_LoadingScenes.end(), &scene);
    if (loading != m_LoadingScenes.end())
    {
        m_LoadingScenes.erase(loading);
        scene.Release();
    }
    if (!m_IntegratingScenes.empty())
        m_IntegratingScenes.pop_back();
    if (m_ActiveScene == nullptr)
        SetActiveScene(top);
    SendSceneLoadedToScripts(scene.GetHandle(), mode);
}

void RuntimeSceneManager::SetupLevelManagers(LoadedScene& scene, const AwakeAfterLoadQueue& queue)
{
    for (int index = LoadedScene::kFirstLevelManager; index < LoadedScene::kFirstLevelManager + LoadedScene::kLevelManagerCount; ++index)
        scene.SetLevelManagerID(index, 0);
    for (int index = LoadedScene::kFirstLevelManager; index < LoadedScene::kFirstLevelManager + LoadedScene::kLevelManagerCount; ++index)
    {
        const TypeRecord* type = LevelManagerClass(index);
        if (type == nullptr)
            continue;
        for (size_t i = 0; i < queue.GetItemCount(0); ++i)
        {
            const AwakeAfterLoadQueue::Item& item = queue.GetItem(0, i);
            if (item.type != type)
                continue;
            if (scene.GetLevelManager(index) != nullptr)
            {
                ErrorString(FormatString("Multiple managers are loaded of type: %s", type->GetName()));
                continue;
            }
            if (item.object != nullptr && item.object->Is<LevelGameManager>())
                scene.SetLevelManagerID(index, item.instanceID);
        }
        if (scene.GetLevelManager(index) != nullptr)
            continue;
        Object* created = Object::CreateByType(LevelGameManager::GetTypeStatic(), type, kInstanceIDNone, kMemBaseObject);
        if (created == nullptr)
            continue;
        created->Reset();
        created->AwakeAfterLoad(kAwakeDefault);
        created->SetName(type->GetName());
        scene.SetLevelManagerID(index, created->GetInstanceID());
    }
}

LoadedScene* RuntimeSceneManager::CreateScene(int32_t physicsFlags)
{
    LoadedScene* scene = DAVOR_NEW(LoadedScene, kMemSceneManager)(kMemSceneManager, "", "", -1, kSceneLoaded);
    m_Scenes.push_back(scene);
    scene->CreatePhysicsScenes(physicsFlags);
    AwakeAfterLoadQueue empty(kMemTempAlloc);
    SetupLevelManagers(*scene, empty);
    return scene;
}

LoadedScene* RuntimeSceneManager::CreateInitialScene()
{
    LoadedScene* scene = CreateScene(0);
    SetActiveScene(scene);
    return scene;
}

bool RuntimeSceneManager::SetActiveScene(LoadedScene* scene)
{
    if (scene == nullptr || scene->GetLoadState() != kSceneLoaded || scene == m_ActiveScene)
        return false;
    LoadedScene* previous = m_ActiveScene;
    m_ActiveScene = scene;
    scene->InstallLevelManagers();
    GlobalCallbacks::Get().activeSceneChanged.Invoke(previous != nullptr ? previous->GetHandle() : 0, scene->GetHandle());
    return true;
}

bool RuntimeSceneManager::DontDestroyOnLoad(Object* object)
{
    GameObject* gameObject = RootGameObjectOf(object);
    if (gameObject == nullptr)
        return false;
    Transform* transform = TransformOf(*gameObject);
    if (transform != nullptr && transform->GetParent() == nullptr)
    {
        LoadedScene* previous = transform->GetScene();
        if (previous == m_DontDestroyOnLoadScene)
            return true;
        transform->DetachFromSceneRoots();
        m_DontDestroyOnLoadScene->AddRootTransform(*transform);
        ChangeGameObjectScene(*gameObject, m_DontDestroyOnLoadScene, previous);
        return true;
    }
    WarningString("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.");
    return false;
}

void RuntimeSceneManager::MergeScenes(LoadedScene* source, LoadedScene* destination)
{
    if (source == nullptr || destination == nullptr || source->GetHandle() == destination->GetHandle())
        return;
    dynamic_array<Transform*> roots(kMemTempAlloc);
    source->GetRootTransforms(roots);
    for (Transform* root : roots)
    {
        root->SetSceneInternal(destination);
        if (GameObject* gameObject = root->GetGameObjectPtr())
            ChangeGameObjectScene(*gameObject, destination, source);
    }
    destination->GetRoots().append(source->GetRoots());
    GlobalCallbacks::Get().scenesMerged.Invoke(source->GetHandle(), destination->GetHandle());
    UnloadScene(source, false);
}

bool RuntimeSceneManager::CanUnloadScene(LoadedScene& scene) const
{
    if (std::find(m_Scenes.begin(), m_Scenes.end(), &scene) == m_Scenes.end())
        return false;
    switch (scene.GetLoadState())
    {
        case kSceneUnloaded:
            return true;
        case kSceneLoaded:
        {
            size_t loaded = 0;
            for (LoadedScene* other : m_Scenes)
                loaded += other->GetLoadState() == kSceneLoaded ? 1 : 0;
            if (loaded > 1)
                return true;
            WarningString(FormatString("Unloading the last loaded scene %s(build index: %d), is not supported. Please use "
                                       "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                                       scene.GetPath().c_str(), scene.GetBuildIndex()));
            return false;
        }
        default:
            return false;
    }
}

void RuntimeSceneManager::CleanupScene(LoadedScene& scene, bool destroyOwnedObjects)
{
    scene.SetLoadState(kSceneUnloading);
    if (m_ActiveScene == &scene)
    {
        m_ActiveScene = nullptr;
        for (LoadedScene* other : m_Scenes)
            if (other != &scene && other->GetLoadState() == kSceneLoaded)
            {
                SetActiveScene(other);
                break;
            }
    }
    // Over a snapshot: a root whose destruction is refused stays behind and must not be retried
    // forever; whatever is left is unlinked from the scene afterwards.
    dynamic_array<Transform*> roots(kMemTempAlloc);
    scene.GetRootTransforms(roots);
    dynamic_array<InstanceID> rootObjects(kMemTempAlloc);
    for (Transform* root : roots)
        rootObjects.push_back(root->GetGameObjectPtr() != nullptr ? root->GetGameObjectPtr()->GetInstanceID() : root->GetInstanceID());
    for (InstanceID id : rootObjects)
        if (Object* object = Object::FindRegisteredObject(id))
            DestroyObjectChecked(object, true);
    while (ListNode<Transform>* node = scene.GetRoots().front())
        node->GetData()->DetachFromSceneRoots();
    if (destroyOwnedObjects)
    {
        for (InstanceID id : scene.GetOwnedObjects())
            DeleteObjectImmediately(Object::FindRegisteredObject(id));
        scene.GetOwnedObjects().clear();
    }
    GlobalCallbacks::Get().sceneUnloaded.Invoke(scene.GetHandle());
    scene.DestroyLevelManagers();
    scene.SetLoadState(kSceneUnloaded);
}

void RuntimeSceneManager::RemoveFromScenes(LoadedScene& scene)
{
    auto found = std::find(m_Scenes.begin(), m_Scenes.end(), &scene);
    if (found == m_Scenes.end())
        return;
    m_Scenes.erase(found);
    scene.Release();
}

bool RuntimeSceneManager::UnloadScene(LoadedScene* scene, bool destroyOwnedObjects)
{
    if (scene == nullptr || !CanUnloadScene(*scene))
        return false;
    CleanupScene(*scene, destroyOwnedObjects);
    RemoveFromScenes(*scene);
    return true;
}

void RuntimeSceneManager::DropUnloadingScenes()
{
    // The unloaded callbacks run script code, which may start loads or create and unload scenes:
    // walk a held copy of the list and skip scenes that left it meanwhile.
    dynamic_array<LoadedScene*> unloading(kMemTempAlloc);
    for (LoadedScene* scene : m_Scenes)
    {
        scene->Retain();
        unloading.push_back(scene);
    }
    for (LoadedScene* scene : unloading)
    {
        const bool listed = std::find(m_Scenes.begin(), m_Scenes.end(), scene) != m_Scenes.end();
        if (listed && (scene->GetLoadState() == kSceneLoaded || scene->GetLoadState() == kSceneUnloading))
        {
            scene->SetLoadState(kSceneUnloading);
            GlobalCallbacks::Get().sceneUnloaded.Invoke(scene->GetHandle());
        }
    }
    for (LoadedScene* scene : unloading)
        scene->Release();
    dynamic_array<LoadedScene*> kept(kMemDynamicArray);
    for (LoadedScene* scene : m_Scenes)
    {
        if (scene->GetLoadState() == kSceneLoading)
        {
            kept.push_back(scene);
            continue;
        }
        if (scene->GetLoadState() == kSceneUnloading)
        {
            scene->DestroyLevelManagers();
            while (ListNode<Transform>* node = scene->GetRoots().front())
                node->GetData()->DetachFromSceneRoots();
            scene->SetLoadState(kSceneUnloaded);
        }
        scene->Release();
    }
    m_Scenes.swap(kept);
    m_ActiveScene = nullptr;
}

void RuntimeSceneManager::ReleaseLoadingScenes()
{
    dynamic_array<LoadedScene*> loading(kMemTempAlloc);
    loading.swap(m_LoadingScenes);
    for (LoadedScene* scene : loading)
    {
        // The loading list's reference goes last so the record outlives its clean-up.
        CleanupScene(*scene, false);
        RemoveFromScenes(*scene);
        scene->Release();
    }
}

// --- Free functions ---

RuntimeSceneManager& GetSceneManager()
{
    if (s_SceneManager == nullptr)
        s_SceneManager = DAVOR_NEW(RuntimeSceneManager, kMemSceneManager)();
    return *s_SceneManager;
}

RuntimeSceneManager* GetSceneManagerPtr()
{
    return s_SceneManager;
}

void CleanupSceneManager()
{
    if (s_SceneManager == nullptr)
        return;
    RuntimeSceneManager* manager = s_SceneManager;
    s_SceneManager = nullptr;
    DAVOR_DELETE(manager, kMemSceneManager);
}

void ChangeGameObjectScene(GameObject& gameObject, LoadedScene* newScene, LoadedScene* previousScene)
{
    if (newScene == previousScene || previousScene == nullptr || newScene == nullptr || !gameObject.IsActive())
        return;
    if (newScene->GetPhysicsSceneHandle() == previousScene->GetPhysicsSceneHandle() &&
        newScene->GetPhysicsScene2DHandle() == previousScene->GetPhysicsScene2DHandle())
        return;
    // Components join the physics scene of the scene they are in when they activate.
    gameObject.Deactivate(0);
    gameObject.Activate();
}

int32_t GameObject::GetSceneHandle() const
{
    Davor::Component* component = GetTransformComponent();
    if (component != nullptr && component->Is<Transform>())
    {
        if (LoadedScene* scene = static_cast<Transform*>(component)->GetRoot().GetScene())
            return scene->GetHandle();
    }
    LoadedScene* active = s_SceneManager != nullptr ? s_SceneManager->GetActiveScene() : nullptr;
    return active != nullptr ? active->GetHandle() : -1;
}

namespace
{
constexpr uint32_t kKeepOnUnloadHideFlag = 4u;
}

bool HasKeepOnUnloadMark(const Object& object)
{
    return (object.GetHideFlags() & kKeepOnUnloadHideFlag) != 0;
}

void SetKeepOnUnloadMark(Object& object, bool mark)
{
    // Only this object's own word: a game object would pass its flags on to its components.
    const uint32_t flags = object.GetHideFlags();
    object.Object::SetHideFlags(mark ? (flags | kKeepOnUnloadHideFlag) : (flags & ~kKeepOnUnloadHideFlag));
}

void UnloadLoadedScenes()
{
    const uint64_t start = GetPreloadTicks();
    RuntimeSceneManager& manager = GetSceneManager();
    for (size_t i = 0; i < manager.GetSceneCount(); ++i)
        if (manager.GetSceneAt(i)->GetLoadState() == kSceneLoaded)
            manager.GetSceneAt(i)->SetLoadState(kSceneUnloading);

    // IDs first: destroying one game object takes its children with it.
    dynamic_array<InstanceID> all(kMemTempAlloc);
    Object::FindInstanceIDsOfType(GameObject::GetTypeStatic(), all, true);
    dynamic_array<InstanceID> roots(kMemTempAlloc), others(kMemTempAlloc);
    for (InstanceID id : all)
    {
        Object* object = Object::FindRegisteredObject(id);
        if (object == nullptr || object->IsPersistent() || HasKeepOnUnloadMark(*object))
            continue;
        Transform* transform = TransformOf(*static_cast<GameObject*>(object));
        (transform == nullptr || transform->GetParent() == nullptr ? roots : others).push_back(id);
    }
    for (const dynamic_array<InstanceID>* list : {&roots, &others})
        for (InstanceID id : *list)
            if (Object* object = Object::FindRegisteredObject(id))
                DestroyObjectChecked(object, true);
    manager.DropUnloadingScenes();
    GlobalCallbacks::Get().scenesUnloaded.Invoke();
    ConsolePrintf("UnloadTime: %f ms\n", static_cast<double>(GetPreloadTicks() - start) / 1e6);
}
