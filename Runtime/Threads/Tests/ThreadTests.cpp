#include "Runtime/Threads/Thread.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"

#include "Runtime/Threads/Tests/CapturedLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

TEST(ThreadTests, RunsEntryWithUserDataAndReportsRunningUntilJoined)
{
    Thread thread;
    std::atomic<int> seen{0};
    std::atomic<bool> release{false};
    struct Data
    {
        std::atomic<int>* seen;
        std::atomic<bool>* release;
    } data{&seen, &release};
    thread.Run(
        [](void* user) -> void* {
            Data* d = static_cast<Data*>(user);
            d->seen->store(42);
            while (!d->release->load())
                Thread::Sleep(0.0001);
            return nullptr;
        },
        &data);
    while (seen.load() != 42)
        Thread::Sleep(0.0001);
    EXPECT_TRUE(thread.IsRunning());
    release = true;
    thread.WaitForExit();
    EXPECT_FALSE(thread.IsRunning());
}

TEST(ThreadTests, QuitRequestStopsAPollingLoopAndTheThreadCanRunAgain)
{
    Thread thread;
    std::atomic<int> loops{0};
    struct Data
    {
        Thread* thread;
        std::atomic<int>* loops;
    } data{&thread, &loops};
    auto entry = [](void* user) -> void* {
        Data* d = static_cast<Data*>(user);
        while (!d->thread->IsQuitSignaled())
        {
            ++*d->loops;
            Thread::Sleep(0.0001);
        }
        return nullptr;
    };
    for (int run = 0; run < 2; ++run)
    {
        thread.Run(entry, &data);
        thread.WaitForExit(true);
        EXPECT_FALSE(thread.IsRunning());
        EXPECT_TRUE(thread.IsQuitSignaled());
    }
}

TEST(ThreadTests, JoiningItselfLogsBothErrorsAndTheOwnerCanStillJoin)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer forgets a thread once it was asked to join itself";
#endif
    Thread thread;
    thread.SetName("Selfish");
    CapturedLog log;
    std::atomic<bool> done{false};
    struct Data
    {
        Thread* thread;
        std::atomic<bool>* done;
    } data{&thread, &done};
    thread.Run(
        [](void* user) -> void* {
            Data* d = static_cast<Data*>(user);
            d->thread->WaitForExit(false);
            d->done->store(true);
            return nullptr;
        },
        &data);
    while (!done.load())
        Thread::Sleep(0.0001);
    std::vector<CapturedLog::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "***Thread 'Selfish' tried to join itself!***");
    EXPECT_EQ(entries[0].line, 128);
    EXPECT_EQ(entries[1].message, "Error joining threads: " + std::to_string(EDEADLK));
    EXPECT_EQ(entries[1].line, 135);
    for (const CapturedLog::Entry& entry : entries)
    {
        EXPECT_EQ(entry.mode, static_cast<uint32_t>(kLogModeError));
        EXPECT_EQ(entry.file, "");
    }
    thread.WaitForExit();
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(ThreadTests, SleepDurationSplitsWholeSecondsAndNanoseconds)
{
    struct Case
    {
        double seconds;
        long sec;
        long nsec;
    };
    const Case cases[] = {
        {1.5, 1, 500000000}, {-0.5, -1, 500000000}, {0.0, 0, 0}, {0.000001, 0, 1000}, {2.25, 2, 250000000}, {0.0000005, 0, 0},
    };
    for (const Case& c : cases)
    {
        timespec t = Thread::SleepDuration(c.seconds);
        EXPECT_EQ(t.tv_sec, c.sec) << c.seconds;
        EXPECT_EQ(t.tv_nsec, c.nsec) << c.seconds;
    }
}

TEST(ThreadTests, PriorityTableSelectsSchedulingValueAndQosClass)
{
    struct Case
    {
        int32_t priority;
        int expectedValue;
        uint32_t qos;
    };
    // Range 15..47 with a default of 31.
    const Case cases[] = {
        {0, 15, 0x09}, {1, 23, 0x11}, {2, 31, 0x15}, {3, 15, 0x15}, {4, 47, 0x19}, {5, 47, 0x21}, {9, 15, 0x15}, {-1, 15, 0x15},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Thread::ComputeSchedulingPriority(c.priority, 15, 47, 31), c.expectedValue) << c.priority;
        EXPECT_EQ(Thread::QosClassForPriority(c.priority), c.qos) << c.priority;
    }
    // The half difference truncates toward zero.
    EXPECT_EQ(Thread::ComputeSchedulingPriority(1, 16, 47, 31), 24);
    EXPECT_EQ(Thread::ComputeSchedulingPriority(1, -19, 20, 0), -9);
}

