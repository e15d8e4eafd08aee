#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Allocator/DavorDefaultAllocator.h"
#include "Runtime/Allocator/DebugAllocator.h"
#include "Runtime/Allocator/IphoneNewLabelAllocator.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/PointerTracker.h"
#include "Runtime/Allocator/Tests/AllocatorTestUtilities.h"

using DefaultAllocator = DavorDefaultAllocator<LowLevelAllocator>;

TEST(DavorDefaultAllocator, BlockLayoutPlacesTheGapAndHeader)
{
    struct Case
    {
        size_t offset, align, gap;
    };
    const Case cases[] = {{0, 16, 8}, {8, 16, 0}, {0, 64, 56}, {4, 16, 4}, {24, 32, 0}, {16, 32, 8}};
    for (const Case& c : cases)
    {
        alignas(64) unsigned char buffer[256];
        memset(buffer, 0, sizeof(buffer));
        unsigned char* start = buffer + c.offset;
        auto* user = static_cast<unsigned char*>(DefaultAllocator::SetUpBlock(start, 100, c.align));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(user) % c.align, 0u);
        EXPECT_EQ(size_t(user - start), c.gap + 8) << c.offset << "/" << c.align;
        uint64_t header;
        memcpy(&header, user - 8, 8);
        EXPECT_EQ(header >> 1, 100u);
        EXPECT_EQ(header & 1, c.gap != 0 ? 1u : 0u);
        if (c.gap != 0)
        {
            uint32_t word;
            memcpy(&word, user - 12, 4);
            EXPECT_EQ(word, (c.gap << 1) | 1);
            for (size_t i = 0; i < c.gap - 4; ++i)
                EXPECT_EQ(start[i], 0xAB);
        }
        EXPECT_EQ(DefaultAllocator::GetSystemBlock(user), start);
    }
}

TEST(DavorDefaultAllocator, OwnershipSizesAndStatistics)
{
    DefaultAllocator allocator("test");
    std::vector<void*> blocks;
    size_t requested = 0;
    for (size_t size : {1u, 16u, 100u, 4096u, 70000u})
    {
        for (size_t align : {16u, 64u, 256u})
        {
            void* ptr = allocator.Allocate(size, align);
            ASSERT_NE(ptr, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(ptr) % align, 0u);
            EXPECT_TRUE(allocator.Contains(ptr));
            EXPECT_EQ(allocator.GetPtrSize(ptr), size);
            memset(ptr, 0xEE, size);
            blocks.push_back(ptr);
            requested += size;
        }
    }
    EXPECT_EQ(allocator.GetNumberOfAllocations(), blocks.size());
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), requested);
    EXPECT_EQ(allocator.GetReservedMemorySize(), requested + 23 * blocks.size());
    EXPECT_GT(allocator.GetBookKeepingMemorySize(), 23 * blocks.size()); // the tracker's nodes too
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), requested);

    // Foreign pointers, pointers into a block and freed blocks are not the allocator's.
    int local = 0;
    void* foreign = malloc(64);
    EXPECT_FALSE(allocator.Contains(&local));
    EXPECT_FALSE(allocator.Contains(foreign));
    EXPECT_FALSE(allocator.Contains(static_cast<char*>(blocks[3]) + 16));
    EXPECT_FALSE(allocator.Contains(static_cast<char*>(blocks[3]) + 1));
    EXPECT_FALSE(allocator.TryDeallocate(foreign));
    std::string out = CapturedOutput([&] { allocator.Deallocate(foreign); });
    EXPECT_TRUE(Mentions(out, "does not belong to this allocator"));
    free(foreign);

    for (void* ptr : blocks)
    {
        allocator.Deallocate(ptr);
        EXPECT_FALSE(allocator.Contains(ptr));
    }
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0u);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), requested);
}

