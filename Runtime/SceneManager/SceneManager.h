// The scenes of the running player: one LoadedScene per scene (loading ones included), the active
// scene, the scene kept across scene changes ("DontDestroyOnLoad"), the root transforms of each
// scene, and the requests that load, merge and unload scenes. Main thread only, except that a
// loading scene is shared with its load operation through its reference count.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"

class AwakeAfterLoadQueue;
struct GarbageCollectorMarker;
class GameObject;
class LoadSceneOperation;
class Object;
class Transform;

enum SceneLoadState : int32_t
{
    kSceneUnloaded = 0,
    kSceneLoading = 1,
    kSceneLoaded = 2,
    kSceneUnloading = 3,
};

enum SceneLoadMode : int32_t
{
    kSceneLoadSingle = 0,
    kSceneLoadAdditive = 1,
    kSceneLoadFirstScene = 2,
};

class LoadedScene
{
public:
    // The scene's own level managers (ManagerTable entries 20 to 23).
    static constexpr int kFirstLevelManager = 20;
    static constexpr int kLevelManagerCount = 4;

    LoadedScene(MemLabelId objectLabel, const char* path, const char* sharedAssetsPath, int32_t buildIndex, SceneLoadState state);
    LoadedScene(const LoadedScene&) = delete;
    LoadedScene& operator=(const LoadedScene&) = delete;

    void Retain();
    // The last release destroys the record.
    void Release();
    int32_t GetReferenceCount() const;

    int32_t GetHandle() const { return m_Handle; }
    MemLabelId GetObjectLabel() const { return m_ObjectLabel; }
    const core::string& GetPath() const { return m_Path; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    SceneLoadState GetLoadState() const { return m_LoadState; }
    void SetLoadState(SceneLoadState state) { m_LoadState = state; }

    // Links a transform that is in no scene at the end of this scene's roots.
    void AddRootTransform(Transform& transform);
    size_t GetRootCount() const { return m_Roots.size_slow(); }
    List<Transform>& GetRoots() { return m_Roots; }
    // Root transforms in list order.
    void GetRootTransforms(dynamic_array<Transform*>& out) const;

    InstanceID GetLevelManagerID(int managerIndex) const { return m_LevelManagers[managerIndex - kFirstLevelManager]; }
    void SetLevelManagerID(int managerIndex, InstanceID id) { m_LevelManagers[managerIndex - kFirstLevelManager] = id; }
    // The level manager's object, loaded on demand; null when none.
    Object* GetLevelManager(int managerIndex) const;
    // Makes each level manager that exists the global one of its index.
    void InstallLevelManagers() const;
    // Destroys the level managers and clears them.
    void DestroyLevelManagers();

    // Objects of the scene outside its hierarchy (filled by the load).
    dynamic_array<InstanceID>& GetOwnedObjects() { return m_OwnedObjects; }

    // The physics scenes made for this scene: 0 when none was made, -1 once destroyed.
    int32_t GetPhysicsSceneHandle() const { return m_PhysicsSceneHandle; }
    int32_t GetPhysicsScene2DHandle() const { return m_PhysicsScene2DHandle; }
    // Asks the physics modules present for the scenes the flags name.
    void CreatePhysicsScenes(int32_t physicsFlags);

    // Only Release destroys a scene.
    ~LoadedScene();

private:

    MemLabelId m_ObjectLabel;
    int32_t m_ReferenceCount;
    int32_t m_Handle;
    core::string m_Path;
    core::string m_Name;
    core::string m_SharedAssetsPath;
    int32_t m_BuildIndex;
    SceneLoadState m_LoadState;
    InstanceID m_LevelManagers[kLevelManagerCount];
    List<Transform> m_Roots;
    int32_t m_PhysicsSceneHandle;
    int32_t m_PhysicsScene2DHandle;
    dynamic_array<InstanceID> m_OwnedObjects;
};

// Physics scenes a scene asks for.
enum ScenePhysicsFlags : int32_t
{
    kScenePhysics2D = 1 << 0,
    kScenePhysics3D = 1 << 1,
};

struct SceneLoadParameters
{
    SceneLoadMode mode = kSceneLoadSingle;
    int32_t physicsFlags = 0;
    bool mustCompleteNextFrame = false;
};

// A script's load request: its load mode (1 additive, anything else single) and its local physics
// mode (the ScenePhysicsFlags).
struct LoadSceneRequest
{
    int32_t loadSceneMode = 0;
    int32_t localPhysicsMode = 0;
};

class RuntimeSceneManager
{
public:
    RuntimeSceneManager();
    virtual ~RuntimeSceneManager();
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    // Lookup.
    virtual LoadedScene* GetSceneByHandle(int32_t handle);
    // The active scene, else the scene being activated, else null.
    LoadedScene* GetActiveScene() const;
    // ASCII case is ignored; a text with '/' is matched against the scene path, with or without
    // its extension.
    LoadedScene* FindSceneByName(core::string_ref name) const;
    void GetLoadedScenes(dynamic_array<LoadedScene*>& out) const;
    size_t GetSceneCount() const { return m_Scenes.size(); }
    LoadedScene* GetSceneAt(size_t index) const { return index < m_Scenes.size() ? m_Scenes[index] : nullptr; }
    LoadedScene& GetDontDestroyOnLoadScene() { return *m_DontDestroyOnLoadScene; }
    size_t GetLoadingSceneCount() const { return m_LoadingScenes.size(); }

