#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Utilities/BitArray.h"
#include "Runtime/Utilities/IndexAllocator.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/Tests/ErrorRecorder.h"
#include "Runtime/Utilities/VersionedIndexList.h"


TEST(MemoryPool, SizesAreRaisedToTheMinimumAndThePage)
{
    struct Case
    {
        int blockSize, bubbleSize;
        int expectedBlock, expectedBubble, expectedPerBubble;
    };
    const Case cases[] = {
        {4, 10000, 8, 12288, 1536},
        {8, 4096, 8, 4096, 512},
        {24, 1, 24, 4096, 170},
        {5000, 100, 5000, 8192, 1},
    };
    for (const Case& c : cases)
    {
        MemoryPool pool(kMemPoolAlloc, c.blockSize, c.bubbleSize);
        EXPECT_EQ(pool.GetBlockSize(), c.expectedBlock);
        EXPECT_EQ(pool.GetBubbleSize(), c.expectedBubble);
        EXPECT_EQ(pool.GetBlocksPerBubble(), c.expectedPerBubble);
        EXPECT_EQ(pool.GetBubbleCount(), 0u) << "no bubble before the first allocation";
    }
}

TEST(MemoryPool, BlocksComeInAddressOrderAndAreReusedLastInFirstOut)
{
    MemoryPool pool(kMemPoolAlloc, 8, 4096);
    char* a = static_cast<char*>(pool.Allocate(8));
    char* b = static_cast<char*>(pool.Allocate(8));
    EXPECT_EQ(b, a + 8);
    pool.Deallocate(b);
    EXPECT_EQ(pool.Allocate(8), b);
    pool.Deallocate(nullptr);
}

TEST(MemoryPool, RequestLargerThanTheBlockIsRefused)
{
    ErrorRecorder recorder;
    MemoryPool pool(kMemPoolAlloc, 8, 4096);
    EXPECT_EQ(pool.Allocate(16), nullptr);
    ASSERT_EQ(recorder.errors.size(), 1u);
    EXPECT_EQ(recorder.errors[0], "requested larger amount than block size! requested: 16, blocksize: 8");
}

TEST(MemoryPool, ANewBubbleContinuesWithTheOldFreeList)
{
    MemoryPool pool(kMemPoolAlloc, 1024, 4096); // 4 blocks per bubble
    std::vector<void*> blocks;
    for (int i = 0; i < 9; ++i)
        blocks.push_back(pool.Allocate());
    EXPECT_EQ(pool.GetBubbleCount(), 3u);
    for (void* p : blocks)
        EXPECT_TRUE(pool.IsBlockOfPool(p));
    // Every block distinct.
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t j = i + 1; j < blocks.size(); ++j)
            EXPECT_NE(blocks[i], blocks[j]);
}

TEST(MemoryPool, ForeignPointersAreReportedAndRefused)
{
    ErrorRecorder recorder;
    MemoryPool pool(kMemPoolAlloc, 16, 4096);
    MemoryPool other(kMemPoolAlloc, 16, 4096);
    char* mine = static_cast<char*>(pool.Allocate());
    char* theirs = static_cast<char*>(other.Allocate());
    int onStack = 0;

    void* const foreign[] = {theirs, &onStack, mine + 4, mine + 16 * 256 /* past the bubble's blocks */};
    for (void* p : foreign)
        pool.Deallocate(p);
    EXPECT_EQ(recorder.errors.size(), 4u);

    // None of them entered the free list: the next blocks still come from the pool itself.
    for (int i = 0; i < 300; ++i)
    {
        void* p = pool.Allocate();
        ASSERT_TRUE(pool.IsBlockOfPool(p));
        ASSERT_NE(p, static_cast<void*>(theirs));
        ASSERT_NE(p, static_cast<void*>(&onStack));
    }
}

TEST(MemoryPool, ImmediateSecondFreeOfABlockIsRefused)
{
    ErrorRecorder recorder;
    MemoryPool pool(kMemPoolAlloc, 8, 4096);
    void* a = pool.Allocate();
    pool.Deallocate(a);
    pool.Deallocate(a);
    EXPECT_EQ(recorder.errors.size(), 1u);
    EXPECT_EQ(pool.Allocate(), a);
    EXPECT_NE(pool.Allocate(), a);
}

TEST(MemoryPool, CannotGrowWithoutTheFlag)
{
    ErrorRecorder recorder;
    MemoryPool pool(kMemPoolAlloc, 8, 4096, 16, false);
    EXPECT_EQ(pool.Allocate(), nullptr);
    EXPECT_EQ(recorder.errors, std::vector<std::string>{"out of memory!"});
}

