#include "Runtime/PreloadManager/IntegrationQueue.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
struct UploadRecord
{
    void* handle;
    int32_t fence;
    int32_t instanceID;
};

TEST(IntegrationQueue, ElementsLeaveInOrderAcrossGrowingBlocks)
{
    IntegrationQueue<int32_t> queue(kMemTest);
    EXPECT_TRUE(queue.IsEmpty());
    const int32_t kCount = 1024 + 2048 + 10;
    for (int32_t i = 0; i < kCount; ++i)
        queue.Push(i);
    EXPECT_EQ(queue.GetTotalCapacity(), 1024u + 2048u + 4096u);
    EXPECT_EQ(queue.GetBlockCount(), 3u);

    for (int32_t i = 0; i < kCount; ++i)
    {
        int32_t value = -1;
        ASSERT_TRUE(queue.TryPop(value));
        ASSERT_EQ(value, i);
    }
    EXPECT_TRUE(queue.IsEmpty());
    // Consumed blocks are gone once a newer one exists; the newest stays.
    EXPECT_EQ(queue.GetBlockCount(), 1u);
}

TEST(IntegrationQueue, PeekLeavesTheElementUntilPopped)
{
    IntegrationQueue<UploadRecord> queue(kMemTest);
    int token = 0;
    queue.Push(UploadRecord{&token, 7, 42});
    queue.Push(UploadRecord{nullptr, 0, 44});
    UploadRecord* front = queue.Peek();
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->instanceID, 42);
    EXPECT_EQ(queue.Peek()->instanceID, 42);
    queue.Pop();
    EXPECT_EQ(queue.Peek()->instanceID, 44);
    queue.Pop();
    EXPECT_EQ(queue.Peek(), nullptr);
}

TEST(IntegrationQueue, SlotsFreedByTheConsumerAreReusedBeforeGrowing)
{
    IntegrationQueue<int32_t> queue(kMemTest);
    for (int round = 0; round < 5; ++round)
    {
        for (int32_t i = 0; i < 1000; ++i)
            queue.Push(round * 1000 + i);
        for (int32_t i = 0; i < 1000; ++i)
        {
            int32_t value;
            ASSERT_TRUE(queue.TryPop(value));
            ASSERT_EQ(value, round * 1000 + i);
        }
    }
    EXPECT_EQ(queue.GetTotalCapacity(), 1024u);
}

TEST(IntegrationQueue, OneProducerAndOneConsumerSeeEveryElementInOrder)
{
    IntegrationQueue<int32_t> queue(kMemTest);
    const int32_t kCount = 200000;
    std::thread producer([&queue] {
        for (int32_t i = 0; i < kCount; ++i)
            queue.Push(i);
    });
    int32_t expected = 0;
    while (expected < kCount)
    {
        int32_t value;
        if (!queue.TryPop(value))
        {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(value, expected);
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(queue.IsEmpty());
}
} // namespace
