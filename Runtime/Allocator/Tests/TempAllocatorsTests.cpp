#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Allocator/Tests/AllocatorTestUtilities.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"

namespace
{
BaseAllocator* DefaultAllocator() { return MemoryManagerInstance().GetAllocator(kMemDefault); }
}

TEST(StackAllocator, SpaceReturnsFromTheTop)
{
    StackAllocator stack(4096, kMemDefault, "test");
    char* a = static_cast<char*>(stack.Allocate(100, 16));
    char* b = static_cast<char*>(stack.Allocate(100, 16));
    char* c = static_cast<char*>(stack.Allocate(100, 16));
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a < b && b < c);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 300u);
    EXPECT_EQ(stack.GetBookKeepingMemorySize(), 48u);
    EXPECT_EQ(stack.GetReservedMemorySize(), 4096u);
    EXPECT_EQ(stack.GetPtrSize(b), 100u);

    stack.Deallocate(b);
    EXPECT_EQ(stack.GetTop(), c + 100); // B's space waits for C
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 200u);
    stack.Deallocate(c);
    EXPECT_EQ(stack.GetTop(), a + 100); // B and C return together
    EXPECT_FALSE(stack.IsEmpty());
    stack.Deallocate(a);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetTop(), stack.GetBlockStart());
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(stack.GetBookKeepingMemorySize(), 0u);
    // A second free of a block already given back changes nothing.
    stack.Deallocate(a);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 0u);
}

TEST(StackAllocator, AlignmentAndHeaderSpace)
{
    StackAllocator stack(8192, kMemDefault, "test");
    for (size_t align : {16u, 32u, 64u, 256u})
    {
        char* ptr = static_cast<char*>(stack.Allocate(10, align));
        ASSERT_NE(ptr, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(ptr) % align, 0u);
        EXPECT_GE(ptr - stack.GetBlockStart(), 16);
        EXPECT_TRUE(stack.Contains(ptr));
    }
    stack.FreeAllAllocations();
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 0u);
}

TEST(StackAllocator, ReallocateGrowsTheLastBlockInPlaceAndCopiesLowerOnes)
{
    StackAllocator stack(4096, kMemDefault, "test");
    char* a = static_cast<char*>(stack.Allocate(100, 16));
    char* b = static_cast<char*>(stack.Allocate(100, 16));
    memset(a, 'a', 100);
    memset(b, 'b', 100);
    EXPECT_EQ(stack.Reallocate(b, 1000, 16), b);
    EXPECT_EQ(stack.GetPtrSize(b), 1000u);
    EXPECT_EQ(stack.Reallocate(a, 50, 16), a); // shrinking is in place too

    char* grown = static_cast<char*>(stack.Reallocate(a, 200, 16));
    EXPECT_NE(grown, a);
    EXPECT_GT(grown, b);
    EXPECT_EQ(grown[49], 'a');
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 1200u);

    // Growing past the block's end moves the block to the fallback allocator.
    char* moved = static_cast<char*>(stack.Reallocate(grown, 8000, 16));
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(DefaultAllocator()->Contains(moved));
    EXPECT_EQ(moved[0], 'a');
    stack.Deallocate(moved);
    EXPECT_FALSE(DefaultAllocator()->Contains(moved));
    stack.Deallocate(b);
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(StackAllocator, WhatDoesNotFitGoesToTheFallbackLabel)
{
    StackAllocator stack(1024, kMemDefault, "test");
    void* small = stack.Allocate(512, 16);
    void* big = stack.Allocate(600, 16);
    ASSERT_TRUE(small && big);
    EXPECT_FALSE(DefaultAllocator()->Contains(small));
    EXPECT_TRUE(DefaultAllocator()->Contains(big));
    EXPECT_TRUE(stack.Contains(big)); // asked on to the fallback allocator
    EXPECT_TRUE(stack.TryDeallocate(big));
    EXPECT_FALSE(DefaultAllocator()->Contains(big));
    // Sizes the 31-bit size word cannot hold also fall back.
    EXPECT_EQ(stack.Allocate(size_t(1) << 40, 16), nullptr);
    stack.Deallocate(small);
}

