#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Allocator/RingAllocator.h"
#include "Runtime/Allocator/ScopedTempBuffer.h"
#include "Runtime/Allocator/Tests/AllocatorTestUtilities.h"
#include "Runtime/Allocator/BaseAllocator.h"

TEST(BatchAllocator, OneBlockHoldsEverySubBlockAtItsAlignment)
{
    int32_t* ints = nullptr;
    double* doubles = nullptr;
    char* bytes = nullptr;
    BatchAllocator batch;
    EXPECT_EQ(batch.GetAlignment(), 4u);
    batch.Allocate(&ints, -1, 4, 3, 4);
    batch.Allocate(&doubles, -1, 8, 2, 16);
    batch.Allocate(&bytes, -1, 1, 5, 8);
    EXPECT_EQ(batch.GetAlignment(), 16u);
    EXPECT_EQ(batch.GetTotalSize(), 16u + 16 + 5);
    void* block = batch.Commit(kMemDefault);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<char*>(ints), block);
    EXPECT_EQ(reinterpret_cast<char*>(doubles), static_cast<char*>(block) + 16);
    EXPECT_EQ(bytes, static_cast<char*>(block) + 32);
    memset(ints, 1, 12);
    memset(doubles, 2, 16);
    memset(bytes, 3, 5);
    DAVOR_FREE(kMemDefault, block);
}

TEST(BatchAllocator, NestedLocationsLiveInsideTheirParent)
{
    struct Node
    {
        int count;
        float* values;
    };
    Node* nodes = nullptr;
    BatchAllocator batch;
    int parent = batch.Allocate(&nodes, -1, sizeof(Node), 2, alignof(Node));
    // The second node's values pointer.
    batch.Allocate(reinterpret_cast<void*>(sizeof(Node) + offsetof(Node, values)), parent, sizeof(float), 4, 4);
    batch.AlignToCacheLine();
    EXPECT_EQ(batch.GetTotalSize() % 64, 0u);
    EXPECT_EQ(batch.GetAlignment(), 64u);
    void* block = batch.Commit(kMemDefault);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(nodes), block);
    EXPECT_EQ(reinterpret_cast<char*>(nodes[1].values), static_cast<char*>(block) + 2 * sizeof(Node));
    nodes[1].values[3] = 1.5f;
    DAVOR_FREE(kMemDefault, block);
}

TEST(BatchAllocator, RefusedRequestsFailTheCommit)
{
    void* location = nullptr;
    struct Case
    {
        int parent;
        size_t elementSize, count, align;
    };
    const Case cases[] = {{-1, SIZE_MAX / 2, 3, 4}, {5, 4, 1, 4}, {-1, 4, 1, 3}};
    for (const Case& c : cases)
    {
        BatchAllocator batch;
        int index = 0;
        std::string out = CapturedOutput([&] { index = batch.Allocate(&location, c.parent, c.elementSize, c.count, c.align); });
        EXPECT_EQ(index, -1);
        EXPECT_TRUE(Mentions(out, "BatchAllocator"));
        EXPECT_EQ(batch.Commit(kMemDefault), nullptr);
        EXPECT_EQ(location, nullptr);
    }
    BatchAllocator full;
    for (int i = 0; i < BatchAllocator::kMaxEntries; ++i)
        EXPECT_EQ(full.Allocate(&location, -1, 1, 1, 1), i);
    CapturedOutput([&] { EXPECT_EQ(full.Allocate(&location, -1, 1, 1, 1), -1); });
}

TEST(PageAllocator, PagesComeFromTheLabelAndAreReleasedTogether)
{
    PageAllocator pages("Test", kMemTexture);
    BaseAllocator* gfx = MemoryManagerInstance().GetAllocator(kMemTexture);
    const uint32_t before = gfx->GetNumberOfAllocations();
    void* a = pages.AllocatePage(1000);
    void* b = pages.AllocatePage(5000);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 64, 0u);
    EXPECT_TRUE(gfx->Contains(a) && gfx->Contains(b));
    EXPECT_EQ(pages.GetPageCount(), 2);
    pages.ReleaseAll();
    EXPECT_EQ(pages.GetPageCount(), 0);
    EXPECT_EQ(gfx->GetNumberOfAllocations(), before);
}

