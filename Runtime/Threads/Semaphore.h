// Counting semaphores: `Semaphore` over the platform semaphore, `CappedSemaphore` whose count
// never rises above a cap (wake-ups of a fixed set of workers), and `SimpleLock`, a lock that
// only touches the semaphore when threads contend.
#pragma once

#include <cstdint>
#include <semaphore.h>

class PlatformSemaphore
{
public:
    void Create();
    void Destroy();
    void WaitForSignal();
    void Signal(int count);

private:
    sem_t m_Semaphore;
};

class Semaphore
{
public:
    Semaphore() { m_Semaphore.Create(); }
    ~Semaphore() { m_Semaphore.Destroy(); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Releases the semaphore and creates a new one with count 0.
    void Reset()
    {
        m_Semaphore.Destroy();
        m_Semaphore.Create();
    }
    // Waits without time limit.
    void Wait() { m_Semaphore.WaitForSignal(); }
    void Signal(int count = 1) { m_Semaphore.Signal(count); }

private:
    PlatformSemaphore m_Semaphore;
};

class CappedSemaphore
{
public:
    explicit CappedSemaphore(int32_t cap) : m_Count(0), m_Cap(cap) {}
    CappedSemaphore(const CappedSemaphore&) = delete;
    CappedSemaphore& operator=(const CappedSemaphore&) = delete;

    // Raises the count by n, not above the cap, and wakes the sleepers the raise releases.
    void Signal(int32_t n = 1);
    // Takes one count; sleeps when there was none.
    void Wait();

    int32_t GetCount() const { return __atomic_load_n(&m_Count, __ATOMIC_RELAXED); }
    int32_t GetCap() const { return m_Cap; }

private:
    int32_t m_Count;
    int32_t m_Cap;
    Semaphore m_Semaphore;
};

class SimpleLock
{
public:
    SimpleLock() : m_Count(0) {}
    SimpleLock(const SimpleLock&) = delete;
    SimpleLock& operator=(const SimpleLock&) = delete;

    void Lock()
    {
        if (__atomic_fetch_add(&m_Count, 1, __ATOMIC_ACQUIRE) > 0)
            m_Semaphore.Wait();
    }

    void Unlock()
    {
        if (__atomic_fetch_sub(&m_Count, 1, __ATOMIC_RELEASE) > 1)
            m_Semaphore.Signal();
    }

    class AutoLock
    {
    public:
        explicit AutoLock(SimpleLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
        ~AutoLock() { m_Lock.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        SimpleLock& m_Lock;
    };

private:
    int32_t m_Count;
    Semaphore m_Semaphore;
};
