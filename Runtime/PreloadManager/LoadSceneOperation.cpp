#include "Runtime/PreloadManager/LoadSceneOperation.h"

#include <algorithm>
#include <set>

#include "Modules/AssetBundle/IAssetBundle.h"
#include "PlatformDependent/iPhonePlayer/OnScreenKeyboard.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/IEnlighten.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/PreloadManager/IntegrationQueue.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Scripting/ScriptingStaticCalls.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializationUtility.h"
#include "Runtime/Transform/Transform.h"

namespace
{
CallbackArray<const SceneLoadTimes&, const char*> s_TimingCallbacks;

bool IsDerivedFromName(const TypeRecord* type, const char* baseName)
{
    const TypeRecord* base = TypeRegistry::FindTypeByName(baseName);
    return type != nullptr && base != nullptr && type->IsDerivedFrom(base);
}

bool IsAnyOf(const TypeRecord* type, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (IsDerivedFromName(type, name))
            return true;
    return false;
}

void SendLevelWasLoaded(int32_t buildIndex)
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(GameObject::GetTypeStatic(), ids, true);
    for (InstanceID id : ids)
    {
        Object* object = Object::FindRegisteredObject(id);
        if (object == nullptr || !static_cast<GameObject*>(object)->IsActive())
            continue;
        MessageData data;
        data.SetScalar(buildIndex, LoadSceneOperation::kLevelWasLoaded.GetParameterType());
        static_cast<GameObject*>(object)->SendMessage(LoadSceneOperation::kLevelWasLoaded, data);
    }
}
} // namespace

MessageIdentifier LoadSceneOperation::kLevelWasLoaded("OnLevelWasLoaded", MessageIdentifier::kSendToScripts, MessageParameterTypeName{"int"});

CallbackArray<const SceneLoadTimes&, const char*>& LoadSceneOperation::GetTimingCallbacks()
{
    return s_TimingCallbacks;
}

LoadSceneOperation::LoadSceneOperation(MemLabelId label)
    : LoadOperation(label)
    , m_Scene(nullptr)
    , m_LevelFile(kMemString)
    , m_AwakeQueue(label)
    , m_Mode(kSceneLoadSingle)
    , m_AllowSceneActivation(true)
    , m_DrainedOnce(false)
    , m_MustCompleteNextFrame(false)
{
}

LoadSceneOperation::~LoadSceneOperation()
{
    if (m_Scene != nullptr)
        m_Scene->Release();
}

void LoadSceneOperation::Setup(LoadedScene& scene, const char* levelFile, SceneLoadMode mode, bool mustCompleteNextFrame)
{
    scene.Retain();
    if (m_Scene != nullptr)
        m_Scene->Release();
    m_Scene = &scene;
    m_LevelFile = levelFile;
    m_Mode = mode;
    m_MustCompleteNextFrame = mustCompleteNextFrame;
    m_Name = scene.GetName();
}

void LoadSceneOperation::ReportLoadTimes(float performMs, float integrateMainThreadMs, float timeSlicedMs, float totalMs)
{
    SceneLoadTimes times{m_Scene != nullptr ? m_Scene->GetBuildIndex() : -1, performMs, integrateMainThreadMs, timeSlicedMs, totalMs};
    s_TimingCallbacks.Invoke(times, m_Scene != nullptr ? m_Scene->GetName().c_str() : "");
}