namespace
{
// Overflow goes to the system heap here, so that the tests see every overflow request.
class TestLinearAllocator : public ThreadsafeLinearAllocator
{
public:
    TestLinearAllocator(size_t blockSize, int maxBlocks, bool warn) : ThreadsafeLinearAllocator(blockSize, maxBlocks, warn, "test") {}
    std::atomic<int> overflowAllocations{0};
    std::atomic<int> overflowFrees{0};

protected:
    void* OverflowAllocate(size_t size) override
    {
        ++overflowAllocations;
        return malloc(size);
    }
    void OverflowDeallocate(void* ptr) override
    {
        ++overflowFrees;
        free(ptr);
    }
};
}

TEST(ThreadsafeLinearAllocator, RequestsNearTheBlockSizeOverflow)
{
    TestLinearAllocator allocator(1024, 4, true);
    struct Case
    {
        size_t size, align;
        bool overflows;
    };
    const Case cases[] = {{1024 - 16 - 15, 16, true}, {1024 - 16 - 16, 16, false}, {1024 - 64 - 15, 64, true}, {2000, 16, true}, {1, 16, false}};
    for (const Case& c : cases)
    {
        int before = allocator.overflowAllocations;
        void* ptr = allocator.Allocate(c.size, c.align);
        ASSERT_NE(ptr, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(ptr) % c.align, 0u);
        EXPECT_EQ(allocator.overflowAllocations - before, c.overflows ? 1 : 0) << c.size;
        EXPECT_EQ(allocator.GetPtrSize(ptr), c.size);
        memset(ptr, 0x7E, c.size);
        allocator.Deallocate(ptr);
    }
    EXPECT_EQ(allocator.overflowFrees, allocator.overflowAllocations);
    EXPECT_EQ(allocator.GetOverflowCount(), 0);
}

TEST(ThreadsafeLinearAllocator, ExhaustedBlocksOverflowUntilOneIsFreeAgain)
{
    TestLinearAllocator allocator(1024, 2, false);
    // Each 100-byte request takes 131 bytes: 7 fit a block.
    std::vector<void*> blocks;
    for (int i = 0; i < 14; ++i)
        blocks.push_back(allocator.Allocate(100, 16));
    EXPECT_EQ(allocator.GetBlockCount(), 2);
    EXPECT_EQ(allocator.overflowAllocations, 0);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 2048u);

    void* overflow = allocator.Allocate(100, 16);
    EXPECT_EQ(allocator.overflowAllocations, 1);
    EXPECT_EQ(allocator.GetCurrentBlockIndex(), -1);
    void* overflow2 = allocator.Allocate(100, 16);
    EXPECT_EQ(allocator.overflowAllocations, 2);
    EXPECT_EQ(allocator.GetOverflowCount(), 2);

    // Freeing all of the first block's allocations makes it current again.
    for (int i = 0; i < 7; ++i)
        allocator.Deallocate(blocks[i]);
    EXPECT_EQ(allocator.GetCurrentBlockIndex(), 0);
    void* reused = allocator.Allocate(100, 16);
    EXPECT_EQ(allocator.overflowAllocations, 2);
    EXPECT_TRUE(allocator.Contains(reused));
    EXPECT_EQ(reused, blocks[0]);

    allocator.Deallocate(overflow);
    allocator.Deallocate(overflow2);
    EXPECT_EQ(allocator.overflowFrees, 2);
    allocator.Deallocate(reused);
    for (int i = 7; i < 14; ++i)
        allocator.Deallocate(blocks[i]);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
}

TEST(ThreadsafeLinearAllocator, AFullBlockIsReplacedByAFreeOne)
{
    TestLinearAllocator allocator(1024, 3, false);
    std::vector<void*> first;
    for (int i = 0; i < 7; ++i)
        first.push_back(allocator.Allocate(100, 16));
    void* next = allocator.Allocate(100, 16); // a second block is made
    EXPECT_EQ(allocator.GetCurrentBlockIndex(), 1);
    for (void* ptr : first)
        allocator.Deallocate(ptr);
    for (int i = 0; i < 6; ++i)
        first[i] = allocator.Allocate(100, 16);
    void* wraps = allocator.Allocate(100, 16); // block 1 is full: block 0, unused, is reset
    EXPECT_EQ(allocator.GetCurrentBlockIndex(), 0);
    EXPECT_EQ(allocator.GetBlockCount(), 2);
    EXPECT_EQ(allocator.overflowAllocations, 0);
    allocator.Deallocate(wraps);
    allocator.Deallocate(next);
    for (int i = 0; i < 6; ++i)
        allocator.Deallocate(first[i]);
}

