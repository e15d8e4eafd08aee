#include "Runtime/SceneManager/SceneManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Modules/AssetBundle/IAssetBundle.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/Tests/SceneTestSupport.h"

namespace scenetest
{
namespace
{
std::vector<std::string> s_PhysicsEvents;

// Physics modules that hand out handles from 10 up and report the scenes made and destroyed.
class RecordingPhysics : public IPhysics
{
public:
    int32_t CreatePhysicsScene() override
    {
        s_PhysicsEvents.push_back("3d create");
        return m_Next++;
    }
    int32_t GetDefaultPhysicsSceneHandle() override { return m_Default; }
    void DestroyPhysicsScene(int32_t handle) override { s_PhysicsEvents.push_back("3d destroy " + std::to_string(handle)); }
    int32_t m_Next = 10;
    int32_t m_Default = 1;
};

class RecordingPhysics2D : public IPhysics2D
{
public:
    int32_t CreatePhysicsScene(int32_t flags) override
    {
        s_PhysicsEvents.push_back("2d create " + std::to_string(flags));
        return m_Next++;
    }
    int32_t GetDefaultPhysicsSceneHandle() override { return 1; }
    void DestroyPhysicsScene(int32_t handle) override { s_PhysicsEvents.push_back("2d destroy " + std::to_string(handle)); }
    int32_t m_Next = 20;
};

// A bundle module that holds one scene, "Bundled".
class OneSceneBundle : public IAssetBundle
{
public:
    const char* GetArchivePrefix() override { return "archive:/"; }
    bool GetScenePaths(const char* sceneName, core::string& scenePath, core::string& sceneFilePath, core::string& sharedAssetsPath) override
    {
        if (std::string(sceneName) != "Bundled")
            return false;
        scenePath = "Assets/Bundled.scene";
        sceneFilePath = "archive:/bundle/level";
        sharedAssetsPath = "archive:/bundle/shared.sharedAssets";
        return true;
    }
    void CollectPreloadDataFor(const dynamic_array<core::string>&, dynamic_array<InstanceID>&, bool) override {}
    void GetLoadingInstanceIDs(dynamic_array<InstanceID>&) override {}
    bool IsAssetBundleType(const TypeRecord*) override { return false; }
    bool GetPreloadDataForPath(Object*, const char*, dynamic_array<InstanceID>&) override { return false; }
};

class SceneManagerTest : public SceneFixture
{
protected:
    void TearDown() override
    {
        // The scenes go (and destroy their physics scenes) while the doubles still exist.
        CleanupSceneManager();
        SetIPhysics(nullptr);
        SetIPhysics2D(nullptr);
        SetIAssetBundle(nullptr);
        SceneFixture::TearDown();
    }

    // Members: they must outlive the scenes, which go in TearDown.
    RecordingPhysics m_Physics;
    RecordingPhysics2D m_Physics2D;
    OneSceneBundle m_Bundle;

