// Splitting an index range into parallel blocks for the job workers, compacting the blocks
// after a pass that filled only part of each, and batching the ranges of several tasks.
#pragma once

#include <cstdint>
#include <utility>

#include "Runtime/Utilities/dynamic_array.h"

struct BlockRange
{
    uint64_t startIndex;
    uint64_t rangeSize;
    uint64_t blockCount; // ranges made by the same split
};

inline constexpr int kMaxBlockRanges = 16;

int32_t GetBlockCount(int32_t count, int32_t minIndicesPerJob);
// Also bounded by the worker count, and at least 1.
int32_t GetWorkerBlockCount(int32_t count, int32_t minIndicesPerJob);
// Writes at most kMaxBlockRanges ranges; returns how many.
int32_t ConfigureBlockRanges(BlockRange* ranges, int32_t count, int32_t minIndicesPerJob);
// The end of the last non-empty range: after compaction, the number of elements.
int32_t GetBlockRangesEnd(const BlockRange* ranges, int32_t rangeCount);
// Gives up the last element of the last non-empty range above `lowestRange`; -1 when none.
int32_t PopLastBlockRangeElement(BlockRange* ranges, int32_t rangeCount, int32_t lowestRange);

class RangeBatcher
{
public:
    struct Batch
    {
        uint64_t firstRange;
        uint64_t rangeCount;
    };

    RangeBatcher();

    // Splits a task's items over the batches; returns (first new range, ranges added).
    std::pair<uint64_t, uint64_t> AddTask(uint64_t itemCount, dynamic_array<BlockRange>& ranges, dynamic_array<uint32_t>& taskIds);

    void SetBatchCapacity(uint64_t capacity) { m_BatchCapacity = capacity; }
    const dynamic_array<Batch>& GetBatches() const { return m_Batches; }
    uint64_t GetTaskCount() const { return m_TaskCount; }

private:
    uint64_t m_CurrentBatch;
    uint64_t m_UsedInBatch;
    uint64_t m_TaskCount;
    dynamic_array<Batch> m_Batches;
    uint64_t m_BatchCapacity;
};