TEST(ThreadsafeLinearAllocator, BlocksOlderThanFourFramesAreReported)
{
    struct Case
    {
        bool warn;
        int maintenanceCalls;
        bool expectWarning;
    };
    const Case cases[] = {{true, 3, false}, {true, 4, true}, {false, 4, false}};
    for (const Case& c : cases)
    {
        TestLinearAllocator allocator(4096, 2, c.warn);
        void* old = allocator.Allocate(10, 16);
        std::string out = CapturedOutput([&] {
            for (int i = 0; i < c.maintenanceCalls; ++i)
                allocator.FrameMaintenance(false);
        });
        EXPECT_EQ(Mentions(out, "Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak"), c.expectWarning);
        EXPECT_EQ(Mentions(out, "To Debug, enable the define: TLA_DEBUG_STACK_LEAK in ThreadsafeLinearAllocator."), c.expectWarning);
        allocator.Deallocate(old);
    }
    // A block freed in time is not reported.
    TestLinearAllocator allocator(4096, 2, true);
    void* young = allocator.Allocate(10, 16);
    allocator.FrameMaintenance(false);
    allocator.Deallocate(young);
    std::string out = CapturedOutput([&] {
        for (int i = 0; i < 8; ++i)
            allocator.FrameMaintenance(false);
    });
    EXPECT_EQ(out, "");
}

TEST(ThreadsafeLinearAllocator, ShutdownReportsRemainingAllocationsOnce)
{
    TestLinearAllocator allocator(1024, 2, true);
    std::vector<void*> blocks;
    for (int i = 0; i < 10; ++i)
        blocks.push_back(allocator.Allocate(100, 16));
    std::string out = CapturedOutput([&] { allocator.FrameMaintenance(true); });
    const char* text = "Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance";
    size_t first = out.find(text);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(out.find(text, first + 1), std::string::npos);
    for (void* ptr : blocks)
        allocator.Deallocate(ptr);
    EXPECT_EQ(CapturedOutput([&] { allocator.FrameMaintenance(true); }), "");
}

TEST(ThreadsafeLinearAllocator, FreeingTwiceIsReportedAndIgnored)
{
    TestLinearAllocator allocator(1024, 2, false);
    void* ptr = allocator.Allocate(10, 16);
    void* other = allocator.Allocate(10, 16);
    allocator.Deallocate(ptr);
    std::string out = CapturedOutput([&] { allocator.Deallocate(ptr); });
    EXPECT_TRUE(Mentions(out, "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!"));
    // The block's use count was not lowered twice: it is not reset under the live block.
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 2u * (10 + 16 + 15));
    allocator.Deallocate(other);
}

TEST(ThreadsafeLinearAllocator, ReallocateInPlaceOnlyWhenItFits)
{
    TestLinearAllocator allocator(4096, 2, false);
    auto* ptr = static_cast<char*>(allocator.Allocate(100, 16));
    memset(ptr, 'x', 100);
    EXPECT_EQ(allocator.Reallocate(ptr, 60, 16), ptr);
    EXPECT_EQ(allocator.GetPtrSize(ptr), 100u); // the stored size stays
    auto* grown = static_cast<char*>(allocator.Reallocate(ptr, 300, 16));
    EXPECT_NE(grown, ptr);
    EXPECT_EQ(grown[99], 'x');
    EXPECT_EQ(allocator.GetPtrSize(grown), 300u);
    auto* aligned = static_cast<char*>(allocator.Reallocate(grown, 10, 1024));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 1024, 0u);
    EXPECT_EQ(aligned[0], 'x');
    allocator.Deallocate(aligned);
}

