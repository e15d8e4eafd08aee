// A spin lock for many readers or one writer, for very short critical sections (allocator
// statistics, name tables, creation of static objects). Not recursive: a reader must not take
// the write side.
#pragma once

#include <cstdint>

#include "Runtime/Threads/AtomicOps.h"
#include "Runtime/Threads/CurrentThread.h"

// One failed try of a spin loop: the yield hint for the first 99 tries, then the processor is
// given up and the count starts again. Returns true when it gave up the processor.
inline bool SpinBackoff(int& tries)
{
    if (++tries <= 99)
    {
        AtomicPauseHint();
        return false;
    }
    tries = 0;
    ThreadYieldProcessor();
    return true;
}

class ReadWriteSpinLock
{
public:
    static constexpr int64_t kWriterHolds = -15;

    ReadWriteSpinLock() : m_Counter(0) {}
    ReadWriteSpinLock(const ReadWriteSpinLock&) = delete;
    ReadWriteSpinLock& operator=(const ReadWriteSpinLock&) = delete;

    void ReadLock()
    {
        int64_t expected = 0;
        int tries = 0;
        while (!__atomic_compare_exchange_n(&m_Counter, &expected, expected + 1, true, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
        {
            if (expected == kWriterHolds)
            {
                SpinBackoff(tries);
                expected = 0;
            }
        }
    }

    void ReadUnlock() { __atomic_sub_fetch(&m_Counter, 1, __ATOMIC_RELEASE); }

    void WriteLock()
    {
        int tries = 0;
        for (;;)
        {
            int64_t expected = 0;
            if (__atomic_compare_exchange_n(&m_Counter, &expected, kWriterHolds, true, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
                return;
            SpinBackoff(tries);
        }
    }

    void WriteUnlock() { __atomic_store_n(&m_Counter, 0, __ATOMIC_RELEASE); }

    // The counter: 0 free, the number of readers, or kWriterHolds.
    int64_t GetCounter() const { return AtomicLoadRelaxed(&m_Counter); }

    class AutoReadLock
    {
    public:
        explicit AutoReadLock(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~AutoReadLock() { m_Lock.ReadUnlock(); }
        AutoReadLock(const AutoReadLock&) = delete;
        AutoReadLock& operator=(const AutoReadLock&) = delete;

    private:
        ReadWriteSpinLock& m_Lock;
    };

    class AutoWriteLock
    {
    public:
        explicit AutoWriteLock(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~AutoWriteLock() { m_Lock.WriteUnlock(); }
        AutoWriteLock(const AutoWriteLock&) = delete;
        AutoWriteLock& operator=(const AutoWriteLock&) = delete;

    private:
        ReadWriteSpinLock& m_Lock;
    };

private:
    int64_t m_Counter;
};
