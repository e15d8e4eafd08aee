#include "Runtime/SceneManager/SceneManager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/Tests/SceneTestSupport.h"

namespace scenetest
{
namespace
{
class SceneManagerTest : public SceneFixture
{
protected:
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
    LoadedScene* second = manager.CreateScene();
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

    LoadedScene* source = manager.CreateScene();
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
        EXPECT_EQ(nullptr, GetSceneManager().LoadSceneAsync(c.name, c.index, false, false));
        ASSERT_EQ(1u, log.messages.size());
        EXPECT_EQ(c.message, log.messages[0]);
    }
    EXPECT_EQ(0u, GetSceneManager().GetSceneCount());
}
} // namespace
} // namespace scenetest
