#include "Runtime/Threads/Semaphore.h"

#include <cerrno>
#include <climits>
#include <sched.h>

void PlatformSemaphore::Create()
{
    sem_init(&m_Semaphore, 0, 0);
}

void PlatformSemaphore::Destroy()
{
    sem_destroy(&m_Semaphore);
}

void PlatformSemaphore::WaitForSignal()
{
    while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
    {
    }
}

void PlatformSemaphore::Signal(int count)
{
    for (int i = 0; i < count; ++i)
        sem_post(&m_Semaphore);
}

void CappedSemaphore::Signal(int32_t n)
{
    if (n <= 0)
        return;
    int32_t oldCount = __atomic_load_n(&m_Count, __ATOMIC_RELAXED);
    int32_t newCount;
    do
    {
        if (oldCount >= m_Cap)
            return;
        newCount = oldCount + n < m_Cap ? oldCount + n : m_Cap;
    } while (!__atomic_compare_exchange_n(&m_Count, &oldCount, newCount, true, __ATOMIC_SEQ_CST, __ATOMIC_RELAXED));

    // Sleepers are the part of the old count below zero; wake those the new count covers.
    if (oldCount < 0)
    {
        int32_t sleepersReleased = -oldCount;
        if (newCount < 0)
            sleepersReleased -= -newCount;
        m_Semaphore.Signal(sleepersReleased);
    }
}

void CappedSemaphore::Wait()
{
    // A count at its floor cannot take another sleeper without wrapping around.
    while (__atomic_load_n(&m_Count, __ATOMIC_RELAXED) == INT32_MIN + 1)
        sched_yield();
    if (__atomic_fetch_sub(&m_Count, 1, __ATOMIC_SEQ_CST) <= 0)
        m_Semaphore.Wait();
}