TEST(MemoryPool, PoolListHoldsRegisteredPoolsUntilTheyAreDestroyed)
{
    const size_t before = MemoryPool::GetPoolListSize();
    {
        MemoryPool pool(kMemPoolAlloc, 8, 4096);
        pool.RegisterInPoolList();
        pool.RegisterInPoolList();
        EXPECT_EQ(MemoryPool::GetPoolListSize(), before + 1);
    }
    EXPECT_EQ(MemoryPool::GetPoolListSize(), before);
}

TEST(VersionedIndexList, GenerationsGrowOnReuse)
{
    VersionedIndexList list(kMemDynamicArray);
    EXPECT_EQ(list.Allocate(), 1u | (1u << 24));
    EXPECT_EQ(list.Allocate(), 2u | (1u << 24));
    EXPECT_EQ(list.Allocate(), 3u | (1u << 24));
    EXPECT_TRUE(list.Free(2));
    EXPECT_EQ(list.Allocate(), 2u | (2u << 24));
    EXPECT_EQ(list.AllocateIndex(), 4u);
}

TEST(VersionedIndexList, GenerationWrapsAtEightBits)
{
    VersionedIndexList list(kMemDynamicArray);
    uint32_t handle = 0;
    for (int i = 0; i < 256; ++i)
    {
        handle = list.Allocate();
        list.Free(handle);
    }
    EXPECT_EQ(handle >> 24, 0u);
    EXPECT_EQ(list.Allocate(), 1u | (1u << 24));
}

TEST(VersionedIndexList, FreeingAnIndexNotInUseIsRefused)
{
    ErrorRecorder recorder;
    VersionedIndexList list(kMemDynamicArray);
    const uint32_t a = list.AllocateIndex();
    const uint32_t b = list.AllocateIndex();
    EXPECT_TRUE(list.Free(a));
    EXPECT_FALSE(list.Free(a)); // twice
    EXPECT_FALSE(list.Free(0)); // the reserved entry
    EXPECT_FALSE(list.Free(99)); // never handed out
    EXPECT_EQ(recorder.errors.size(), 3u);
    // The free list is intact: a comes back once, then new indices.
    EXPECT_EQ(list.AllocateIndex(), a);
    EXPECT_EQ(list.AllocateIndex(), b + 1);
}

TEST(VersionedIndexList, RunningOutOfTwentyFourBitIndicesIsReported)
{
    ErrorRecorder recorder;
    VersionedIndexList list(kMemDynamicArray);
    uint32_t last = 0;
    for (uint32_t i = 1; i <= VersionedIndexList::kMaxIndex; ++i)
        last = list.AllocateIndex();
    EXPECT_EQ(last, VersionedIndexList::kMaxIndex);
    EXPECT_TRUE(recorder.errors.empty());
    // The next index would spill into the generation bits.
    EXPECT_EQ(list.Allocate(), 0u);
    EXPECT_EQ(recorder.errors.size(), 1u);
    // A freed index is still handed out.
    list.Free(12345);
    EXPECT_EQ(list.AllocateIndex(), 12345u);
}

TEST(IndexAllocator, ReuseDelay)
{
    IndexAllocator immediate(0);
    EXPECT_EQ(immediate.Allocate(), 0u);
    EXPECT_EQ(immediate.Allocate(), 1u);
    EXPECT_EQ(immediate.Allocate(), 2u);
    immediate.Free(0);
    immediate.Free(1);
    EXPECT_EQ(immediate.Allocate(), 1u); // the most recently freed
    EXPECT_EQ(immediate.Allocate(), 0u);

    IndexAllocator delayed(2);
    for (int i = 0; i < 6; ++i)
        delayed.Allocate();
    delayed.Free(3);
    EXPECT_EQ(delayed.Allocate(), 6u);
    delayed.Free(1);
    EXPECT_EQ(delayed.Allocate(), 7u);
    delayed.Free(4);
    EXPECT_EQ(delayed.Allocate(), 3u); // oldest first, once two more were freed
    delayed.Free(5);
    EXPECT_EQ(delayed.Allocate(), 1u);
    EXPECT_EQ(delayed.Allocate(), 8u);
    EXPECT_EQ(delayed.GetPendingFreeCount(), 2u);
}

