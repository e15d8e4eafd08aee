#include "Runtime/Allocator/MemoryManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/DebugAllocator.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Allocator/Tests/AllocatorTestUtilities.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Allocator/MemoryMacros.h"

// Out-of-memory paths are tested with requests the system must refuse: under the sanitizers
// malloc then returns null, as it does in normal builds, instead of stopping the process.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

namespace
{
MemoryManager& Manager() { return MemoryManagerInstance(); }

std::string OwnerName(const void* ptr)
{
    BaseAllocator* owner = Manager().GetAllocatorContainingPtr(ptr);
    return owner ? owner->GetName() : "<none>";
}

template <typename F>
std::string Captured(F&& f)
{
    return CapturedOutput(f);
}
}

TEST(MemoryManager, LabelsAreServedByTheirAllocators)
{
    ASSERT_TRUE(Manager().IsInitialized());
    struct Case
    {
        MemLabelId label;
        const char* allocator;
    };
    const Case cases[] = {
        {kMemDefault, "ALLOC_DEFAULT"},
        {kMemString, "ALLOC_DEFAULT"},
        {kMemTempOverflow, "ALLOC_DEFAULT"},
        {kMemTempLabels, "ALLOC_DEFAULT"},
        {kMemTempAlloc, "ALLOC_TEMP_THREAD"},
        {kMemTempJobAlloc, "ALLOC_TEMP_JOB"},
        {kMemTempBackgroundJobAlloc, "ALLOC_TEMP_BACKGROUND_JOB"},
        {kMemNewDelete, "IOS new_delete"},
        {kMemBootstrap, "IOS new_delete"},
        {kMemBaseObject, "ALLOC_GAMEOBJECT"},
        {kMemDynamicGeometry, "ALLOC_GFX"},
        {kMemVertexData, "ALLOC_GFX"},
        {kMemImmediateGeometry, "ALLOC_GFX"},
        {kMemGeometry, "ALLOC_GFX"},
        {kMemBatchedGeometry, "ALLOC_GFX"},
        {kMemTexture, "ALLOC_GFX"},
        {kMemShader, "ALLOC_DEFAULT"},
    };
    for (const Case& c : cases)
    {
        BaseAllocator* allocator = Manager().GetAllocator(c.label);
        ASSERT_NE(allocator, nullptr) << c.label.identifier;
        EXPECT_STREQ(allocator->GetName(), c.allocator) << c.label.identifier;

        void* ptr = MemAllocAlignedLabeled(24, 16, c.label, 0, "", __LINE__);
        ASSERT_NE(ptr, nullptr);
        EXPECT_EQ(OwnerName(ptr), c.allocator) << c.label.identifier;
        MemFreeLabeled(ptr, c.label);
    }
    // The bootstrap allocator serves label 135 but is not the NewDelete one.
    EXPECT_NE(Manager().GetAllocator(kMemBootstrap), Manager().GetAllocator(kMemNewDelete));
}