TEST(DavorDefaultAllocator, ReallocateKeepsTheFirstBytesWhateverTheGap)
{
    DefaultAllocator allocator("test");
    struct Case
    {
        size_t from, to, alignFrom, alignTo;
    };
    const Case cases[] = {{100, 40, 16, 64}, {100, 300, 64, 16}, {5000, 10, 256, 16}, {10, 5000, 16, 128}};
    for (const Case& c : cases)
    {
        auto* ptr = static_cast<unsigned char*>(allocator.Allocate(c.from, c.alignFrom));
        for (size_t i = 0; i < c.from; ++i)
            ptr[i] = static_cast<unsigned char>(i * 7);
        auto* moved = static_cast<unsigned char*>(allocator.Reallocate(ptr, c.to, c.alignTo));
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(moved) % c.alignTo, 0u);
        EXPECT_EQ(allocator.GetPtrSize(moved), c.to);
        for (size_t i = 0; i < std::min(c.from, c.to); ++i)
            ASSERT_EQ(moved[i], static_cast<unsigned char>(i * 7));
        allocator.Deallocate(moved);
    }
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0u);
    // A failed reallocation keeps the old block.
    void* ptr = allocator.Allocate(10, 16);
    EXPECT_EQ(allocator.Reallocate(ptr, SIZE_MAX - 1000, 16), nullptr);
    EXPECT_TRUE(allocator.Contains(ptr));
    allocator.Deallocate(ptr);
}

TEST(PointerTracker, EveryRegionKeepsItsOwnRecord)
{
    // Twelve 4 GB regions, each with a block at the same offset: none may answer for another.
    PointerTracker tracker;
    int64_t bookKeeping = 0;
    auto address = [](uint64_t region, uint64_t offset) { return reinterpret_cast<const void*>((region << 32) | offset); };
    for (uint64_t region = 0; region < 12; ++region)
        ASSERT_TRUE(tracker.Register(address(region * 3, 0x12340), bookKeeping));
    EXPECT_GT(bookKeeping, 0);
    for (uint64_t region = 0; region < 36; ++region)
        EXPECT_EQ(tracker.IsRegistered(address(region, 0x12340)), region % 3 == 0) << region;
    EXPECT_FALSE(tracker.IsRegistered(address(0, 0x12350)));
    EXPECT_FALSE(tracker.IsRegistered(address(0, 0x12348)));

    // Neighbouring granules in one leaf, and far offsets in one region.
    ASSERT_TRUE(tracker.Register(address(3, 0x12350), bookKeeping));
    ASSERT_TRUE(tracker.Register(address(3, 0xFFFFFFF0), bookKeeping));
    EXPECT_FALSE(tracker.Register(address(3, 0x12351), bookKeeping));
    EXPECT_TRUE(tracker.Unregister(address(3, 0x12340), bookKeeping));
    EXPECT_FALSE(tracker.Unregister(address(3, 0x12340), bookKeeping));
    EXPECT_TRUE(tracker.IsRegistered(address(3, 0x12350)));
    EXPECT_TRUE(tracker.IsRegistered(address(3, 0xFFFFFFF0)));

    EXPECT_TRUE(tracker.Unregister(address(3, 0x12350), bookKeeping));
    EXPECT_TRUE(tracker.Unregister(address(3, 0xFFFFFFF0), bookKeeping));
    for (uint64_t region = 0; region < 12; ++region)
    {
        if (region == 1)
            continue;
        EXPECT_TRUE(tracker.Unregister(address(region * 3, 0x12340), bookKeeping));
    }
    EXPECT_EQ(bookKeeping, 0); // every node freed with its last block
    // A freed region's slot is taken by a new region.
    ASSERT_TRUE(tracker.Register(address(77, 0x40), bookKeeping));
    EXPECT_TRUE(tracker.IsRegistered(address(77, 0x40)));
    EXPECT_FALSE(tracker.IsRegistered(address(0, 0x40)));
}

