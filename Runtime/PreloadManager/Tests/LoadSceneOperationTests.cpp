#include "Runtime/PreloadManager/LoadSceneOperation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/Tests/SceneTestSupport.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace scenetest
{
namespace
{
class LoadSceneOperationTest : public SceneFixture
{
protected:
    LoadSceneOperation* Start(const std::string& level, const std::string& shared, SceneLoadMode mode, LoadedScene** scene = nullptr)
    {
        SceneLoadParameters parameters;
        parameters.mode = mode;
        return GetSceneManager().StartSceneLoad("Assets/Async.scene", level.c_str(), shared.c_str(), 3, parameters, scene);
    }

    // Frames until the operation is done or the frame limit passes; the progress seen each frame.
    std::vector<float> RunFrames(AsyncOperation& operation, int frames)
    {
        std::vector<float> seen;
        for (int i = 0; i < frames && !operation.IsDone(); ++i)
        {
            GetPreloadManager().UpdatePreloading();
            seen.push_back(operation.GetProgress());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return seen;
    }
};

TEST_F(LoadSceneOperationTest, BackgroundLoadReportsProgressAndCompletesWithinFrames)
{
    std::string level, shared;
    WriteScene("", level, shared);
    GetSceneManager().CreateInitialScene();
    LoadedScene* scene = nullptr;
    LoadSceneOperation* operation = Start(level, shared, kSceneLoadAdditive, &scene);
    ASSERT_NE(nullptr, operation);
    // Counted by the scene list at once, still loading.
    EXPECT_EQ(2u, GetSceneManager().GetSceneCount());
    EXPECT_EQ(kSceneLoading, scene->GetLoadState());
    EXPECT_FALSE(operation->IsDone());

    std::vector<float> seen = RunFrames(*operation, 5000);
    ASSERT_TRUE(operation->IsDone());
    for (size_t i = 0; i + 1 < seen.size(); ++i)
    {
        EXPECT_LE(seen[i], 0.9f);
        EXPECT_LE(seen[i], seen[i + 1]);
    }
    EXPECT_EQ(1.0f, operation->GetProgress());
    EXPECT_EQ(kSceneLoaded, scene->GetLoadState());
    EXPECT_EQ(3, scene->GetBuildIndex());
    EXPECT_EQ(1u, FindGameObjects("Root").size());
    EXPECT_FALSE(GetPreloadManager().HasPendingOperations());
    operation->Release();
}

TEST_F(LoadSceneOperationTest, ActivationOffHoldsTheSceneAtNinetyPercentUntilWaitedFor)
{
    std::string level, shared;
    WriteScene("", level, shared);
    GetSceneManager().CreateInitialScene();
    LoadedScene* scene = nullptr;
    LoadSceneOperation* operation = Start(level, shared, kSceneLoadAdditive, &scene);
    operation->SetAllowSceneActivation(false);
    // The thread starts with the first frame that finds work.
    for (int i = 0; i < 5000 && operation->GetState() != PreloadManagerOperation::kPerformed; ++i)
    {
        GetPreloadManager().UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    RunFrames(*operation, 20);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_FLOAT_EQ(0.9f, operation->GetProgress());
    EXPECT_EQ(kSceneLoading, scene->GetLoadState());
    EXPECT_TRUE(FindGameObjects("Root").empty());

    GetPreloadManager().WaitForAllOperations();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(kSceneLoaded, scene->GetLoadState());
    EXPECT_EQ(1u, FindGameObjects("Root").size());
    operation->Release();
}

TEST_F(LoadSceneOperationTest, SingleLoadIsFollowedByACollectionOfUnusedAssets)
{
    std::string level, shared;
    WriteScene("", level, shared);
    SceneAsset* orphan = static_cast<SceneAsset*>(Object::CreateByType(SceneAsset::GetTypeStatic(), SceneAsset::GetTypeStatic()));
    const InstanceID orphanID = orphan->GetInstanceID();
    LoadSceneOperation* operation = Start(level, shared, kSceneLoadSingle);
    EXPECT_TRUE(GetPreloadManager().HasPendingOperations());
    GetPreloadManager().WaitForAllOperations();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(nullptr, Object::FindRegisteredObject(orphanID));
    // The asset the scene's component references stays.
    dynamic_array<Object*> assets;
    Object::FindObjectsOfType(SceneAsset::GetTypeStatic(), assets);
    ASSERT_EQ(1u, assets.size());
    EXPECT_EQ(7, static_cast<SceneAsset*>(assets[0])->m_Value);
    operation->Release();
}

TEST_F(LoadSceneOperationTest, ListLoadIntegratesItsObjectsOnTheMainThread)
{
    std::string level, shared;
    WriteScene("", level, shared);
    LoadOperation* operation = DAVOR_NEW(LoadOperation, kMemFile)(kMemFile);
    operation->GetInstanceIDs().push_back(GetPersistentManager().GetInstanceIDForPath(shared.c_str(), 2));
    GetPreloadManager().AddToQueue(operation);
    GetPreloadManager().WaitForAllOperations();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(1.0f, operation->GetProgress());
    Object* asset = Object::FindRegisteredObject(GetPersistentManager().GetInstanceIDForPath(shared.c_str(), 2));
    ASSERT_NE(nullptr, asset);
    EXPECT_TRUE(asset->IsPersistent());
    EXPECT_EQ(std::vector<std::string>{"awake Asset 3"}, Trace());
    EXPECT_EQ(0u, GetPersistentManager().GetPendingCount());
    operation->Release();
}
} // namespace
} // namespace scenetest