TEST(MemoryManager, AllocatorsAreListedInInstallationOrder)
{
    const char* expected[] = {"ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "ALLOC_TEMP_BACKGROUND_JOB", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_TEMP_THREAD"};
    ASSERT_EQ(Manager().GetAllocatorCount(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(Manager().GetAllocatorByIndex(i)->GetName(), expected[i]);
    for (int i = 7; i < 7 + MemoryManager::kMaxCustomAllocators + 2; ++i)
        EXPECT_EQ(Manager().GetAllocatorByIndex(i), nullptr);
    EXPECT_EQ(Manager().GetAllocatorByIndex(-1), nullptr);
}

TEST(MemoryManager, SizesAndAlignments)
{
    struct Case
    {
        size_t size, align, expectedAlign;
    };
    const Case cases[] = {{0, 16, 16}, {1, 1, 16}, {7, 4, 16}, {100, 8, 16}, {100, 64, 64}, {3000, 4096, 4096}, {40, 48, 64}};
    for (MemLabelId label : {kMemDefault, kMemTempAlloc, kMemTempJobAlloc, kMemNewDelete, kMemTexture})
    {
        for (const Case& c : cases)
        {
            void* ptr = MemAllocAlignedLabeled(c.size, c.align, label, 0, "", __LINE__);
            ASSERT_NE(ptr, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(ptr) % c.expectedAlign, 0u) << label.identifier << " align " << c.align;
            memset(ptr, 0x5A, c.size);
            MemFreeLabeled(ptr, label);
        }
    }
}

TEST(MemoryManager, ZeroByteBlocksAreDistinct)
{
    void* a = DAVOR_MALLOC(kMemDefault, 0);
    void* b = DAVOR_MALLOC(kMemDefault, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    DAVOR_FREE(kMemDefault, a);
    DAVOR_FREE(kMemDefault, b);
}

TEST(MemoryManager, OverflowingSizesAreRefusedBeforeAnyAllocator)
{
    const size_t limit = SIZE_MAX - 65551; // 2^64 - 65552
    for (size_t size : {limit, limit + 1, SIZE_MAX})
    {
        void* ptr = reinterpret_cast<void*>(1);
        std::string out = Captured([&] { ptr = MemAllocAlignedLabeled(size, 16, kMemDefault, 0, "", __LINE__); });
        EXPECT_EQ(ptr, nullptr);
        EXPECT_NE(out.find("Overflow in memory allocator."), std::string::npos) << size;
    }
    // One byte less passes the test and fails in the allocator: silently when it may fail.
    void* ptr = reinterpret_cast<void*>(1);
    std::string out = Captured([&] { ptr = DAVOR_MALLOC_NULL(kMemDefault, limit - 1); });
    EXPECT_EQ(ptr, nullptr);
    EXPECT_EQ(out, "");
}

TEST(MemoryManager, ZeroedAllocationDetectsAnOverflowingProduct)
{
    void* ptr = reinterpret_cast<void*>(1);
    std::string out = Captured([&] { ptr = DAVOR_CALLOC(kMemDefault, SIZE_MAX / 8 + 2, 8); });
    EXPECT_EQ(ptr, nullptr);
    EXPECT_NE(out.find("Overflow in memory allocator."), std::string::npos);

    auto* zeroed = static_cast<unsigned char*>(DAVOR_CALLOC(kMemDefault, 100, 3));
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(zeroed[i], 0);
    DAVOR_FREE(kMemDefault, zeroed);
}

TEST(MemoryManager, ReallocateNullAllocatesAndZeroFrees)
{
    for (MemLabelId label : {kMemDefault, kMemTempAlloc, kMemTempJobAlloc, kMemNewDelete})
    {
        void* ptr = DAVOR_REALLOC(label, nullptr, 32);
        ASSERT_NE(ptr, nullptr);
        BaseAllocator* owner = Manager().GetAllocatorContainingPtr(ptr);
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(DAVOR_REALLOC(label, ptr, 0), nullptr);
    }
}

TEST(MemoryManager, ReallocateKeepsContentsWithinAndAcrossAllocators)
{
    struct Case
    {
        MemLabelId from, to;
    };
    const Case cases[] = {
        {kMemDefault, kMemDefault}, {kMemNewDelete, kMemString}, {kMemString, kMemTexture}, {kMemTempAlloc, kMemTempAlloc},
        {kMemTempJobAlloc, kMemTempJobAlloc}, {kMemBaseObject, kMemBaseObject},
    };
    for (const Case& c : cases)
    {
        for (size_t newSize : {size_t(10), size_t(200), size_t(100000)})
        {
            auto* ptr = static_cast<unsigned char*>(DAVOR_MALLOC(c.from, 100));
            for (int i = 0; i < 100; ++i)
                ptr[i] = static_cast<unsigned char>(i);
            auto* moved = static_cast<unsigned char*>(DAVOR_REALLOC(c.to, ptr, newSize));
            ASSERT_NE(moved, nullptr);
            for (size_t i = 0; i < std::min<size_t>(100, newSize); ++i)
                ASSERT_EQ(moved[i], i) << c.from.identifier << "->" << c.to.identifier << " size " << newSize;
            DAVOR_FREE(c.to, moved);
        }
    }
}

TEST(MemoryManager, FreeingUnderAnotherLabelStillFrees)
{
    void* ptr = DAVOR_MALLOC(kMemBaseObject, 64);
    BaseAllocator* gameObjects = Manager().GetAllocator(kMemBaseObject);
    ASSERT_TRUE(gameObjects->Contains(ptr));
    uint32_t live = gameObjects->GetNumberOfAllocations();
    DAVOR_FREE(kMemTexture, ptr);
    EXPECT_FALSE(gameObjects->Contains(ptr));
    EXPECT_EQ(gameObjects->GetNumberOfAllocations(), live - 1);
}

TEST(MemoryManager, CorrespondingLabel)
{
    EXPECT_EQ(Manager().GetCorrespondingLabel(kMemTempAlloc), kMemTempJobAlloc);
    for (MemLabelId label : {kMemTempJobAlloc, kMemDefault, kMemString, MemLabelId(150), MemLabelId(9999)})
        EXPECT_EQ(Manager().GetCorrespondingLabel(label), label);
}

TEST(MemoryManager, CustomLabelWithoutAllocatorGivesNullWithAReport)
{
    const MemLabelId custom(151);
    EXPECT_EQ(Manager().GetAllocator(custom), nullptr);
    EXPECT_EQ(Manager().GetAllocator(MemLabelId(-3)), nullptr);

    void* ptr = reinterpret_cast<void*>(1);
    std::string out = Captured([&] { ptr = DAVOR_MALLOC(custom, 16); });
    EXPECT_EQ(ptr, nullptr);
    EXPECT_NE(out.find("memory label 151 has no allocator"), std::string::npos);

    // Reallocating a live block under such a label leaves the block as it was.
    auto* block = static_cast<char*>(DAVOR_MALLOC(kMemDefault, 16));
    strcpy(block, "kept");
    Captured([&] { ptr = DAVOR_REALLOC(custom, block, 64); });
    EXPECT_EQ(ptr, nullptr);
    EXPECT_STREQ(block, "kept");
    // Freeing under it finds the owner.
    DAVOR_FREE(custom, block);
    EXPECT_FALSE(Manager().GetAllocator(kMemDefault)->Contains(block));
}

TEST(MemoryManager, OutOfMemoryReportListsEveryAllocator)
{
    void* ptr = reinterpret_cast<void*>(1);
    std::string out = Captured([&] { ptr = MemAllocAlignedLabeled(size_t(1) << 60, 16, kMemTexture, 0, "", 77); });
    EXPECT_EQ(ptr, nullptr);
    EXPECT_NE(out.find("Could not allocate memory: System out of memory!\nTrying to allocate: 1152921504606846976B with 16 alignment. "
                       "MemoryLabel: Texture\nAllocation happened at: Line:77 in \n"),
        std::string::npos)
        << out;
    const char* order[] = {"Memory overview\n\n[ ALLOC_DEFAULT ] used: ", "[ ALLOC_TEMP_JOB ]", "[ ALLOC_TEMP_BACKGROUND_JOB ]",
        "[ IOS new_delete ]", "[ ALLOC_GAMEOBJECT ]", "[ ALLOC_GFX ]", "[ ALLOC_TEMP_THREAD ]"};
    size_t at = 0;
    for (const char* name : order)
    {
        size_t found = out.find(name, at);
        ASSERT_NE(found, std::string::npos) << name << "\n" << out;
        at = found;
    }
    // A request that may fail is silent.
    out = Captured([&] { ptr = DAVOR_MALLOC_NULL(kMemTexture, size_t(1) << 60); });
    EXPECT_EQ(ptr, nullptr);
    EXPECT_EQ(out, "");
}

TEST(MemoryManager, TempAllocUsesTheThreadsOwnStack)
{
    BaseAllocator* perThread = Manager().GetAllocator(kMemTempAlloc);
    ASSERT_TRUE(perThread->IsAssigned());
    void* onMain = DAVOR_MALLOC(kMemTempAlloc, 100);
    EXPECT_TRUE(perThread->Contains(onMain));

    std::string withStack, withoutStack;
    std::thread worker([&] {
        Manager().ThreadInitialize(64 * 1024);
        void* ptr = DAVOR_MALLOC(kMemTempAlloc, 100);
        withStack = perThread->IsAssigned() && perThread->Contains(ptr) ? "stack" : "other";
        // Larger than the thread's stack: served under TempOverflow.
        void* big = DAVOR_MALLOC(kMemTempAlloc, 100 * 1024);
        EXPECT_TRUE(Manager().GetAllocator(kMemDefault)->Contains(big));
        DAVOR_FREE(kMemTempAlloc, big);
        DAVOR_FREE(kMemTempAlloc, ptr);
        Manager().ThreadCleanup();
    });
    worker.join();
    std::thread plain([&] {
        void* ptr = DAVOR_MALLOC(kMemTempAlloc, 100);
        withoutStack = Manager().GetAllocator(kMemDefault)->Contains(ptr) ? "overflow" : "other";
        DAVOR_FREE(kMemTempAlloc, ptr);
    });
    plain.join();
    EXPECT_EQ(withStack, "stack");
    EXPECT_EQ(withoutStack, "overflow");
    DAVOR_FREE(kMemTempAlloc, onMain);
    EXPECT_FALSE(perThread->Contains(onMain));
}

TEST(MemoryManager, ShutdownReturnsEveryLabelToTheBootstrapAllocatorAndCanStartAgain)
{
    void* newed = MemAllocAlignedLabeled(40, 16, kMemNewDelete, 0, "", __LINE__);
    Manager().FrameMaintenance(true);
    Manager().ThreadCleanup();
    EXPECT_FALSE(Manager().IsInitialized());
    EXPECT_EQ(Manager().GetAllocatorCount(), 0);
    BaseAllocator* bootstrap = Manager().GetAllocator(kMemDefault);
    for (MemLabelId label : {kMemTempAlloc, kMemTexture, kMemNewDelete, MemLabelId(149)})
    {
        EXPECT_EQ(Manager().GetAllocator(label), bootstrap);
        void* ptr = MemAllocAlignedLabeled(10, 16, label, 0, "", __LINE__);
        EXPECT_EQ(Manager().GetAllocatorContainingPtr(ptr), bootstrap);
        MemFreeLabeled(ptr, label);
        EXPECT_FALSE(bootstrap->Contains(ptr));
    }
    // A block of the NewDelete allocator is still recognised and freed.
    EXPECT_EQ(Manager().GetAllocatorContainingPtr(newed), bootstrap);

    Manager().InitializeMainThread();
    EXPECT_TRUE(Manager().IsInitialized());
    EXPECT_EQ(Manager().GetAllocatorCount(), 7);
    MemFreeLabeled(newed, kMemNewDelete);
    EXPECT_EQ(Manager().GetAllocatorContainingPtr(newed), nullptr);
}

TEST(MemoryManager, ConcurrentAllocationAndFree)
{
    const MemLabelId labels[] = {kMemDefault, kMemTempAlloc, kMemTempJobAlloc, kMemNewDelete, kMemTexture, kMemBaseObject};
    BaseAllocator* defaultAllocator = Manager().GetAllocator(kMemDefault);
    const uint32_t liveBefore = defaultAllocator->GetNumberOfAllocations();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back([&, t] {
            Manager().ThreadInitialize(64 * 1024);
            std::vector<std::pair<void*, MemLabelId>> live;
            for (int i = 0; i < 4000; ++i)
            {
                MemLabelId label = labels[(i + t) % 6];
                size_t size = 16 + (i * 37 + t) % 3000;
                auto* ptr = static_cast<unsigned char*>(DAVOR_MALLOC(label, size));
                if (!ptr)
                {
                    ++failures;
                    continue;
                }
                ptr[0] = ptr[size - 1] = static_cast<unsigned char>(i);
                live.emplace_back(ptr, label);
                if (live.size() > 32)
                {
                    // Temporary blocks are freed newest first, the others in any order.
                    auto victim = live.end() - 1;
                    DAVOR_FREE(victim->second, victim->first);
                    live.erase(victim);
                    DAVOR_FREE(live.front().second, live.front().first);
                    live.erase(live.begin());
                }
            }
            for (auto it = live.rbegin(); it != live.rend(); ++it)
                DAVOR_FREE(it->second, it->first);
            Manager().ThreadCleanup();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(defaultAllocator->GetNumberOfAllocations(), liveBefore);
}

TEST(MemoryManager, DebugOptionServesEveryLabelFromOneGuardedAllocator)
{
    struct Case
    {
        const char* value; // null: the option alone
        int mode;
    };
    const Case cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"x", 2}, {nullptr, 2}, {"10", 1}};
    static const char* normal[] = {"tests"};
    for (const Case& c : cases)
    {
        static const char* args[3];
        args[0] = "tests";
        args[1] = "-DebugAllocator";
        args[2] = c.value;
        SetupArgv(c.value ? 3 : 2, args);
        Manager().ThreadCleanup();
        Manager().InitializeMainThread();

        // Everything is recorded first, in storage that is not on the heap: the manager goes
        // back to normal before any check, and the debug allocator's blocks die with it.
        const bool single = Manager().IsSingleAllocatorMode();
        const int count = Manager().GetAllocatorCount();
        const char* first = Manager().GetAllocatorByIndex(0)->GetName();
        const char* last = Manager().GetAllocatorByIndex(count - 1)->GetName();
        auto* debug = dynamic_cast<DebugAllocator*>(Manager().GetAllocatorByIndex(0));
        const int mode = debug ? debug->GetGuardMode() : -1;
        bool sameForAll = true;
        for (int label = 0; label < kMemLabelCount; ++label)
            sameForAll = sameForAll && Manager().GetAllocator(MemLabelId(label)) == debug;
        void* temp = DAVOR_MALLOC(kMemTempAlloc, 40);
        const bool tempOnDebug = debug && debug->Contains(temp);
        DAVOR_FREE(kMemTempAlloc, temp);
        const bool tempFreed = debug && !debug->Contains(temp);

        SetupArgv(1, normal);
        Manager().ThreadCleanup();
        Manager().InitializeMainThread();

        EXPECT_TRUE(single);
        EXPECT_EQ(count, 2);
        EXPECT_STREQ(first, "ALLOC_DEBUG");
        EXPECT_STREQ(last, "ALLOC_TEMP_THREAD");
        EXPECT_EQ(mode, c.mode) << (c.value ? c.value : "none");
        EXPECT_TRUE(sameForAll);
        EXPECT_TRUE(tempOnDebug);
        EXPECT_TRUE(tempFreed);
    }
    EXPECT_FALSE(Manager().IsSingleAllocatorMode());
    EXPECT_STREQ(Manager().GetAllocatorByIndex(0)->GetName(), "ALLOC_DEFAULT");
}

TEST(MemoryManager, JobTemporariesThatOverflowKeepTheirOwner)
{
    // Larger than a linear block: served under TempOverflow, still owned by the job allocator.
    const size_t size = 2 * 1024 * 1024;
    auto* ptr = static_cast<unsigned char*>(DAVOR_MALLOC(kMemTempJobAlloc, size));
    ASSERT_NE(ptr, nullptr);
    EXPECT_EQ(OwnerName(ptr), "ALLOC_TEMP_JOB");
    memset(ptr, 0x42, size);
    // Moved to another label's allocator: the contents follow and the old block is freed.
    auto* moved = static_cast<unsigned char*>(DAVOR_REALLOC(kMemString, ptr, size + 16));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(OwnerName(moved), "ALLOC_DEFAULT");
    EXPECT_EQ(moved[size - 1], 0x42);
    EXPECT_EQ(static_cast<ThreadsafeLinearAllocator*>(Manager().GetAllocator(kMemTempJobAlloc))->GetOverflowCount(), 0);
    DAVOR_FREE(kMemString, moved);
}