TEST(PageAllocator, RefusesPagesPastTheLimit)
{
    PageAllocator pages("RenderNodeQueue", kMemDefault);
    for (int i = 0; i < PageAllocator::kMaxPages; ++i)
        ASSERT_NE(pages.AllocatePage(16), nullptr);
    void* extra = reinterpret_cast<void*>(1);
    std::string out = CapturedOutput([&] { extra = pages.AllocatePage(16); });
    EXPECT_EQ(extra, nullptr);
    EXPECT_TRUE(Mentions(out, "RenderNodeQueue Page Allocator out of memory. Maximum allowed memory: 256.0 MB"));
}

TEST(LinearPageBuffer, BumpsThroughPages)
{
    PageAllocator pages("Test", kMemDefault);
    LinearPageBuffer buffer(pages);
    EXPECT_EQ(buffer.GetCapacity(), 32768u);
    char* a = static_cast<char*>(buffer.Allocate(5));
    char* b = static_cast<char*>(buffer.Allocate(8));
    EXPECT_EQ(b - a, 8);
    EXPECT_EQ(buffer.GetUsed(), 16u);
    // Too big for the rest of the page: a new page of exactly that size.
    char* big = static_cast<char*>(buffer.Allocate(40000));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(buffer.GetCapacity(), 40000u);
    EXPECT_EQ(buffer.GetUsed(), 40000u);
    EXPECT_EQ(pages.GetPageCount(), 2);
    buffer.Allocate(1);
    EXPECT_EQ(buffer.GetCapacity(), 32768u);
    EXPECT_EQ(pages.GetPageCount(), 3);
}

TEST(RingAllocator, BlocksWrapAroundAsTheOldestAreReleased)
{
    RingAllocator ring(64, kMemDefault);
    char* area = const_cast<char*>(ring.GetArea());
    auto headerOf = [](void* ptr) { return reinterpret_cast<RingAllocator::BlockHeader*>(static_cast<char*>(ptr) - 8); };
    void* a = ring.Allocate(20);
    void* b = ring.Allocate(20);
    EXPECT_EQ(a, area + 8);
    EXPECT_EQ(b, area + 36);
    EXPECT_EQ(headerOf(a)->size, 28u);
    EXPECT_EQ(ring.Allocate(20), nullptr);

    ring.Release(a);
    void* c = ring.Allocate(20);
    EXPECT_EQ(c, area + 8);
    EXPECT_EQ(headerOf(b)->wrapsNext, 1);
    EXPECT_EQ(headerOf(c)->magic, RingAllocator::kMagic);
    EXPECT_EQ(ring.Allocate(1), nullptr); // the gap between c and b is 8 bytes, 12 are needed

    // Releasing out of order: nothing returns until the oldest goes.
    ring.Release(c);
    EXPECT_FALSE(ring.IsEmpty());
    ring.Release(b);
    EXPECT_TRUE(ring.IsEmpty());
    EXPECT_EQ(ring.Allocate(56), area + 8);
}

TEST(RingAllocator, CapacityAndBadReleases)
{
    RingAllocator ring(61, kMemDefault);
    EXPECT_EQ(ring.GetCapacity(), 64u);
    EXPECT_EQ(ring.Allocate(57), nullptr); // 68 bytes with its header
    void* ptr = ring.Allocate(56);
    ASSERT_NE(ptr, nullptr);
    int local = 0;
    std::string out = CapturedOutput([&] {
        ring.Release(&local);
        ring.Release(ptr);
        ring.Release(ptr);
    });
    EXPECT_TRUE(Mentions(out, "not a live block"));
    EXPECT_TRUE(ring.IsEmpty());
    EXPECT_EQ(ring.Allocate(SIZE_MAX - 4), nullptr);
}

TEST(ScopedTempBuffer, FreesAtTheEndOfItsScope)
{
    BaseAllocator* perThread = MemoryManagerInstance().GetAllocator(kMemTempAlloc);
    void* ptr = DAVOR_MALLOC(kMemTempAlloc, 256);
    {
        ScopedTempBuffer buffer(ptr, kMemTempAlloc);
        EXPECT_EQ(buffer.Get(), ptr);
        EXPECT_TRUE(perThread->Contains(ptr));
    }
    EXPECT_FALSE(perThread->Contains(ptr));
    ScopedTempBuffer nothing(nullptr, kMemTempAlloc);
}
