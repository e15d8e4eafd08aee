#include "Runtime/PreloadManager/LoadSceneOperation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/IEnlighten.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/Tests/SceneTestSupport.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace scenetest
{
namespace
{
std::vector<std::string> s_ModuleEvents;

class RecordingAudio : public IAudio
{
public:
    void SetPause(bool) override {}
    void OnApplicationQuit() override {}
    void OnSingleSceneChange() override { s_ModuleEvents.push_back("audio scene change"); }
};

class RecordingGI : public IEnlighten
{
public:
    void SetSceneLoadPending() override { s_ModuleEvents.push_back("gi load pending"); }
};

class LoadSceneOperationTest : public SceneFixture
{
protected:
    void TearDown() override
    {
        SetIAudio(nullptr);
        SetIEnlighten(nullptr);
        SceneFixture::TearDown();
    }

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
TEST_F(LoadSceneOperationTest, SingleLoadKeepsWhatTheKeptRootsReachAndLeavesNoMarkBehind)
{
    RecordingAudio audio;
    RecordingGI gi;
    SetIAudio(&audio);
    SetIEnlighten(&gi);
    std::string level, shared;
    WriteScene("", level, shared);
    RuntimeSceneManager& manager = GetSceneManager();
    manager.CreateInitialScene();
    GameObject& kept = Make("Kept");
    GameObject& keptChild = Make("KeptChild", &kept);
    GameObject& marked = Make("MarkedBefore");
    SetKeepOnUnloadMark(marked, true);
    Make("Old");
    ASSERT_TRUE(manager.DontDestroyOnLoad(&kept));

    s_ModuleEvents.clear();
    LoadSceneOperation* additive = Start(level, shared, kSceneLoadAdditive);
    GetPreloadManager().WaitForAllOperations();
    EXPECT_EQ(std::vector<std::string>{"gi load pending"}, s_ModuleEvents) << "an additive load is no scene change";
    additive->Release();

    s_ModuleEvents.clear();
    LoadSceneOperation* single = Start(level, shared, kSceneLoadSingle);
    GetPreloadManager().WaitForAllOperations();
    EXPECT_EQ((std::vector<std::string>{"gi load pending", "audio scene change"}), s_ModuleEvents);
    single->Release();

    EXPECT_TRUE(FindGameObjects("Old").empty());
    ASSERT_EQ(1u, FindGameObjects("Kept").size());
    ASSERT_EQ(1u, FindGameObjects("KeptChild").size());
    EXPECT_FALSE(HasKeepOnUnloadMark(kept));
    EXPECT_FALSE(HasKeepOnUnloadMark(keptChild));
    EXPECT_FALSE(HasKeepOnUnloadMark(TransformOf(kept)));
    // An object marked before survives and keeps its mark.
    ASSERT_EQ(1u, FindGameObjects("MarkedBefore").size());
    EXPECT_TRUE(HasKeepOnUnloadMark(marked));
    EXPECT_EQ(1u, FindGameObjects("Root").size());
}
} // namespace
} // namespace scenetest