    // Loading. Resolves a scene of a loaded asset bundle or of the build settings by name
    // (buildIndex -1), or of the build settings by index, and starts its load. The caller owns one
    // reference of the result; null after logging why the scene cannot be loaded.
    LoadSceneOperation* LoadSceneAsync(core::string_ref sceneName, int32_t buildIndex, const LoadSceneRequest& request, bool mustCompleteNextFrame);
    // Loads the scene's files (level file, shared-assets file; either may be empty).
    LoadSceneOperation* StartSceneLoad(const char* scenePath, const char* levelFile, const char* sharedAssetsFile, int32_t buildIndex,
                                       const SceneLoadParameters& parameters, LoadedScene** outScene);
    // Starts the load and completes every queued operation before returning.
    LoadedScene* LoadSceneSync(const char* scenePath, const char* levelFile, const char* sharedAssetsFile, int32_t buildIndex,
                               const SceneLoadParameters& parameters);
    // Scene path, level file and shared-assets file of a request; false when nothing matches.
    bool ResolveScene(core::string_ref sceneName, int32_t buildIndex, core::string& scenePath, core::string& levelFile,
                      core::string& sharedAssetsFile, int32_t& resolvedBuildIndex) const;

    // Activation steps of a load.
    void BeginSceneIntegration(LoadedScene& scene);
    void FinishSceneLoad(LoadedScene& scene, SceneLoadMode mode);
    void SetupLevelManagers(LoadedScene& scene, const AwakeAfterLoadQueue& queue);

    // Creation and activation.
    LoadedScene* CreateScene(int32_t physicsFlags);
    LoadedScene* CreateInitialScene();
    bool SetActiveScene(LoadedScene* scene);

    // Objects and scenes.
    bool DontDestroyOnLoad(Object* object);
    virtual void MergeScenes(LoadedScene* source, LoadedScene* destination);
    bool UnloadScene(LoadedScene* scene, bool destroyOwnedObjects);
    void DropUnloadingScenes();
    void ReleaseLoadingScenes();

private:
    bool CanUnloadScene(LoadedScene& scene) const;
    void CleanupScene(LoadedScene& scene, bool destroyOwnedObjects);
    void RemoveFromScenes(LoadedScene& scene);
    static void MarkLevelManagers(GarbageCollectorMarker& marker);

    dynamic_array<LoadedScene*> m_Scenes;
    dynamic_array<LoadedScene*> m_LoadingScenes;
    LoadedScene* m_ActiveScene = nullptr;
    dynamic_array<LoadedScene*> m_IntegratingScenes;
    LoadedScene* m_DontDestroyOnLoadScene;
};

// Created on first use; the engine shutdown (and tests) clean it up.
RuntimeSceneManager& GetSceneManager();
RuntimeSceneManager* GetSceneManagerPtr();
void CleanupSceneManager();

// The scene change of a game object: an active game object is deactivated and activated again
// when the physics scenes of the two scenes differ, so its components move to the new ones.
void ChangeGameObjectScene(GameObject& gameObject, LoadedScene* newScene, LoadedScene* previousScene);

// The keep-on-unload mark of an object (hide flag 4): game objects carrying it survive
// UnloadLoadedScenes.
bool HasKeepOnUnloadMark(const Object& object);
void SetKeepOnUnloadMark(Object& object, bool mark);

// Marks every loaded scene unloading, destroys every game object that is neither persistent nor
// marked keep-on-unload, root game objects first, then drops the unloaded scenes.
void UnloadLoadedScenes();
