// The locks the allocators take: a recursive mutex for owner tables and a reader/writer
// spin lock for statistics. Kept private to the allocators so they can be built first.
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <sched.h>

class AllocatorMutex
{
public:
    AllocatorMutex()
    {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&m_Mutex, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~AllocatorMutex() { pthread_mutex_destroy(&m_Mutex); }
    AllocatorMutex(const AllocatorMutex&) = delete;
    AllocatorMutex& operator=(const AllocatorMutex&) = delete;

    void Lock() { pthread_mutex_lock(&m_Mutex); }
    void Unlock() { pthread_mutex_unlock(&m_Mutex); }

    class AutoLock
    {
    public:
        explicit AutoLock(AllocatorMutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
        ~AutoLock() { m_Mutex.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        AllocatorMutex& m_Mutex;
    };

private:
    pthread_mutex_t m_Mutex;
};

// 0 free, n > 0 readers, -15 a writer.
class AllocatorSpinLock
{
public:
    constexpr AllocatorSpinLock() = default;

    void ReadLock()
    {
        int64_t expected = 0;
        int tries = 0;
        while (!m_Counter.compare_exchange_weak(expected, expected + 1, std::memory_order_acquire, std::memory_order_relaxed))
        {
            if (expected == kWriter)
            {
                expected = 0;
                Backoff(tries);
            }
        }
    }
    void ReadUnlock() { m_Counter.fetch_sub(1, std::memory_order_release); }

    void WriteLock()
    {
        int tries = 0;
        int64_t expected = 0;
        while (!m_Counter.compare_exchange_weak(expected, kWriter, std::memory_order_acquire, std::memory_order_relaxed))
        {
            expected = 0;
            Backoff(tries);
        }
    }
    void WriteUnlock() { m_Counter.store(0, std::memory_order_release); }

private:
    static constexpr int64_t kWriter = -15;
    static void Backoff(int& tries)
    {
        if (++tries < 100)
            __builtin_ia32_pause();
        else
        {
            sched_yield();
            tries = 0;
        }
    }
    std::atomic<int64_t> m_Counter{0};
};
