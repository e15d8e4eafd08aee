#include "Runtime/Threads/ReadWriteLock.h"

// Every change of the lock word both publishes and receives: ownership passes through it in
// chains (reader to writer to promoted readers), and locked instructions cost the same anyway.

void ReadWriteLock::ReadLock()
{
    uint64_t old = __atomic_load_n(&m_State, __ATOMIC_RELAXED);
    uint64_t desired;
    do
    {
        desired = Writers(old) > 0 ? old + kOneWaitingReader : old + kOneReader;
    } while (!__atomic_compare_exchange_n(&m_State, &old, desired, true, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED));
    if (Writers(old) > 0)
        m_ReadSemaphore.Wait();
}

void ReadWriteLock::ReadUnlock()
{
    uint64_t old = __atomic_fetch_sub(&m_State, kOneReader, __ATOMIC_ACQ_REL);
    if (ActiveReaders(old) == 1 && Writers(old) > 0)
        m_WriteSemaphore.Signal();
}

void ReadWriteLock::WriteLock()
{
    uint64_t old = __atomic_fetch_add(&m_State, kOneWriter, __ATOMIC_ACQ_REL);
    if (ActiveReaders(old) > 0 || Writers(old) > 0)
        m_WriteSemaphore.Wait();
}

void ReadWriteLock::WriteUnlock()
{
    uint64_t old = __atomic_load_n(&m_State, __ATOMIC_RELAXED);
    uint64_t desired;
    uint32_t waiting;
    do
    {
        desired = old - kOneWriter;
        waiting = WaitingReaders(old);
        if (waiting > 0)
        {
            // The waiting readers become the active ones.
            desired &= ~(kFieldMask << kWaitingShift);
            desired = (desired & ~kFieldMask) | waiting;
        }
    } while (!__atomic_compare_exchange_n(&m_State, &old, desired, true, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED));
    if (waiting > 0)
        m_ReadSemaphore.Signal(static_cast<int>(waiting));
    else if (Writers(old) > 1)
        m_WriteSemaphore.Signal();
}