void LoadSceneOperation::Perform()
{
    if (IEnlighten* gi = GetIEnlighten())
        gi->SetSceneLoadPending();
    PersistentManager& manager = GetPersistentManager();
    const core::string& sharedAssets = m_Scene->GetSharedAssetsPath();

    // The preload list: the PreloadData at local identifier 1 of the shared-assets file.
    dynamic_array<InstanceID> preload(kMemSerialization);
    if (!sharedAssets.empty())
    {
        InstanceID preloadID = manager.GetInstanceIDForPath(sharedAssets.c_str(), 1);
        Object* object = Object::FindRegisteredObject(preloadID);
        if (object == nullptr && preloadID != 0)
        {
            manager.LoadObjectsByInstanceID(&preloadID, 1, nullptr, false);
            object = manager.FindPendingObject(preloadID);
        }
        if (object != nullptr && object->Is<PreloadData>())
        {
            PreloadData& preloadData = *static_cast<PreloadData*>(object);
            for (const PPtr<Object>& asset : preloadData.m_Assets)
                preload.push_back(asset.GetInstanceID());
            // A scene of a bundle also needs what the bundles it depends on hold for its objects.
            if (IAssetBundle* bundles = GetIAssetBundle())
                bundles->CollectPreloadDataFor(preloadData.m_Dependencies, preload, false);
        }
    }

    // The level file's objects: global managers are never taken from a scene; objects outside
    // the hierarchy belong to the scene; heavy assets are finished in time slices.
    dynamic_array<int64_t> pathIDs(kMemTempAlloc), toLoad(kMemTempAlloc);
    dynamic_array<const TypeRecord*> classes(kMemTempAlloc);
    dynamic_array<size_t> ownedPositions(kMemTempAlloc), awakePositions(kMemTempAlloc);
    manager.ListFileObjectClasses(m_LevelFile.c_str(), pathIDs, classes);
    for (size_t i = 0; i < pathIDs.size(); ++i)
    {
        const TypeRecord* type = classes[i];
        if (type != nullptr && type->IsDerivedFrom(GlobalGameManager::GetTypeStatic()))
            continue;
        const size_t position = toLoad.size();
        toLoad.push_back(pathIDs[i]);
        if (type == nullptr)
            continue;
        if (!type->IsDerivedFrom(GameObject::GetTypeStatic()) && !type->IsDerivedFrom(Davor::Component::GetTypeStatic()) &&
            !type->IsDerivedFrom(LevelGameManager::GetTypeStatic()))
            ownedPositions.push_back(position);
        if (!IsAnyOf(type, {"Material", "Sprite", "AnimationClip", "Texture", "AudioClip", "Mesh"}))
            awakePositions.push_back(position);
    }

    LoadProgress progress;
    SetupProgress(progress, static_cast<float>(preload.size() + toLoad.size()));
    manager.LoadObjectsByInstanceID(preload.data(), preload.size(), &progress, false);
    preload.clear_dealloc();

    // The scene's objects are allocated under the scene's label.
    if (SerializedFile* level = manager.GetLoadedFileByPath(m_LevelFile.c_str()))
        level->SetObjectMemLabel(m_Scene->GetObjectLabel());
    if (!sharedAssets.empty())
        manager.LoadFileCompletely(sharedAssets.c_str(), nullptr, nullptr, 0, &progress);
    manager.QueuePendingForIntegration(GetIntegrationQueue());

    {
        Mutex::AutoLock fileTable(manager.GetFileTableMutex());
        if (SerializedFile* level = manager.GetLoadedFileByPath(m_LevelFile.c_str(), kMutexLock))
            level->SetObjectMemLabel(m_Scene->GetObjectLabel());
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        manager.LoadFileCompletely(m_LevelFile.c_str(), &toLoad, &ids, kLoadFileSceneRange, &progress, kMutexLock);

        dynamic_array<InstanceID>& owned = m_Scene->GetOwnedObjects();
        for (size_t position : ownedPositions)
            if (position < ids.size() && ids[position] != 0)
                owned.push_back(ids[position]);
        dynamic_array<InstanceID> awake(kMemTempAlloc);
        for (size_t position : awakePositions)
            if (position < ids.size())
                awake.push_back(ids[position]);
        manager.MovePendingToQueue(awake.data(), awake.size(), m_AwakeQueue, kMutexLock);
        manager.QueuePendingForIntegration(GetIntegrationQueue(), kMutexLock);

        // Script objects of kinds 1 and 2 are not components of the hierarchy: the scene owns them.
        for (size_t i = 0; i < m_AwakeQueue.GetItemCount(AwakeAfterLoadQueue::kScriptList); ++i)
        {
            const AwakeAfterLoadQueue::Item& item = m_AwakeQueue.GetItem(AwakeAfterLoadQueue::kScriptList, i);
            if (item.object == nullptr || !item.object->Is<MonoBehaviour>())
                continue;
            const int32_t kind = static_cast<MonoBehaviour*>(item.object)->GetScriptType();
            if (kind == 1 || kind == 2)
                owned.push_back(item.instanceID);
        }
        ReleaseLoadedFiles();
    }
    SetProgress(0.9f);
}

void LoadSceneOperation::ReleaseLoadedFiles()
{
    PersistentManager& manager = GetPersistentManager();
    const core::string* paths[2] = {&m_LevelFile, &m_Scene->GetSharedAssetsPath()};
    for (const core::string* path : paths)
        if (!path->empty() && !manager.IsStreamLoaded(path->c_str()))
            manager.UnloadFile(path->c_str(), true);
}