TEST(IndexAllocator, BitSetsAndArraysFollowTheIndices)
{
    IndexAllocator allocator;
    uint32_t* alive = nullptr;
    uint32_t* dirty = nullptr;
    uint32_t dirtyCount = 0;
    float* weights = nullptr;
    const float newWeight = 1.5f;
    const float freedWeight = -1.0f;
    allocator.RegisterBitSet(&alive, nullptr, true);
    allocator.RegisterBitSet(&dirty, &dirtyCount, false);
    allocator.RegisterArray(sizeof(float), reinterpret_cast<void**>(&weights), &newWeight, &freedWeight);

    std::vector<uint32_t> indices;
    for (int i = 0; i < 40; ++i)
        indices.push_back(allocator.Allocate());
    EXPECT_EQ(allocator.GetCapacity(), 64u);
    EXPECT_EQ(allocator.GetLiveCount(), 40u);
    for (uint32_t i : indices)
    {
        EXPECT_TRUE(IsBitSet(alive, i));
        EXPECT_FALSE(IsBitSet(dirty, i));
        EXPECT_EQ(weights[i], 1.5f);
    }
    // Bits of slots never handed out read as clear.
    EXPECT_EQ(alive[1] >> 8, 0u);

    SetBit(dirty, 7);
    dirtyCount = 1;
    weights[7] = 3.0f;
    EXPECT_TRUE(allocator.Free(7));
    EXPECT_EQ(allocator.GetLiveCount(), 39u);
    EXPECT_EQ(dirtyCount, 0u);
    EXPECT_FALSE(IsBitSet(alive, 7));
    EXPECT_EQ(weights[7], -1.0f);

    EXPECT_EQ(allocator.Allocate(), 7u);
    EXPECT_EQ(weights[7], 1.5f);
    EXPECT_EQ(allocator.GetLiveCount(), 40u);

    allocator.UnregisterBitSet(&dirty);
    EXPECT_EQ(dirty, nullptr);
    allocator.UnregisterArray(reinterpret_cast<void**>(&weights));
    EXPECT_EQ(weights, nullptr);
    allocator.Allocate();
    EXPECT_EQ(allocator.GetLiveCount(), 41u);
    allocator.Destroy();
    EXPECT_EQ(alive, nullptr);
}

TEST(IndexAllocator, FreeingAnIndexNotHandedOutIsRefused)
{
    ErrorRecorder recorder;
    IndexAllocator allocator;
    allocator.Allocate();
    allocator.Allocate();
    EXPECT_FALSE(allocator.Free(2));
    EXPECT_FALSE(allocator.Free(0xFFFFFFFFu));
    EXPECT_TRUE(allocator.Free(0));
    EXPECT_FALSE(allocator.Free(0)); // twice
    EXPECT_EQ(recorder.errors.size(), 3u);
    // Index 0 was queued once: it comes back once, then a new index follows.
    EXPECT_EQ(allocator.Allocate(), 0u);
    EXPECT_EQ(allocator.Allocate(), 2u);
}

TEST(IndexAllocator, ResetStartsCountingAgain)
{
    IndexAllocator allocator(1);
    allocator.Allocate();
    allocator.Allocate();
    allocator.Free(0);
    allocator.Reset();
    EXPECT_EQ(allocator.GetCount(), 0u);
    EXPECT_EQ(allocator.GetPendingFreeCount(), 0u);
    EXPECT_EQ(allocator.Allocate(), 0u);
    EXPECT_EQ(allocator.GetCapacity(), 2u);
}

TEST(BitArray, WordOperations)
{
    EXPECT_EQ(GetBitArrayWordCount(0), 0u);
    EXPECT_EQ(GetBitArrayWordCount(1), 1u);
    EXPECT_EQ(GetBitArrayWordCount(32), 1u);
    EXPECT_EQ(GetBitArrayWordCount(33), 2u);

    uint32_t a[2] = {0xFFFF0000u, 0x0000000Fu};
    const uint32_t b[2] = {0x0F0F0F0Fu, 0x00000003u};
    AndNotBitArray(a, b, 40);
    EXPECT_EQ(a[0], 0xF0F00000u);
    EXPECT_EQ(a[1], 0x0000000Cu);
    uint32_t c[2] = {1, 1};
    CopyBitArray(c, a, 40);
    EXPECT_EQ(c[1], 0x0000000Cu);
    ClearBitArray(c, 40);
    EXPECT_EQ(c[0] | c[1], 0u);

    uint32_t values[3] = {0, 1, 2};
    IndexAllocator::FillWithMinusOne(values, 3);
    EXPECT_EQ(values[2], 0xFFFFFFFFu);
}