TEST(ThreadsafeLinearAllocator, ConcurrentBlocksNeverOverlap)
{
    TestLinearAllocator allocator(4096, 4, false);
    std::atomic<int> corrupted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back([&, t] {
            std::vector<std::pair<unsigned char*, size_t>> live;
            for (int i = 0; i < 20000; ++i)
            {
                size_t size = 8 + (i * 13 + t * 7) % 300;
                auto* ptr = static_cast<unsigned char*>(allocator.Allocate(size, 16));
                memset(ptr, t + 1, size);
                live.emplace_back(ptr, size);
                if (live.size() > 8 || (i % 5) == 0)
                {
                    auto [victim, victimSize] = live.front();
                    for (size_t k = 0; k < victimSize; ++k)
                        if (victim[k] != t + 1)
                        {
                            ++corrupted;
                            break;
                        }
                    allocator.Deallocate(victim);
                    live.erase(live.begin());
                }
            }
            for (auto& [ptr, size] : live)
                allocator.Deallocate(ptr);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(corrupted.load(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.overflowAllocations, allocator.overflowFrees);
}

TEST(ThreadsafeLinearAllocator, OverflowGoesToTempOverflowThroughTheManager)
{
    ThreadsafeLinearAllocator allocator(1024, 1, false, "test");
    void* big = allocator.Allocate(5000, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(allocator.Contains(big));
    EXPECT_EQ(MemoryManagerInstance().GetAllocatorContainingPtr(big), nullptr); // only the linear allocator knows it
    EXPECT_EQ(allocator.GetOverflowCount(), 1);
    allocator.Deallocate(big);
    EXPECT_EQ(allocator.GetOverflowCount(), 0);
    EXPECT_FALSE(allocator.Contains(big));
}

TEST(TLSAllocator, OnlyOneInstanceIsAllowed)
{
    std::string out = CapturedOutput([] { TLSAllocator<StackAllocator> second("second"); });
    EXPECT_TRUE(Mentions(out, "Only one instance of the TLS allocator is allowed because of TLS implementation"));
    // Destroying an instance clears every thread's slot: start the manager again.
    MemoryManagerInstance().ThreadCleanup();
    MemoryManagerInstance().InitializeMainThread();
    EXPECT_TRUE(MemoryManagerInstance().GetAllocator(kMemTempAlloc)->IsAssigned());
}

TEST(TLSAllocator, StatisticsSumEveryThreadsStack)
{
    BaseAllocator* perThread = MemoryManagerInstance().GetAllocator(kMemTempAlloc);
    const size_t reservedBefore = perThread->GetReservedMemorySize();
    const size_t usedBefore = perThread->GetAllocatedMemorySize();
    std::atomic<int> stage{0};
    std::thread worker([&] {
        MemoryManagerInstance().ThreadInitialize(32 * 1024);
        void* ptr = DAVOR_MALLOC(kMemTempAlloc, 1000);
        stage = 1;
        while (stage.load() != 2)
            std::this_thread::yield();
        DAVOR_FREE(kMemTempAlloc, ptr);
        MemoryManagerInstance().ThreadCleanup();
    });
    while (stage.load() != 1)
        std::this_thread::yield();
    EXPECT_EQ(perThread->GetReservedMemorySize(), reservedBefore + 32 * 1024);
    EXPECT_EQ(perThread->GetAllocatedMemorySize(), usedBefore + 1000);
    stage = 2;
    worker.join();
    EXPECT_EQ(perThread->GetReservedMemorySize(), reservedBefore);
}

#if defined(__SANITIZE_ADDRESS__)
namespace
{
void WritePastTheEnd(MemLabelId label, size_t size)
{
    auto* ptr = static_cast<volatile char*>(DAVOR_MALLOC(label, size));
    ptr[size] = 1;
    exit(0);
}
}

// The address sanitizer sees inside the engine's own blocks.
TEST(AllocatorSanitizerDeathTest, OverrunsInsideEngineBlocksAreCaught)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(WritePastTheEnd(kMemTempAlloc, 40), "");
    EXPECT_DEATH(WritePastTheEnd(kMemTempJobAlloc, 40), "");
    EXPECT_DEATH(WritePastTheEnd(kMemDefault, 40), "");
}
#endif