    LoadedScene* Load(const std::string& level, const std::string& shared, SceneLoadMode mode, const char* path = "Assets/Main.scene")
    {
        SceneLoadParameters parameters;
        parameters.mode = mode;
        return GetSceneManager().LoadSceneSync(path, level.c_str(), shared.c_str(), 0, parameters);
    }
};

TEST_F(SceneManagerTest, SingleLoadReadsTheSceneLinksItsRootsAndActivatesIt)
{
    std::string level, shared;
    WriteScene("", level, shared);
    RuntimeSceneManager& manager = GetSceneManager();
    LoadedScene* initial = manager.CreateInitialScene();
    const int32_t initialHandle = initial->GetHandle();
    GameObject& old = Make("Old");
    EXPECT_EQ(initialHandle, old.GetSceneHandle());

    LoadedScene* scene = Load(level, shared, kSceneLoadSingle);
    ASSERT_NE(nullptr, scene);
    EXPECT_EQ(kSceneLoaded, scene->GetLoadState());
    EXPECT_EQ(1u, manager.GetSceneCount());
    EXPECT_EQ(scene, manager.GetActiveScene());
    EXPECT_EQ(nullptr, manager.GetSceneByHandle(initialHandle));
    EXPECT_TRUE(FindGameObjects("Old").empty());
    EXPECT_EQ("Main", std::string(scene->GetName().c_str()));

    std::vector<GameObject*> roots = FindGameObjects("Root");
    ASSERT_EQ(1u, roots.size());
    GameObject& root = *roots[0];
    EXPECT_FALSE(root.IsPersistent());
    EXPECT_TRUE(root.IsActive());
    EXPECT_EQ(scene->GetHandle(), root.GetSceneHandle());
    EXPECT_EQ(1u, scene->GetRootCount());
    ASSERT_EQ(1u, TransformOf(root).GetChildrenInternal().size());
    Transform* child = TransformOf(root).GetChildrenInternal()[0];
    ASSERT_NE(nullptr, child->GetGameObjectPtr());
    EXPECT_EQ(std::string("Child"), child->GetGameObjectPtr()->GetName());
    EXPECT_EQ(scene->GetHandle(), child->GetGameObjectPtr()->GetSceneHandle());

    // The component's reference into the shared-assets file resolves to the loaded asset.
    LinkComponent* link = nullptr;
    for (uint32_t i = 0; i < root.GetComponentCount(); ++i)
        if (root.GetComponentAtIndex(i)->Is<LinkComponent>())
            link = static_cast<LinkComponent*>(root.GetComponentAtIndex(i));
    ASSERT_NE(nullptr, link);
    Object* target = link->m_Target.Get();
    ASSERT_NE(nullptr, target);
    ASSERT_TRUE(target->Is<SceneAsset>());
    EXPECT_EQ(7, static_cast<SceneAsset*>(target)->m_Value);
    EXPECT_TRUE(target->IsPersistent());

    // Assets are finished before activation, the scene's objects awake together in class order.
    std::vector<std::string>& trace = Trace();
    auto asset = std::find(trace.begin(), trace.end(), "awake Asset 3");
    auto component = std::find(trace.begin(), trace.end(), "awake Root/Link 3");
    ASSERT_NE(trace.end(), asset);
    ASSERT_NE(trace.end(), component);
    EXPECT_LT(asset, component);
    EXPECT_EQ(1, std::count(trace.begin(), trace.end(), "awake Root/Link 3"));
    EXPECT_EQ(1, std::count(trace.begin(), trace.end(), "level loaded Root 0"));
}

TEST_F(SceneManagerTest, AdditiveLoadJoinsTheLoadedScenesWithoutReplacingTheActiveOne)
{
    std::string level, shared;
    WriteScene("", level, shared);
    RuntimeSceneManager& manager = GetSceneManager();
    LoadedScene* first = Load(level, shared, kSceneLoadSingle);
    Trace().clear();
    LoadedScene* second = Load(level, shared, kSceneLoadAdditive, "Assets/Extra.scene");
    ASSERT_TRUE(first != nullptr && second != nullptr);
    for (const std::string& line : Trace())
        EXPECT_EQ(std::string::npos, line.find("level loaded")) << "additive loads send no level message";
    EXPECT_EQ(2u, manager.GetSceneCount());
    EXPECT_EQ(first, manager.GetActiveScene());
    EXPECT_EQ(second, manager.FindSceneByName("EXTRA"));
    EXPECT_EQ(second, manager.FindSceneByName("Assets/Extra"));
    std::vector<GameObject*> roots = FindGameObjects("Root");
    ASSERT_EQ(2u, roots.size());
    EXPECT_NE(roots[0]->GetSceneHandle(), roots[1]->GetSceneHandle());
    EXPECT_EQ(1u, second->GetRootCount());

    // A single load then replaces both.
    GameObject& kept = Make("Kept");
    Make("KeptChild", &kept);
    EXPECT_TRUE(manager.DontDestroyOnLoad(&kept));
    EXPECT_TRUE(manager.DontDestroyOnLoad(&kept));
    LoadedScene* third = Load(level, shared, kSceneLoadSingle, "Assets/Third.scene");
    ASSERT_NE(nullptr, third);
    EXPECT_EQ(1u, manager.GetSceneCount());
    EXPECT_EQ(third, manager.GetActiveScene());
    EXPECT_EQ(1u, FindGameObjects("Root").size());
    ASSERT_EQ(1u, FindGameObjects("Kept").size());
    EXPECT_EQ(1u, FindGameObjects("KeptChild").size()) << "what the kept roots reach survives";
    EXPECT_EQ(manager.GetDontDestroyOnLoadScene().GetHandle(), kept.GetSceneHandle());
    EXPECT_EQ(&manager.GetDontDestroyOnLoadScene(), manager.GetSceneByHandle(kept.GetSceneHandle()));
}

TEST_F(SceneManagerTest, UnloadingASceneWhoseRootsCannotBeDestroyedEnds)
{
    RuntimeSceneManager& manager = GetSceneManager();
    LoadedScene* first = manager.CreateInitialScene();
    LoadedScene* second = manager.CreateScene(0);
    ASSERT_TRUE(manager.SetActiveScene(second));
    GameObject& stubborn = Make("Stubborn");
    EXPECT_EQ(second->GetHandle(), stubborn.GetSceneHandle());
    const int32_t handle = second->GetHandle();

    LogRecorder log;
    uint32_t previous = SetCallRestrictionFlags(1);
    EXPECT_TRUE(manager.UnloadScene(second, false));
    SetCallRestrictionFlags(previous);
    EXPECT_EQ(nullptr, manager.GetSceneByHandle(handle));
    EXPECT_EQ(first, manager.GetActiveScene());
    ASSERT_EQ(1u, FindGameObjects("Stubborn").size());
    EXPECT_EQ(nullptr, TransformOf(stubborn).GetScene());
    EXPECT_FALSE(log.messages.empty());
}

TEST_F(SceneManagerTest, TheLastLoadedSceneCannotBeUnloaded)
{
    RuntimeSceneManager& manager = GetSceneManager();
    LoadedScene* only = manager.CreateInitialScene();
    LogRecorder log;
    EXPECT_FALSE(manager.UnloadScene(only, true));
    ASSERT_EQ(1u, log.messages.size());
    EXPECT_EQ("Unloading the last loaded scene (build index: -1), is not supported. Please use "
              "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
              log.messages[0]);
    EXPECT_EQ(1u, manager.GetSceneCount());
}

TEST_F(SceneManagerTest, RootsFollowParentingAndMergesKeepTheirOrder)
{
    RuntimeSceneManager& manager = GetSceneManager();
    LoadedScene* destination = manager.CreateInitialScene();
    GameObject& a = Make("A");
    GameObject& b = Make("B");
    EXPECT_EQ(2u, destination->GetRootCount());
    ASSERT_TRUE(TransformOf(b).SetParent(&TransformOf(a)));
    EXPECT_EQ(1u, destination->GetRootCount());
    {
        LogRecorder log;
        EXPECT_FALSE(manager.DontDestroyOnLoad(&b));
        EXPECT_FALSE(manager.DontDestroyOnLoad(nullptr)) << "neither a game object nor a component: no message";
        ASSERT_EQ(1u, log.messages.size());
        EXPECT_EQ("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.", log.messages[0]);
    }
    ASSERT_TRUE(TransformOf(b).SetParent(nullptr));
    EXPECT_EQ(2u, destination->GetRootCount());

    LoadedScene* source = manager.CreateScene(0);
    GameObject& c = Make("C");
    TransformOf(c).DetachFromSceneRoots();
    source->AddRootTransform(TransformOf(c));
    const int32_t sourceHandle = source->GetHandle();
    manager.MergeScenes(source, destination);
    EXPECT_EQ(nullptr, manager.GetSceneByHandle(sourceHandle));
    dynamic_array<Transform*> roots;
    destination->GetRootTransforms(roots);
    ASSERT_EQ(3u, roots.size());
    EXPECT_EQ(&TransformOf(a), roots[0]);
    EXPECT_EQ(&TransformOf(b), roots[1]);
    EXPECT_EQ(&TransformOf(c), roots[2]);
    EXPECT_EQ(destination->GetHandle(), c.GetSceneHandle());
}

TEST_F(SceneManagerTest, RequestsOutsideTheBuildSettingsAreRefusedWithTheirMessage)
{
    struct Case
    {
        const char* name;
        int32_t index;
        const char* message;
    };
    const Case cases[] = {
        {"", 5,
         "Scene with build index: 5 couldn't be loaded because it has not been added to the build settings.\nTo add a scene to the build "
         "settings use the menu File->Build Settings..."},
        {"Menu", -1,
         "Scene 'Menu' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not been loaded.\nTo add "
         "a scene to the build settings use the menu File->Build Settings..."},
        {"", -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        EXPECT_EQ(nullptr, GetSceneManager().LoadSceneAsync(c.name, c.index, LoadSceneRequest{}, false));
        ASSERT_EQ(1u, log.messages.size());
        EXPECT_EQ(c.message, log.messages[0]);
    }
    EXPECT_EQ(0u, GetSceneManager().GetSceneCount());
}
TEST_F(SceneManagerTest, PhysicsScenesFollowTheFlagsAndGoWithTheirScene)
{
    RecordingPhysics& physics = m_Physics;
    SetIPhysics(&m_Physics);
    SetIPhysics2D(&m_Physics2D);
    s_PhysicsEvents.clear();
    RuntimeSceneManager& manager = GetSceneManager();
    LoadedScene* plain = manager.CreateInitialScene();
    EXPECT_EQ(0, plain->GetPhysicsSceneHandle());
    EXPECT_EQ(0, plain->GetPhysicsScene2DHandle());
    LoadedScene* both = manager.CreateScene(kScenePhysics2D | kScenePhysics3D);
    EXPECT_EQ(10, both->GetPhysicsSceneHandle());
    EXPECT_EQ(20, both->GetPhysicsScene2DHandle());
    physics.m_Next = physics.m_Default;
    LoadedScene* onDefault = manager.CreateScene(kScenePhysics3D);
    EXPECT_EQ(0, onDefault->GetPhysicsScene2DHandle());
    EXPECT_EQ((std::vector<std::string>{"2d create 3", "3d create", "3d create"}), s_PhysicsEvents);

    // A loaded scene asks for its physics scenes as it is created.
    std::string level, shared;
    WriteScene("", level, shared);
    s_PhysicsEvents.clear();
    SceneLoadParameters parameters;
    parameters.mode = kSceneLoadAdditive;
    parameters.physicsFlags = kScenePhysics2D;
    LoadedScene* loaded = manager.LoadSceneSync("Assets/Main.scene", level.c_str(), shared.c_str(), 0, parameters);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(21, loaded->GetPhysicsScene2DHandle());
    EXPECT_EQ(std::vector<std::string>{"2d create 1"}, s_PhysicsEvents);

    // The module's default scene is never destroyed; scenes without physics scenes destroy nothing.
    s_PhysicsEvents.clear();
    EXPECT_TRUE(manager.UnloadScene(both, false));
    EXPECT_TRUE(manager.UnloadScene(onDefault, false));
    EXPECT_TRUE(manager.UnloadScene(plain, false));
    EXPECT_EQ((std::vector<std::string>{"3d destroy 10", "2d destroy 20"}), s_PhysicsEvents);
}

TEST_F(SceneManagerTest, GameObjectsChangingPhysicsScenesAreActivatedAgain)
{
    SetIPhysics(&m_Physics);
    RuntimeSceneManager& manager = GetSceneManager();
    LoadedScene* withPhysics = manager.CreateScene(kScenePhysics3D);
    ASSERT_TRUE(manager.SetActiveScene(withPhysics));
    LoadedScene* without = manager.CreateScene(0);

    const struct
    {
        const char* name;
        LoadedScene* from;
        bool active;
        bool reactivated;
    } kCases[] = {
        {"Moved", withPhysics, true, true},
        {"Inactive", withPhysics, false, false},
        {"SamePhysics", without, true, false}, // the kept scene has no physics scene either
    };
    for (const auto& c : kCases)
    {
        GameObject& go = Make(c.name);
        TransformOf(go).DetachFromSceneRoots();
        c.from->AddRootTransform(TransformOf(go));
        LinkComponent& link = *static_cast<LinkComponent*>(Object::CreateByType(LinkComponent::GetTypeStatic(), LinkComponent::GetTypeStatic()));
        go.AddComponentToList(link);
        if (!c.active)
            go.Deactivate(0);
        Trace().clear();
        EXPECT_TRUE(manager.DontDestroyOnLoad(&go)) << c.name;
        const bool reactivated = std::count(Trace().begin(), Trace().end(), "awake " + std::string(c.name) + "/Link 8") == 1;
        EXPECT_EQ(c.reactivated, reactivated) << c.name;
        EXPECT_EQ(c.active, go.IsActive()) << c.name;
    }
}

TEST_F(SceneManagerTest, ABundledSceneCountsOnlyWhileBothItsFilesAreOpenFromTheBundle)
{
    SetIAssetBundle(&m_Bundle);
    std::string level, shared;
    WriteScene("", level, shared);
    core::string scenePath, levelFile, sharedFile;
    int32_t buildIndex = 0;
    RuntimeSceneManager& manager = GetSceneManager();
    {
        LogRecorder log;
        EXPECT_FALSE(manager.ResolveScene("Bundled", -1, scenePath, levelFile, sharedFile, buildIndex));
        EXPECT_EQ(nullptr, manager.LoadSceneAsync("Bundled", -1, LoadSceneRequest{}, false));
        EXPECT_EQ(1u, log.messages.size());
    }
    PersistentManager& persistent = GetPersistentManager();
    ASSERT_TRUE(persistent.LoadFileFromStream("archive:/bundle/level", level.c_str(), 0, 0));
    EXPECT_FALSE(manager.ResolveScene("Bundled", -1, scenePath, levelFile, sharedFile, buildIndex)) << "one file open is not enough";
    ASSERT_TRUE(persistent.LoadFileFromStream("archive:/bundle/shared.sharedAssets", shared.c_str(), 0, 0));
    ASSERT_TRUE(manager.ResolveScene("Bundled", -1, scenePath, levelFile, sharedFile, buildIndex));
    EXPECT_EQ("Assets/Bundled.scene", std::string(scenePath.c_str()));
    EXPECT_EQ("archive:/bundle/level", std::string(levelFile.c_str()));
    EXPECT_EQ("archive:/bundle/shared.sharedAssets", std::string(sharedFile.c_str()));
    EXPECT_EQ(-1, buildIndex);
    EXPECT_FALSE(manager.ResolveScene("Bundled", 0, scenePath, levelFile, sharedFile, buildIndex)) << "bundles answer names only";

    LoadSceneOperation* operation = manager.LoadSceneAsync("Bundled", -1, LoadSceneRequest{kSceneLoadAdditive, 0}, false);
    ASSERT_NE(nullptr, operation);
    GetPreloadManager().WaitForAllOperations();
    LoadedScene* scene = operation->GetScene();
    EXPECT_EQ(kSceneLoaded, scene->GetLoadState());
    EXPECT_EQ(-1, scene->GetBuildIndex());
    EXPECT_EQ("Bundled", std::string(scene->GetName().c_str()));
    EXPECT_EQ(1u, FindGameObjects("Root").size());
    operation->Release();
}
} // namespace
} // namespace scenetest