TEST(IphoneNewLabelAllocator, OwnershipDoesNotDependOnTheSystemHeap)
{
    IphoneNewLabelAllocator first;
    IphoneNewLabelAllocator second;
    EXPECT_STREQ(first.GetName(), "IOS new_delete");
    void* foreign = malloc(48);
    void* ours = first.Allocate(48, 16);
    ASSERT_NE(ours, nullptr);
    EXPECT_FALSE(first.Contains(foreign));
    EXPECT_FALSE(first.TryDeallocate(foreign));
    EXPECT_TRUE(first.Contains(ours));
    EXPECT_TRUE(second.Contains(ours)); // one system heap: any instance frees it
    EXPECT_GE(first.GetPtrSize(ours), 48u);

    memset(ours, 0x11, 48);
    auto* grown = static_cast<unsigned char*>(first.Reallocate(ours, 4000, 64));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % 64, 0u);
    EXPECT_EQ(grown[47], 0x11);
    second.Deallocate(grown);
    EXPECT_FALSE(first.Contains(grown));
    free(foreign);
    EXPECT_EQ(first.GetNumberOfAllocations(), 0u); // no statistics of its own
}

TEST(DebugAllocator, BlocksEndAtTheGuardPage)
{
    for (int mode : {0, 1, 2})
    {
        DebugAllocator allocator("ALLOC_DEBUG", mode);
        const size_t page = allocator.GetPageSize();
        for (size_t size : {1u, 100u, 4096u, 10000u})
        {
            auto* ptr = static_cast<unsigned char*>(allocator.Allocate(size, 16));
            ASSERT_NE(ptr, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(ptr) % 16, 0u);
            EXPECT_TRUE(allocator.Contains(ptr));
            EXPECT_EQ(allocator.GetPtrSize(ptr), size);
            memset(ptr, 0x33, size);
            // The block's end is at most 15 bytes before the guard page.
            uintptr_t end = reinterpret_cast<uintptr_t>(ptr) + size;
            EXPECT_LT((page - end % page) % page, 16u);
            allocator.Deallocate(ptr);
            EXPECT_EQ(allocator.GetNumberOfAllocations(), 0u);
        }
        int local = 0;
        EXPECT_FALSE(allocator.Contains(&local));
        void* ptr = allocator.Allocate(10, 16);
        memset(ptr, 1, 10);
        auto* moved = static_cast<unsigned char*>(allocator.Reallocate(ptr, 5000, 16));
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved[9], 1);
        EXPECT_FALSE(allocator.Contains(ptr));
        allocator.Deallocate(moved);
        EXPECT_EQ(allocator.GetReservedMemorySize(), 0u);
        // Alignments the 16-bit header cannot describe are refused.
        EXPECT_EQ(allocator.Allocate(16, 65536), nullptr);
    }
}

namespace
{
void TouchPastTheEnd(int mode, bool write)
{
    DebugAllocator allocator("ALLOC_DEBUG", mode);
    auto* ptr = static_cast<volatile unsigned char*>(allocator.Allocate(64, 16));
    // The block ends at most 15 bytes before the guard page.
    const uintptr_t page = allocator.GetPageSize();
    auto* pastEnd = reinterpret_cast<volatile unsigned char*>((reinterpret_cast<uintptr_t>(ptr) + 64 + 15) & ~(page - 1));
    if (write)
        *pastEnd = 1;
    else
        (void)*pastEnd;
    exit(0);
}
}

TEST(DebugAllocatorDeathTest, GuardPageCatchesOverruns)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(TouchPastTheEnd(2, true), "");
    EXPECT_DEATH(TouchPastTheEnd(2, false), "");
    EXPECT_DEATH(TouchPastTheEnd(1, true), "");
    EXPECT_EXIT(TouchPastTheEnd(1, false), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(TouchPastTheEnd(0, true), testing::ExitedWithCode(0), "");
}

TEST(MemCallocSystem, RefusesAnOverflowingProduct)
{
    void* ptr = reinterpret_cast<void*>(1);
    std::string out = CapturedOutput([&] { ptr = MemCallocSystem(SIZE_MAX / 4, 8); });
    EXPECT_EQ(ptr, nullptr);
    EXPECT_TRUE(Mentions(out, "Overflow in memory allocator."));
    auto* zeroed = static_cast<unsigned char*>(MemCallocSystem(10, 10));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(zeroed[99], 0);
    free(zeroed);
}
