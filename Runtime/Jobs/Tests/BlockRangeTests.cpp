#include "Runtime/Jobs/BlockRange.h"

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

#include <gtest/gtest.h>

namespace
{
struct MainQueue
{
    explicit MainQueue(int workers) { CreateMainJobQueue("Job", "Worker", workers); }
    ~MainQueue() { DestroyMainJobQueue(); }
};
}

TEST(BlockRangeTests, BlockCountFollowsWorkersItemsAndTheCap)
{
    struct Case
    {
        int workers;
        int32_t count;
        int32_t minimum;
        int32_t blocks;
        int32_t workerBlocks;
    };
    const Case cases[] = {
        {3, 100, 1, 8, 3}, {3, 5, 1, 5, 3}, {3, 100, 64, 2, 2}, {3, 0, 1, 0, 1}, {3, 100, 0, 0, 1},
        {3, 2, 1, 2, 2},   {7, 1000, 1, 16, 7}, {7, 1, 1, 1, 1},  {1, 100, 1, 4, 1}, {20, 1000, 1, 16, 16},
        {3, 2147483647, 2, 8, 3}, {3, -5, 1, 0, 1}, {3, 100, -4, 0, 1},
    };
    for (const Case& c : cases)
    {
        MainQueue queue(c.workers);
        EXPECT_EQ(GetBlockCount(c.count, c.minimum), c.blocks) << c.workers << " " << c.count << " " << c.minimum;
        EXPECT_EQ(GetWorkerBlockCount(c.count, c.minimum), c.workerBlocks) << c.workers << " " << c.count << " " << c.minimum;
    }
}

TEST(BlockRangeTests, WithoutWorkersEverythingIsOneBlock)
{
    ASSERT_EQ(GetJobQueueThreadCount(), 0u);
    EXPECT_EQ(GetBlockCount(100, 1), 1);
    EXPECT_EQ(GetBlockCount(0, 1), 1);
    EXPECT_EQ(GetWorkerBlockCount(100, 1), 1);
    BlockRange ranges[kMaxBlockRanges];
    ASSERT_EQ(ConfigureBlockRanges(ranges, 50, 1), 1);
    EXPECT_EQ(ranges[0].startIndex, 0u);
    EXPECT_EQ(ranges[0].rangeSize, 50u);
}

TEST(BlockRangeTests, RangesSplitEvenlyWithTheRemainderLast)
{
    MainQueue queue(3);
    BlockRange ranges[kMaxBlockRanges];
    ASSERT_EQ(ConfigureBlockRanges(ranges, 100, 1), 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(ranges[i].startIndex, static_cast<uint64_t>(13 * i));
        EXPECT_EQ(ranges[i].rangeSize, i < 7 ? 13u : 9u);
        EXPECT_EQ(ranges[i].blockCount, 8u);
    }
    EXPECT_EQ(ConfigureBlockRanges(ranges, 0, 1), 0);
    EXPECT_EQ(ConfigureBlockRanges(ranges, -3, 1), 0);

    // The largest count splits without overflow and covers every index.
    int32_t n = ConfigureBlockRanges(ranges, 2147483647, 1);
    ASSERT_EQ(n, 8);
    EXPECT_EQ(ranges[n - 1].startIndex + ranges[n - 1].rangeSize, 2147483647u);
}

TEST(BlockRangeTests, FewerRangesThanBlocksWhenSizesRoundUp)
{
    MainQueue queue(7);
    BlockRange ranges[kMaxBlockRanges];
    ASSERT_EQ(ConfigureBlockRanges(ranges, 17, 1), 9);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(ranges[i].rangeSize, i < 8 ? 2u : 1u);
        EXPECT_EQ(ranges[i].blockCount, 9u);
    }
}

TEST(BlockRangeTests, CompactionMovesTrailingElementsIntoHoles)
{
    // Four ranges of 4; each pass kept only some of its elements.
    BlockRange ranges[4] = {{0, 2, 4}, {4, 4, 4}, {8, 1, 4}, {12, 0, 4}};
    EXPECT_EQ(GetBlockRangesEnd(ranges, 4), 9);
    EXPECT_EQ(PopLastBlockRangeElement(ranges, 4, 0), 8);
    EXPECT_EQ(ranges[2].rangeSize, 0u);
    EXPECT_EQ(PopLastBlockRangeElement(ranges, 4, 0), 7);
    EXPECT_EQ(ranges[1].rangeSize, 3u);
    EXPECT_EQ(GetBlockRangesEnd(ranges, 4), 7);

    BlockRange empty[3] = {{0, 5, 3}, {5, 0, 3}, {10, 0, 3}};
    EXPECT_EQ(PopLastBlockRangeElement(empty, 3, 0), -1);
    EXPECT_EQ(empty[0].rangeSize, 5u);
    EXPECT_EQ(PopLastBlockRangeElement(empty, 3, 2), -1);
    EXPECT_EQ(GetBlockRangesEnd(empty, 3), 5);
    empty[0].rangeSize = 0;
    EXPECT_EQ(GetBlockRangesEnd(empty, 3), 0);
}

TEST(BlockRangeTests, RangeBatcherFillsBatchesAcrossTasks)
{
    RangeBatcher batcher;
    batcher.SetBatchCapacity(10);
    dynamic_array<BlockRange> ranges;
    dynamic_array<uint32_t> taskIds;

    std::pair<uint64_t, uint64_t> first = batcher.AddTask(7, ranges, taskIds);
    EXPECT_EQ(first, std::make_pair(uint64_t(0), uint64_t(1)));
    std::pair<uint64_t, uint64_t> second = batcher.AddTask(25, ranges, taskIds);
    EXPECT_EQ(second, std::make_pair(uint64_t(1), uint64_t(4)));
    std::pair<uint64_t, uint64_t> third = batcher.AddTask(0, ranges, taskIds);
    EXPECT_EQ(third.second, 0u);

    struct Expected
    {
        uint64_t start;
        uint64_t size;
        uint32_t task;
    };
    // Batch 0: 7 of task 0 and 3 of task 1; batches 1 and 2: 10 each; batch 3: the last 2.
    const Expected expected[] = {{0, 7, 0}, {0, 3, 1}, {3, 10, 1}, {13, 10, 1}, {23, 2, 1}};
    ASSERT_EQ(ranges.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(ranges[i].startIndex, expected[i].start) << i;
        EXPECT_EQ(ranges[i].rangeSize, expected[i].size) << i;
        EXPECT_EQ(taskIds[i], expected[i].task) << i;
    }
    const dynamic_array<RangeBatcher::Batch>& batches = batcher.GetBatches();
    ASSERT_EQ(batches.size(), 4u);
    const uint64_t firstRanges[] = {0, 2, 3, 4};
    const uint64_t rangeCounts[] = {2, 1, 1, 1};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(batches[i].firstRange, firstRanges[i]) << i;
        EXPECT_EQ(batches[i].rangeCount, rangeCounts[i]) << i;
    }
    EXPECT_EQ(batcher.GetTaskCount(), 3u);
}
