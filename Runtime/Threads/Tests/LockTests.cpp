#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Threads/Semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
template <typename Body>
void RunOnThreads(int threadCount, Body body)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back([&body, i] { body(i); });
    for (std::thread& t : threads)
        t.join();
}

bool TryLockFromOtherThread(Mutex& mutex)
{
    bool taken = false;
    std::thread([&] {
        taken = mutex.TryLock();
        if (taken)
            mutex.Unlock();
    }).join();
    return taken;
}
}

TEST(MutexTests, OwnerMayLockAgainAndOthersWaitUntilEveryLevelIsReleased)
{
    Mutex mutex;
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());
    mutex.Lock();
    EXPECT_FALSE(TryLockFromOtherThread(mutex));
    mutex.Unlock();
    mutex.Unlock();
    EXPECT_FALSE(TryLockFromOtherThread(mutex));
    mutex.Unlock();
    EXPECT_TRUE(TryLockFromOtherThread(mutex));
}

TEST(MutexTests, AutoLockReleasesAtEndOfScope)
{
    Mutex mutex;
    {
        Mutex::AutoLock lock(mutex);
        EXPECT_FALSE(TryLockFromOtherThread(mutex));
    }
    EXPECT_TRUE(TryLockFromOtherThread(mutex));
    mutex.BlockUntilUnlocked();
    EXPECT_TRUE(TryLockFromOtherThread(mutex));
}

TEST(MutexTests, SerialisesIncrementsFromManyThreads)
{
    Mutex mutex;
    int64_t counter = 0;
    RunOnThreads(8, [&](int) {
        for (int i = 0; i < 20000; ++i)
        {
            Mutex::AutoLock lock(mutex);
            ++counter;
        }
    });
    EXPECT_EQ(counter, 8 * 20000);
}

TEST(SimpleLockTests, SerialisesIncrementsFromManyThreads)
{
    SimpleLock lock;
    int64_t counter = 0;
    RunOnThreads(8, [&](int) {
        for (int i = 0; i < 20000; ++i)
        {
            SimpleLock::AutoLock scoped(lock);
            ++counter;
        }
    });
    EXPECT_EQ(counter, 8 * 20000);
}

TEST(ReadWriteSpinLockTests, CounterShowsReadersAndWriter)
{
    ReadWriteSpinLock lock;
    EXPECT_EQ(lock.GetCounter(), 0);
    lock.ReadLock();
    lock.ReadLock();
    EXPECT_EQ(lock.GetCounter(), 2);
    lock.ReadUnlock();
    lock.ReadUnlock();
    lock.WriteLock();
    EXPECT_EQ(lock.GetCounter(), -15);
    lock.WriteUnlock();
    EXPECT_EQ(lock.GetCounter(), 0);
}

TEST(ReadWriteSpinLockTests, WritersExcludeEveryoneAndReadersSeeWholeUpdates)
{
    ReadWriteSpinLock lock;
    int64_t a = 0, b = 0;
    std::atomic<int> tornReads{0};
    RunOnThreads(8, [&](int index) {
        for (int i = 0; i < 5000; ++i)
        {
            if (index % 2 == 0)
            {
                ReadWriteSpinLock::AutoWriteLock scoped(lock);
                ++a;
                ++b;
            }
            else
            {
                ReadWriteSpinLock::AutoReadLock scoped(lock);
                if (a != b)
                    ++tornReads;
            }
        }
    });
    EXPECT_EQ(a, 4 * 5000);
    EXPECT_EQ(b, 4 * 5000);
    EXPECT_EQ(tornReads.load(), 0);
}

TEST(ReadWriteSpinLockTests, BackoffHintsNinetyNineTimesThenYieldsAndStartsAgain)
{
    int tries = 0;
    for (int i = 1; i <= 99; ++i)
        EXPECT_FALSE(SpinBackoff(tries)) << "try " << i;
    EXPECT_TRUE(SpinBackoff(tries));
    EXPECT_EQ(tries, 0);
    EXPECT_FALSE(SpinBackoff(tries));
}

TEST(SemaphoreTests, SignalBeforeWaitIsKeptAndResetDropsTheCount)
{
    Semaphore semaphore;
    semaphore.Signal(2);
    semaphore.Wait();
    semaphore.Wait();

    semaphore.Signal();
    semaphore.Reset();
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        semaphore.Wait();
        woke = true;
    });
    // The waiter can only pass on this signal: the one before the reset is gone.
    EXPECT_FALSE(woke.load());
    semaphore.Signal();
    waiter.join();
    EXPECT_TRUE(woke.load());
}