TEST(ThreadTests, GrantedSchedulingValueMapsBackToAPriority)
{
    struct Case
    {
        int granted;
        int32_t current;
        int32_t expected;
    };
    const Case cases[] = {
        {23, 1, 1}, {15, 3, 0}, {31, 0, 2}, {47, 5, 4}, {40, 5, 5}, {23, 2, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Thread::PriorityFromGranted(c.granted, 15, 47, 31, c.current), c.expected) << c.granted;
}

TEST(ThreadTests, LoweringPriorityOfARunningThreadIsGrantedAndKept)
{
    Thread thread;
    std::atomic<bool> release{false};
    thread.Run(
        [](void* user) -> void* {
            while (!static_cast<std::atomic<bool>*>(user)->load())
                Thread::Sleep(0.0001);
            return nullptr;
        },
        &release);
    thread.SetPriority(kLowestPriority);
    EXPECT_EQ(thread.GetPriority(), kLowestPriority);
    release = true;
    thread.WaitForExit();
}

TEST(ThreadTests, PlatformNamesKeepTheWorkerNumberWithinFifteenCharacters)
{
    struct Case
    {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"Job.Worker 0", "Job.Worker 0"},
        {"Job.Worker 127", "Job.Worker 127"},
        {"Background Job.Worker 15", "BJob.Worker 15"},
        {"Background Job.Worker 0", "BJob.Worker 0"},
        {"CloudJob.Worker 0", "CloudJob.Work 0"},
        {"A Very Long Thread Name Without Number", "AVLTNWNumber"},
        {"Loading.PreloadManager", "Loading.Preload"},
    };
    for (const Case& c : cases)
    {
        char out[Thread::kPlatformNameLength + 1];
        Thread::ShortenPlatformName(c.name, out, sizeof(out));
        EXPECT_STREQ(out, c.expected) << c.name;
        EXPECT_LE(strlen(out), Thread::kPlatformNameLength);
    }
    // Every background worker keeps a distinct platform name.
    char a[16], b[16];
    Thread::ShortenPlatformName("Background Job.Worker 1", a, sizeof(a));
    Thread::ShortenPlatformName("Background Job.Worker 11", b, sizeof(b));
    EXPECT_STRNE(a, b);
}

TEST(ThreadTests, PlatformSeesTheShortNameAndTheEngineTheFullOne)
{
    Thread thread;
    thread.SetName("Background Job.Worker 15");
    char platformName[32] = {};
    struct Data
    {
        char* out;
    } data{platformName};
    thread.Run(
        [](void* user) -> void* {
            pthread_getname_np(pthread_self(), static_cast<Data*>(user)->out, 32);
            return nullptr;
        },
        &data);
    thread.WaitForExit();
    EXPECT_STREQ(platformName, "BJob.Worker 15");
    EXPECT_STREQ(thread.GetName(), "Background Job.Worker 15");
}

TEST(ThreadTests, EachThreadGetsATemporaryAllocatorOfTheRequestedSize)
{
    struct Case
    {
        size_t requested; // 0: leave the default
        size_t expected;
    };
    const Case cases[] = {{0, 65536}, {32768, 32768}, {262144, 262144}};
    for (const Case& c : cases)
    {
        Thread thread;
        if (c.requested != 0)
            thread.SetTempAllocatorSize(c.requested);
        size_t blockSize = 0;
        thread.Run(
            [](void* user) -> void* {
                auto* perThread = dynamic_cast<TLSAllocator<StackAllocator>*>(MemoryManagerInstance().GetAllocator(kMemTempAlloc));
                StackAllocator* own = perThread ? perThread->GetCurrentAllocator() : nullptr;
                *static_cast<size_t*>(user) = own ? own->GetBlockSize() : 0;
                return nullptr;
            },
            &blockSize);
        thread.WaitForExit();
        EXPECT_EQ(blockSize, c.expected) << c.requested;
    }
}
