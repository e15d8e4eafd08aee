// A blocking lock for many readers or one writer. Readers that arrive while a writer holds or
// waits for the lock queue behind it; the last reader out wakes a waiting writer, and a writer
// leaving wakes every waiting reader, else the next writer.
#pragma once

#include <cstdint>

#include "Runtime/Threads/Semaphore.h"

class ReadWriteLock
{
public:
    ReadWriteLock() : m_State(0) {}
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    // Fields of the lock word: active readers, waiting readers, writers (holding or waiting).
    static uint32_t ActiveReaders(uint64_t state) { return static_cast<uint32_t>(state & kFieldMask); }
    static uint32_t WaitingReaders(uint64_t state) { return static_cast<uint32_t>((state >> kWaitingShift) & kFieldMask); }
    static uint32_t Writers(uint64_t state) { return static_cast<uint32_t>(state >> kWriterShift); }
    uint64_t GetState() const { return __atomic_load_n(&m_State, __ATOMIC_RELAXED); }

    class AutoReadLock
    {
    public:
        explicit AutoReadLock(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~AutoReadLock() { m_Lock.ReadUnlock(); }
        AutoReadLock(const AutoReadLock&) = delete;
        AutoReadLock& operator=(const AutoReadLock&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };

    class AutoWriteLock
    {
    public:
        explicit AutoWriteLock(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~AutoWriteLock() { m_Lock.WriteUnlock(); }
        AutoWriteLock(const AutoWriteLock&) = delete;
        AutoWriteLock& operator=(const AutoWriteLock&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };

private:
    static constexpr int kWaitingShift = 21;
    static constexpr int kWriterShift = 42;
    static constexpr uint64_t kFieldMask = (1ull << 21) - 1;
    static constexpr uint64_t kOneReader = 1;
    static constexpr uint64_t kOneWaitingReader = 1ull << kWaitingShift;
    static constexpr uint64_t kOneWriter = 1ull << kWriterShift;

    uint64_t m_State;
    Semaphore m_ReadSemaphore;
    Semaphore m_WriteSemaphore;
};