bool LoadSceneOperation::IntegrateTimeSliced(int budgetMs)
{
    if (!DrainIntegrationQueue(budgetMs))
        return false;
    // The first complete drain after the thread finished costs one more step, so objects the
    // thread pushed just before it published its state are taken too.
    if (m_DrainedOnce || GetState() != kPerformed)
        return true;
    m_DrainedOnce = true;
    return false;
}

void LoadSceneOperation::IntegrateMainThread()
{
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.BeginSceneIntegration(*m_Scene);
    FreeIntegrationQueue();
    switch (m_Mode)
    {
        case kSceneLoadSingle:
            ActivateSingle(true);
            break;
        case kSceneLoadAdditive:
            ActivateAdditive();
            break;
        case kSceneLoadFirstScene:
            ActivateSingle(false);
            if (Object* physics = GetGlobalManager(kPhysicsManagerIndex))
                physics->AwakeAfterLoad(kAwakeDefault);
            break;
    }
    scenes.FinishSceneLoad(*m_Scene, m_Mode);
    if (m_Mode == kSceneLoadFirstScene)
        ExecuteInitializeOnLoad(GetRuntimeInitializeOnLoadManager(), false);
    SetProgress(1.0f);
}

void LoadSceneOperation::ActivateSingle(bool sendLevelLoaded)
{
    KeyboardLoseFocus();

    // What the kept scene's roots reach survives the unload of the other scenes: it carries the
    // keep-on-unload mark meanwhile. Objects marked before keep their mark.
    dynamic_array<Transform*> roots(kMemTempAlloc);
    GetSceneManager().GetDontDestroyOnLoadScene().GetRootTransforms(roots);
    std::set<InstanceID> reached;
    for (Transform* root : roots)
        if (GameObject* gameObject = root->GetGameObjectPtr())
            CollectReferencedObjects(*gameObject, reached);
    dynamic_array<InstanceID> marked(kMemTempAlloc);
    for (InstanceID id : reached)
    {
        Object* object = Object::FindRegisteredObject(id);
        if (object == nullptr || HasKeepOnUnloadMark(*object))
            continue;
        SetKeepOnUnloadMark(*object, true);
        marked.push_back(id);
    }
    if (IAudio* audio = GetIAudio())
        audio->OnSingleSceneChange();
    UnloadLoadedScenes();
    for (InstanceID id : marked)
        if (Object* object = Object::FindRegisteredObject(id))
            SetKeepOnUnloadMark(*object, false);

    GetTouchInput().ResetTouchTable();
    m_AwakeQueue.RegisterAll();
    AwakeSceneObjects();
    AfterLevelLoadedHousekeeping();
    if (sendLevelLoaded)
        SendLevelWasLoaded(m_Scene->GetBuildIndex());
    if (TimeManager* time = GetTimeManagerPtr())
        time->NotifySceneLoaded();
}

void LoadSceneOperation::ActivateAdditive()
{
    m_AwakeQueue.RegisterAll();
    AwakeSceneObjects();
}

void LoadSceneOperation::AwakeSceneObjects()
{
    RuntimeSceneManager& scenes = GetSceneManager();
    // The loaded roots belong to this scene, whichever scene is active.
    for (size_t i = 0; i < m_AwakeQueue.GetItemCount(AwakeAfterLoadQueue::kTransformList); ++i)
    {
        Object* object = m_AwakeQueue.GetItem(AwakeAfterLoadQueue::kTransformList, i).object;
        if (object != nullptr && object->Is<Transform>())
        {
            Transform* transform = static_cast<Transform*>(object);
            if (transform->GetParent() == nullptr && transform->GetScene() == nullptr)
                m_Scene->AddRootTransform(*transform);
        }
    }
    scenes.SetupLevelManagers(*m_Scene, m_AwakeQueue);
    if (m_Mode != kSceneLoadAdditive)
        m_Scene->InstallLevelManagers();
    GlobalCallbacks::Get().sceneObjectsLoaded.Invoke(m_Scene->GetHandle(), m_AwakeQueue, m_Mode);
    m_AwakeQueue.AwakeAll();
    GlobalCallbacks::Get().sceneAwoken.Invoke(m_Scene->GetHandle(), m_AwakeQueue, m_Mode);
}

void AfterLevelLoadedHousekeeping()
{
    GlobalCallbacks::Get().levelLoaded.Invoke();
    ClearLogMessageOnceSet();
    // What the old scenes' scripts left behind starts going now.
    ScriptingGarbageCollectStep();
    if (Object* physics = GetGlobalManager(kPhysicsManagerIndex))
        physics->AwakeAfterLoad(kAwakeDefault);
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->Update(16);
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplySettings(quality->GetQualityLevel(), false);
}
