#include "Runtime/Serialize/PersistentManager.h"

#include <gtest/gtest.h>

#include "Runtime/PreloadManager/IntegrationQueue.h"
#include "Runtime/SceneManager/Tests/SceneTestSupport.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

namespace scenetest
{
namespace
{
class PendingLoadTest : public SceneFixture
{
protected:
    // "shared": PreloadData at 1, "Asset" (value 7) at 2; plus "chain": "A" at 1 referencing "B" at 2.
    void SetUp() override
    {
        SceneFixture::SetUp();
        WriteScene("", m_Level, m_Shared);
        m_Chain = TempPath("chain.assets");
        SceneAsset& b = *static_cast<SceneAsset*>(Object::CreateByType(SceneAsset::GetTypeStatic(), SceneAsset::GetTypeStatic()));
        b.m_Name = "B";
        SceneAsset& a = *static_cast<SceneAsset*>(Object::CreateByType(SceneAsset::GetTypeStatic(), SceneAsset::GetTypeStatic()));
        a.m_Name = "A";
        a.m_Ref = PPtr<Object>(&b);
        FileBuilder chain;
        chain.Add(1, a);
        chain.Add(2, b);
        chain.Save(m_Chain);
        DestroyEverything();
        Trace().clear();
    }
    InstanceID ChainID(int64_t pathID) { return GetPersistentManager().GetInstanceIDForPath(m_Chain.c_str(), pathID); }

