#include "Runtime/Jobs/BlockRange.h"

#include "Runtime/Jobs/Jobs.h"

namespace
{
int32_t DesiredBlockCount(int32_t count, int32_t minIndicesPerJob, int32_t workers)
{
    // Wide arithmetic: counts near the 32-bit limit must not overflow on the way.
    int64_t desired = minIndicesPerJob != 0 ? (int64_t(count) + minIndicesPerJob - 1) / minIndicesPerJob : 0;
    int64_t cap = 2 * int64_t(workers) + 2;
    int64_t blocks = desired < cap ? desired : cap;
    if (blocks < 0)
        return 0; // a negative count or minimum has nothing to split
    return static_cast<int32_t>(blocks < kMaxBlockRanges ? blocks : kMaxBlockRanges);
}
}

int32_t GetBlockCount(int32_t count, int32_t minIndicesPerJob)
{
    int32_t workers = static_cast<int32_t>(GetJobQueueThreadCount());
    if (workers == 0)
        return 1;
    return DesiredBlockCount(count, minIndicesPerJob, workers);
}

int32_t GetWorkerBlockCount(int32_t count, int32_t minIndicesPerJob)
{
    int32_t workers = static_cast<int32_t>(GetJobQueueThreadCount());
    if (workers == 0)
        return 1;
    int32_t blocks = DesiredBlockCount(count, minIndicesPerJob, workers);
    if (blocks > workers)
        blocks = workers;
    return blocks < 1 ? 1 : blocks;
}

int32_t ConfigureBlockRanges(BlockRange* ranges, int32_t count, int32_t minIndicesPerJob)
{
    int32_t blocks = GetBlockCount(count, minIndicesPerJob);
    if (count <= 0 || blocks <= 0)
        return 0;
    int64_t size = (int64_t(count) + blocks - 1) / blocks;
    int32_t n = static_cast<int32_t>((int64_t(count) + size - 1) / size);
    for (int32_t i = 0; i < n; ++i)
    {
        ranges[i].startIndex = static_cast<uint64_t>(i * size);
        ranges[i].rangeSize = static_cast<uint64_t>(i == n - 1 ? count - (n - 1) * size : size);
        ranges[i].blockCount = static_cast<uint64_t>(n);
    }
    return n;
}

int32_t GetBlockRangesEnd(const BlockRange* ranges, int32_t rangeCount)
{
    for (int32_t i = rangeCount - 1; i >= 0; --i)
        if (ranges[i].rangeSize != 0)
            return static_cast<int32_t>(ranges[i].startIndex + ranges[i].rangeSize);
    return 0;
}

int32_t PopLastBlockRangeElement(BlockRange* ranges, int32_t rangeCount, int32_t lowestRange)
{
    for (int32_t i = rangeCount - 1; i > lowestRange; --i)
    {
        if (ranges[i].rangeSize != 0)
        {
            --ranges[i].rangeSize;
            return static_cast<int32_t>(ranges[i].startIndex + ranges[i].rangeSize);
        }
    }
    return -1;
}

RangeBatcher::RangeBatcher() : m_CurrentBatch(~0ull), m_UsedInBatch(~0ull), m_TaskCount(0), m_BatchCapacity(0)
{
}

std::pair<uint64_t, uint64_t> RangeBatcher::AddTask(uint64_t itemCount, dynamic_array<BlockRange>& ranges,
                                                    dynamic_array<uint32_t>& taskIds)
{
    uint64_t first = ranges.size();
    uint64_t placed = 0;
    // A capacity of 0 could never place an item; one item per batch keeps the walk finite.
    uint64_t capacity = m_BatchCapacity != 0 ? m_BatchCapacity : 1;
    while (placed < itemCount)
    {
        if (m_UsedInBatch >= capacity)
        {
            ++m_CurrentBatch;
            m_Batches.push_back(Batch{ranges.size(), 0});
            m_UsedInBatch = 0;
        }
        uint64_t left = itemCount - placed;
        uint64_t take = capacity - m_UsedInBatch < left ? capacity - m_UsedInBatch : left;
        ranges.push_back(BlockRange{placed, take, 0});
        taskIds.push_back(static_cast<uint32_t>(m_TaskCount));
        m_Batches[m_CurrentBatch].rangeCount += 1;
        m_UsedInBatch += take;
        placed += take;
    }
    ++m_TaskCount;
    return std::make_pair(first, static_cast<uint64_t>(ranges.size()) - first);
}