TEST(CappedSemaphoreTests, CountIsCappedAndSleepersAreWoken)
{
    struct Case
    {
        int32_t cap;
        int32_t signal;
        int32_t expected;
        int32_t expectedAfterTwo;
    };
    const Case cases[] = {{4, 1, 1, 2}, {4, 3, 3, 4}, {4, 4, 4, 4}, {4, 10, 4, 4}, {1, 3, 1, 1}, {4, 0, 0, 0}, {4, -2, 0, 0}};
    for (const Case& c : cases)
    {
        CappedSemaphore semaphore(c.cap);
        semaphore.Signal(c.signal);
        EXPECT_EQ(semaphore.GetCount(), c.expected) << c.cap << " " << c.signal;
        semaphore.Signal(c.signal);
        EXPECT_EQ(semaphore.GetCount(), c.expectedAfterTwo) << c.cap << " " << c.signal;
    }

    CappedSemaphore semaphore(3);
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            semaphore.Wait();
            ++passed;
        });
    while (semaphore.GetCount() != -3)
        std::this_thread::yield();
    semaphore.Signal(2);
    while (passed.load() != 2)
        std::this_thread::yield();
    EXPECT_EQ(semaphore.GetCount(), -1);
    semaphore.Signal(100);
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(passed.load(), 3);
    EXPECT_EQ(semaphore.GetCount(), 3);
}

TEST(ReadWriteLockTests, ReadersShareAndTheLockWordCountsThem)
{
    ReadWriteLock lock;
    lock.ReadLock();
    lock.ReadLock();
    EXPECT_EQ(ReadWriteLock::ActiveReaders(lock.GetState()), 2u);
    lock.ReadUnlock();
    lock.ReadUnlock();
    EXPECT_EQ(lock.GetState(), 0u);
    lock.WriteLock();
    EXPECT_EQ(ReadWriteLock::Writers(lock.GetState()), 1u);
    lock.WriteUnlock();
    EXPECT_EQ(lock.GetState(), 0u);
}

TEST(ReadWriteLockTests, ReaderArrivingWhileAWriterHoldsWaitsAndIsWokenByIt)
{
    ReadWriteLock lock;
    lock.WriteLock();
    std::atomic<bool> read{false};
    std::thread reader([&] {
        ReadWriteLock::AutoReadLock scoped(lock);
        read = true;
    });
    while (ReadWriteLock::WaitingReaders(lock.GetState()) != 1)
        std::this_thread::yield();
    EXPECT_FALSE(read.load());
    lock.WriteUnlock();
    reader.join();
    EXPECT_TRUE(read.load());
    EXPECT_EQ(lock.GetState(), 0u);
}

TEST(ReadWriteLockTests, WriterWaitsForTheReadersPresentAndNewReadersQueueBehindIt)
{
    ReadWriteLock lock;
    lock.ReadLock();
    std::atomic<int> stage{0};
    std::thread writer([&] {
        ReadWriteLock::AutoWriteLock scoped(lock);
        stage = 1;
    });
    while (ReadWriteLock::Writers(lock.GetState()) != 1)
        std::this_thread::yield();
    std::thread lateReader([&] {
        ReadWriteLock::AutoReadLock scoped(lock);
        // Only after the writer was through.
        EXPECT_EQ(stage.load(), 1);
    });
    while (ReadWriteLock::WaitingReaders(lock.GetState()) != 1)
        std::this_thread::yield();
    EXPECT_EQ(stage.load(), 0);
    lock.ReadUnlock();
    writer.join();
    lateReader.join();
    EXPECT_EQ(lock.GetState(), 0u);
}

TEST(ReadWriteLockTests, WritersExcludeEveryoneUnderContention)
{
    ReadWriteLock lock;
    int64_t a = 0, b = 0;
    std::atomic<int> tornReads{0};
    RunOnThreads(8, [&](int index) {
        for (int i = 0; i < 3000; ++i)
        {
            if (index % 3 == 0)
            {
                ReadWriteLock::AutoWriteLock scoped(lock);
                ++a;
                ++b;
            }
            else
            {
                ReadWriteLock::AutoReadLock scoped(lock);
                if (a != b)
                    ++tornReads;
            }
        }
    });
    EXPECT_EQ(a, 3 * 3000);
    EXPECT_EQ(b, 3 * 3000);
    EXPECT_EQ(tornReads.load(), 0);
    EXPECT_EQ(lock.GetState(), 0u);
}