    std::string m_Level, m_Shared, m_Chain;
};

TEST_F(PendingLoadTest, LoadsLeaveObjectsAndTheirReferencesPendingUntilIntegrated)
{
    PersistentManager& manager = GetPersistentManager();
    const InstanceID a = ChainID(1), b = ChainID(2);
    dynamic_array<int64_t> first;
    first.push_back(1);
    manager.LoadFileCompletely(m_Chain.c_str(), &first, nullptr, kLoadFileReferencesNow, nullptr);
    EXPECT_EQ(nullptr, Object::FindRegisteredObject(a));
    EXPECT_EQ(2u, manager.GetPendingCount()) << "references produced at once are read by the same load";
    Object* pending = manager.FindPendingObject(b);
    ASSERT_NE(nullptr, pending);
    EXPECT_EQ(pending, PPtr<Object>::Dereference(b));
    EXPECT_TRUE(Trace().empty());

    manager.IntegratePending();
    EXPECT_EQ(0u, manager.GetPendingCount());
    ASSERT_NE(nullptr, Object::FindRegisteredObject(a));
    EXPECT_EQ(pending, Object::FindRegisteredObject(b));
    EXPECT_EQ(b, static_cast<SceneAsset*>(Object::FindRegisteredObject(a))->m_Ref.GetInstanceID());
    EXPECT_EQ((std::vector<std::string>{"awake A 3", "awake B 3"}), Trace());
}

TEST_F(PendingLoadTest, PlainReferencesLoadWhenDereferenced)
{
    PersistentManager& manager = GetPersistentManager();
    const InstanceID a = ChainID(1), b = ChainID(2);
    manager.LoadObjectsByInstanceID(&a, 1, nullptr, true);
    EXPECT_EQ(1u, manager.GetPendingCount());
    manager.IntegratePending();
    SceneAsset* first = static_cast<SceneAsset*>(Object::FindRegisteredObject(a));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(nullptr, Object::FindRegisteredObject(b));
    Object* second = first->m_Ref.Get();
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(second, Object::FindRegisteredObject(b));
    EXPECT_EQ((std::vector<std::string>{"awake A 3", "awake B 3"}), Trace());
}

void CountRead(Object&, void* count)
{
    ++*static_cast<int*>(count);
}

TEST_F(PendingLoadTest, KnownIDsAreSkippedButCountTowardsProgress)
{
    PersistentManager& manager = GetPersistentManager();
    const InstanceID b = ChainID(2);
    ASSERT_NE(nullptr, manager.ReadObject(b));
    Trace().clear();
    const InstanceID ids[] = {b, ChainID(1)};
    float progress = 0.0f;
    int read = 0;
    LoadProgress record;
    record.output = &progress;
    record.scale = 0.9f;
    record.total = 2.0f;
    record.listeners.push_back(LoadProgress::Listener{&CountRead, &read});
    manager.LoadObjectsByInstanceID(ids, 2, &record, false);
    EXPECT_FLOAT_EQ(0.9f, progress);
    EXPECT_EQ(1, read);
    EXPECT_EQ(1u, manager.GetPendingCount());
    manager.IntegratePending();
    EXPECT_EQ(std::vector<std::string>{"awake A 3"}, Trace());
}

TEST_F(PendingLoadTest, ReadingAReadyPendingObjectTakesOnlyThatOne)
{
    PersistentManager& manager = GetPersistentManager();
    const InstanceID ids[] = {ChainID(1), ChainID(2)};
    const InstanceID a = ids[0], b = ids[1];
    manager.LoadObjectsByInstanceID(ids, 2, nullptr, true);
    Object* object = manager.ReadObject(b);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(object, Object::FindRegisteredObject(b));
    EXPECT_EQ(nullptr, Object::FindRegisteredObject(a));
    EXPECT_EQ(std::vector<std::string>{"awake B 3"}, Trace());
    EXPECT_EQ(1u, manager.GetPendingCount());
}

TEST_F(PendingLoadTest, TimeSlicedIntegrationHandsOverPendingObjectsOneByOne)
{
    PersistentManager& manager = GetPersistentManager();
    const InstanceID ids[] = {ChainID(1), ChainID(2)};
    manager.LoadObjectsByInstanceID(ids, 2, nullptr, true);
    IntegrationQueue<InstanceID> queue;
    manager.QueuePendingForIntegration(queue);
    InstanceID id = 0;
    int taken = 0;
    while (queue.TryPop(id))
    {
        ASSERT_TRUE(manager.TryLockIntegration());
        manager.TakePendingAndAwake(id);
        EXPECT_NE(nullptr, Object::FindRegisteredObject(id));
        ++taken;
    }
    EXPECT_EQ(2, taken);
    EXPECT_EQ(0u, manager.GetPendingCount());
}

TEST_F(PendingLoadTest, SceneRangeLoadsGiveArithmeticIDsAndForgetThemAfterwards)
{
    PersistentManager& manager = GetPersistentManager();
    dynamic_array<InstanceID> ids;
    ASSERT_FALSE(manager.LoadFileCompletely(m_Chain.c_str(), nullptr, &ids, kLoadFileSceneRange, nullptr));
    ASSERT_EQ(2u, ids.size());
    EXPECT_EQ(ids[0] + 2, ids[1]);
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    manager.MovePendingToQueue(ids.data(), ids.size(), queue);
    EXPECT_EQ(0u, manager.GetPendingCount());
    queue.RegisterAll();
    queue.AwakeAll();
    for (InstanceID id : ids)
    {
        Object* object = Object::FindRegisteredObject(id);
        ASSERT_NE(nullptr, object);
        EXPECT_FALSE(object->IsPersistent());
        GlobalObjectKey key;
        EXPECT_FALSE(manager.InstanceIDToKey(id, key));
    }
    EXPECT_EQ(ids[1], static_cast<SceneAsset*>(Object::FindRegisteredObject(ids[0]))->m_Ref.GetInstanceID());
    EXPECT_TRUE(manager.LoadFileCompletely("no/such/file", nullptr, nullptr, 0, nullptr));
}

TEST_F(PendingLoadTest, AbortStopsBeforeTheNextObject)
{
    PersistentManager& manager = GetPersistentManager();
    const InstanceID ids[] = {ChainID(1), ChainID(2)};
    manager.SetAbortLoading(true);
    manager.LoadObjectsByInstanceID(ids, 2, nullptr, true);
    EXPECT_EQ(0u, manager.GetPendingCount());
    manager.SetAbortLoading(false);
    manager.LoadObjectsByInstanceID(ids, 2, nullptr, true);
    EXPECT_EQ(2u, manager.GetPendingCount());
}
} // namespace
} // namespace scenetest
