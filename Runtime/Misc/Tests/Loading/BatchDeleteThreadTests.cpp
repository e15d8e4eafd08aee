#include "Runtime/Misc/BatchDeleteThread.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Misc/UnusedAssetCollector.h"
#include "Runtime/SceneManager/Tests/SceneTestSupport.h"

namespace scenetest
{
namespace
{
class BatchDeleteThreadTest : public SceneFixture
{
protected:
    void TearDown() override
    {
        StopBatchDeleteThread();
        SceneFixture::TearDown();
    }
    static std::vector<InstanceID> MakeAssets(int count)
    {
        std::vector<InstanceID> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(Object::CreateByType(SceneAsset::GetTypeStatic(), SceneAsset::GetTypeStatic())->GetInstanceID());
        return ids;
    }
};

TEST_F(BatchDeleteThreadTest, ObjectsLeaveTheRegistryAtOnceAndAreDestroyedOnTheThread)
{
    StartBatchDeleteThread();
    ASSERT_TRUE(IsBatchDeleteThreadRunning());
    std::vector<InstanceID> ids = MakeAssets(600);
    // An ID that resolves to nothing leaves an empty slot.
    ids.push_back(-999998);
    const int destroyedBefore = SceneAsset::GetDestroyedCount();
    DeleteObjectsInBatches(ids.data(), ids.size());
    for (InstanceID id : ids)
        ASSERT_EQ(nullptr, Object::FindRegisteredObject(id));
    StopBatchDeleteThread();
    EXPECT_FALSE(IsBatchDeleteThreadRunning());
    EXPECT_EQ(600, SceneAsset::GetDestroyedCount() - destroyedBefore);
}

TEST_F(BatchDeleteThreadTest, WithoutTheThreadDeletionRunsOnTheCaller)
{
    std::vector<InstanceID> ids = MakeAssets(300);
    const int destroyedBefore = SceneAsset::GetDestroyedCount();
    DeleteObjectsInBatches(ids.data(), ids.size());
    EXPECT_EQ(300, SceneAsset::GetDestroyedCount() - destroyedBefore);
}

TEST_F(BatchDeleteThreadTest, TheCollectorHandsItsBatchesToTheThread)
{
    StartBatchDeleteThread();
    std::vector<InstanceID> ids = MakeAssets(600);
    const int destroyedBefore = SceneAsset::GetDestroyedCount();
    UnloadUnusedAssetsImmediate(false, false);
    for (InstanceID id : ids)
        ASSERT_EQ(nullptr, Object::FindRegisteredObject(id));
    StopBatchDeleteThread();
    EXPECT_EQ(600, SceneAsset::GetDestroyedCount() - destroyedBefore);
}
} // namespace
} // namespace scenetest
